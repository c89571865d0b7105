#pragma once
// Runs history searches off the caller's thread, on a connection of its own, so that a
// long scan neither holds up the window that asked nor the other users of the store's
// connection. Only the latest search counts: a newer one interrupts the one that runs.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "store/HistorySearch.h"

class CDbConnection;
struct sqlite3;

class HistorySearchWorker {
public:
    // Called on the worker's thread, for each search that was not superseded.
    using Report = std::function<void(const HistorySearchQuery&, HistorySearchResult)>;

    // `progress`, when given, hears the hits found so far (not complete) while a search
    // still reads rows that the indexes do not hold yet, on the worker's thread.
    HistorySearchWorker(const CDbConnection& store, Report report, Report progress = {});
    // Interrupts the search that runs and waits for the thread.
    ~HistorySearchWorker();
    HistorySearchWorker(const HistorySearchWorker&) = delete;
    HistorySearchWorker& operator=(const HistorySearchWorker&) = delete;

    void Search(HistorySearchQuery query);

private:
    void Serve(std::stop_token stop);
    HistorySearchResult Run(const HistorySearchQuery& query, std::stop_token stop);

    bool Superseded(std::stop_token stop);

    const CDbConnection& store_;
    Report report_;
    Report progress_;
    std::mutex mutex_;  // guards next_ and running_
    std::condition_variable_any wake_;
    std::optional<HistorySearchQuery> next_;
    sqlite3* running_ = nullptr;
    std::jthread thread_;
};
