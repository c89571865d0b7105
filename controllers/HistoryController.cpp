/*
 * Pages one peer's history through CDbMessage. currentPage_ and pageCount_ track what the view
 * shows, and every page change goes through ShowPage, which loads the records and hands them to
 * the attached view. Searching is delegated to search_, built for the same peer.
 */
#include "controllers/HistoryController.h"

#include <algorithm>

#include "controllers/windows/IHistoryView.h"
#include "store/CDbMessage.h"

HistoryController::HistoryController(CDbMessage& history, std::string peerUid)
    : history_(history), peerUid_(std::move(peerUid)), search_(history, peerUid_) {}

void HistoryController::Attach(IHistoryView* view) {
    search_.Attach(view);
    view_ = view;
}

void HistoryController::CountPages() {
    pageCount_ = history_.CountPages(peerUid_, kPageSize);
}

void HistoryController::ShowNewestPage() {
    CountPages();
    // Pages run from 1 to pageCount_, and the newest is pageCount_. An empty history gives page 0,
    // which shows no records.
    ShowPage(pageCount_);
}

size_t HistoryController::ShowPage(int page) {
    currentPage_ = page;
    HistoryPage shown{page, pageCount_, {}};
    if (page > 0) {
        shown.records = history_.LoadPage(peerUid_, kPageSize, page);
    }
    const size_t records = shown.records.size();
    if (view_ != nullptr) {
        view_->ShowPage(shown);
    }
    return records;
}

void HistoryController::NextPage() {
    if (currentPage_ < pageCount_) {
        ShowPage(currentPage_ + 1);
    }
}

void HistoryController::PreviousPage() {
    if (currentPage_ >= 2) {
        ShowPage(currentPage_ - 1);
    }
}

bool HistoryController::GoToPage(int page) {
    if (page == currentPage_ || page < 1 || page > pageCount_) {
        return false;
    }
    ShowPage(page);
    return true;
}

void HistoryController::DeleteMessage(std::int32_t id) {
    if (id < 1) {
        return;
    }
    history_.RemoveById(id);
    CountPages();
    // For example, deleting the only message on page 3 of 3 leaves 2 pages, so page 2 is shown.
    ShowPage(std::min(currentPage_, pageCount_));
}

void HistoryController::DeleteAll() {
    history_.RemoveByUid(peerUid_);
    ShowNewestPage();
}

int HistoryController::ShowRow(std::int64_t rowid) {
    const HistoryRowPlace place = history_.LocateRow(peerUid_, rowid, kPageSize);
    if (place.page < 1) {
        return -1;
    }
    CountPages();
    const size_t shown = ShowPage(place.page);
    // A place beyond the records actually shown also gives -1.
    return static_cast<size_t>(place.index) < shown ? place.index : -1;
}
