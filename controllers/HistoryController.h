#pragma once
// One conversation's stored history as its viewer shows it: ten messages to a page, the
// newest page first. The viewer pages, jumps to a page, deletes single received messages
// or the whole conversation and searches it; the controller reads and writes the store and
// gives the viewer each page to show. A page is read on the caller's thread through the
// store's connection (one indexed read of ten rows); the search runs on a thread of its
// own. GUI thread.
#include <cstdint>
#include <string>

#include "controllers/HistorySearchController.h"

class CDbMessage;
class IHistoryView;

class HistoryController {
public:
    static constexpr int kPageSize = 10;

    HistoryController(CDbMessage& history, std::string peerUid);
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;

    const std::string& PeerUid() const { return peerUid_; }
    // The viewer shown the pages and the search results; null: none (the search thread
    // ends first).
    void Attach(IHistoryView* view);

    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return pageCount_; }
    // Counts the pages afresh and shows the newest.
    void ShowNewestPage();
    void NextPage();
    void PreviousPage();
    // Shows the page unless it is the one shown or there is no such page; whether it did.
    bool GoToPage(int page);
    // Deletes the received message with this note id (0: none chosen, nothing done), then
    // shows the page shown, or the last one when the deletion emptied it.
    void DeleteMessage(std::int32_t id);
    // Deletes the whole conversation.
    void DeleteAll();
    // Shows the page that holds the row; the row's place on that page, -1 when the
    // conversation holds no such row.
    int ShowRow(std::int64_t rowid);
    // Searches this conversation; the viewer is told the hits once all are found.
    void Search(const std::string& text) { search_.Search(text); }

private:
    // Shows the page (0: none); the records shown.
    size_t ShowPage(int page);
    void CountPages();

    CDbMessage& history_;
    std::string peerUid_;
    HistorySearchController search_;
    IHistoryView* view_ = nullptr;
    int currentPage_ = 1;
    int pageCount_ = 0;
};
