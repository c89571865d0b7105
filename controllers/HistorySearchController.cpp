/*
 * Ties one HistorySearchWorker, working on the store's connection, to the attached view, and
 * forwards each search to it along with the peer and the hit limit.
 */
#include "controllers/HistorySearchController.h"

#include "controllers/HistoryController.h"
#include "controllers/windows/IHistorySearchView.h"
#include "store/CDbMessage.h"
#include "store/HistorySearchWorker.h"

HistorySearchController::HistorySearchController(CDbMessage& history, std::string peerUid)
    : history_(history), peerUid_(std::move(peerUid)) {}

HistorySearchController::~HistorySearchController() = default;

void HistorySearchController::Attach(IHistorySearchView* view) {
    // With a null view, the old worker is still dropped, so Search does nothing afterwards.
    worker_.reset();
    if (view == nullptr) {
        return;
    }
    const auto post = [view](const HistorySearchQuery& query, HistorySearchResult result) {
        // Query and result are moved into the closure and shown on the view's thread.
        view->RunOnGuiThread(
            [view, query, result = std::move(result)] { view->ShowSearchResult(query, result); });
    };
    worker_ = std::make_unique<HistorySearchWorker>(
        history_.Connection(), post, peerUid_.empty() ? post : HistorySearchWorker::Report());
}

void HistorySearchController::Search(const std::string& text) {
    if (worker_) {
        worker_->Search({text, peerUid_, limit_});
    }
}

std::unique_ptr<HistoryController> HistorySearchController::Conversation(
    const std::string& uid) const {
    return std::make_unique<HistoryController>(history_, uid);
}
