/*
 * Runs each history search on a thread of its own, against a connection opened for that search
 * alone. Search leaves the newest query in next_, replacing any query not yet taken, and
 * interrupts the connection in running_. Serve waits for that query, hands it to Run and reports
 * the result only when no newer query or stop has come since. next_ and running_ are shared with
 * the caller's thread under mutex_.
 */
#include "store/HistorySearchWorker.h"

#include <sqlite3.h>

#include "platform/DebugOutput.h"
#include "store/CDbConnection.h"
#include "store/Sqlite3xConnection.h"

namespace {

// Reading never waits for the writers of a store in WAL mode; opening it may, for a moment.
constexpr int kBusyTimeoutMs = 2000;

}  // namespace

HistorySearchWorker::HistorySearchWorker(const CDbConnection& store, Report report, Report progress)
    : store_(store), report_(std::move(report)), progress_(std::move(progress)) {
    thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

HistorySearchWorker::~HistorySearchWorker() {
    {
        std::lock_guard lock(mutex_);
        thread_.request_stop();
        // Done under the lock: Run clears running_ under the same lock before its connection
        // closes, so the interrupt never reaches a closed connection.
        if (running_ != nullptr) {
            sqlite3_interrupt(running_);
        }
    }
    thread_.join();
}

void HistorySearchWorker::Search(HistorySearchQuery query) {
    std::lock_guard lock(mutex_);
    // A query that is not taken yet is overwritten, so a burst of searches runs only the last one.
    next_ = std::move(query);
    if (running_ != nullptr) {
        sqlite3_interrupt(running_);
    }
    wake_.notify_one();
}

void HistorySearchWorker::Serve(std::stop_token stop) {
    for (;;) {
        HistorySearchQuery query;
        {
            std::unique_lock lock(mutex_);
            // Returns false only when a stop is requested and no query waits.
            if (!wake_.wait(lock, stop, [this] { return next_.has_value(); })) {
                return;
            }
            query = std::move(*next_);
            next_.reset();
        }
        HistorySearchResult result = Run(query, stop);
        // An interrupted search, or one whose answer a newer search replaces, is dropped.
        if (!Superseded(stop)) {
            report_(query, std::move(result));
        }
    }
}

bool HistorySearchWorker::Superseded(std::stop_token stop) {
    std::lock_guard lock(mutex_);
    return next_.has_value() || stop.stop_requested();
}

HistorySearchResult HistorySearchWorker::Run(const HistorySearchQuery& query,
                                             std::stop_token stop) {
    const std::u16string file = store_.Path();
    if (file.empty()) {
        return {};
    }
    // A connection per search, so an interrupt stops this search alone and not the store's other
    // users.
    sqlite3x::sqlite3_connection db;
    try {
        db.open(file);
        sqlite3_busy_timeout(db.db(), kBusyTimeoutMs);
        {
            std::lock_guard lock(mutex_);
            // Published only after the open, so Search and the destructor interrupt a running
            // statement.
            running_ = db.db();
        }
        HistorySearchProgress progress;
        if (progress_) {
            // Captures query and stop by reference; this is sound because the callback lives only
            // during the SearchHistory call below.
            progress = [&](const HistorySearchResult& sofar) {
                if (!Superseded(stop)) {
                    progress_(query, sofar);
                }
            };
        }
        HistorySearchResult result = SearchHistory(db, query, progress);
        std::lock_guard lock(mutex_);
        running_ = nullptr;
        return result;
    } catch (const std::exception& error) {
        // An interrupt arrives here as an exception. It comes only together with a waiting query
        // or a stop, so Serve drops the empty result; any other failure is reported as an empty
        // result.
        DebugOutput(std::string("message store: search: ") + error.what());
    }
    std::lock_guard lock(mutex_);
    running_ = nullptr;
    return {};
}
