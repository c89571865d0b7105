#include "store/HistorySearchWorker.h"

#include <sqlite3.h>

#include "platform/DebugOutput.h"
#include "store/CDbConnection.h"
#include "store/Sqlite3xConnection.h"

namespace {

// Reading never waits for the writers of a store in WAL mode; opening it may, for a moment.
constexpr int kBusyTimeoutMs = 2000;

}  // namespace

HistorySearchWorker::HistorySearchWorker(const CDbConnection& store, Report report)
    : store_(store), report_(std::move(report)) {
    thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

HistorySearchWorker::~HistorySearchWorker() {
    {
        std::lock_guard lock(mutex_);
        thread_.request_stop();
        if (running_ != nullptr) {
            sqlite3_interrupt(running_);
        }
    }
    thread_.join();
}

void HistorySearchWorker::Search(HistorySearchQuery query) {
    std::lock_guard lock(mutex_);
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
            if (!wake_.wait(lock, stop, [this] { return next_.has_value(); })) {
                return;
            }
            query = std::move(*next_);
            next_.reset();
        }
        HistorySearchResult result = Run(query);
        std::unique_lock lock(mutex_);
        // An interrupted search, or one whose answer a newer search replaces, is dropped.
        if (!next_ && !stop.stop_requested()) {
            lock.unlock();
            report_(query, std::move(result));
        }
    }
}

HistorySearchResult HistorySearchWorker::Run(const HistorySearchQuery& query) {
    const std::u16string file = store_.Path();
    if (file.empty()) {
        return {};
    }
    sqlite3x::sqlite3_connection db;
    try {
        db.open(file);
        sqlite3_busy_timeout(db.db(), kBusyTimeoutMs);
        {
            std::lock_guard lock(mutex_);
            running_ = db.db();
        }
        HistorySearchResult result = SearchHistory(db, query);
        std::lock_guard lock(mutex_);
        running_ = nullptr;
        return result;
    } catch (const std::exception& error) {
        DebugOutput(std::string("message store: search: ") + error.what());
    }
    std::lock_guard lock(mutex_);
    running_ = nullptr;
    return {};
}
