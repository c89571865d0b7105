#pragma once
// Runs the history searches of one window off the GUI thread, on a connection of its own,
// and hands the window each answer on the window's thread. The search of the whole history
// tells the hits found so far while it still reads rows the indexes do not hold; the
// search of one conversation tells them once, all found (its viewer steps through them).
// GUI thread.
#include <cstddef>
#include <memory>
#include <string>

#include "common/HistoryRecords.h"

class CDbMessage;
class HistoryController;
class HistorySearchWorker;
class IHistorySearchView;

class HistorySearchController {
public:
    // `peerUid` names the one conversation searched; empty: every conversation.
    explicit HistorySearchController(CDbMessage& history, std::string peerUid = {});
    ~HistorySearchController();
    HistorySearchController(const HistorySearchController&) = delete;
    HistorySearchController& operator=(const HistorySearchController&) = delete;

    // The window told the answers; null: none. The search thread of the window attached
    // before ends first, so no answer reaches that window afterwards.
    void Attach(IHistorySearchView* view);
    // At most this many hits, the most recently stored, are told.
    void SetHitLimit(size_t limit) { limit_ = limit; }
    // Searches for the text; a search still running is dropped. Nothing without a window.
    void Search(const std::string& text);
    // One conversation's history in the same store, for the viewer a hit is opened in.
    std::unique_ptr<HistoryController> Conversation(const std::string& uid) const;

private:
    CDbMessage& history_;
    std::string peerUid_;
    size_t limit_ = HistorySearchQuery{}.limit;
    std::unique_ptr<HistorySearchWorker> worker_;
};
