#pragma once
// A window that searches the stored history and shows what is found. GUI thread, except
// RunOnGuiThread.
#include <functional>

#include "common/HistoryRecords.h"

class IHistorySearchView {
public:
    // Any thread: runs work on the window's thread later, unless the window is gone by then.
    virtual void RunOnGuiThread(std::function<void()> work) = 0;
    // The answer to a search the window asked for, unless a later search superseded it.
    virtual void ShowSearchResult(const HistorySearchQuery& query,
                                  const HistorySearchResult& result) = 0;

protected:
    ~IHistorySearchView() = default;
};
