#include "store/HistoryIndexBuilder.h"

#include <sqlite3.h>

#include "platform/DebugOutput.h"
#include "platform/HeapRelease.h"
#include "store/CDbConnection.h"
#include "store/DatabaseError.h"
#include "store/HistoryGrams.h"
#include "store/HistoryIndex.h"
#include "store/Sqlite3xConnection.h"

namespace {

// The client's own connection writes between the steps; a step waits for its write.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

HistoryIndexBuilder::~HistoryIndexBuilder() {
    Stop();
}

void HistoryIndexBuilder::Start(const std::u16string& file) {
    std::lock_guard lock(control_);
    thread_.request_stop();
    Wait();
    running_ = true;
    thread_ = std::jthread([this, file](std::stop_token stop) { Build(stop, file); });
}

void HistoryIndexBuilder::Stop() {
    std::lock_guard lock(control_);
    thread_.request_stop();
    Wait();
}

void HistoryIndexBuilder::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HistoryIndexBuilder::Build(std::stop_token stop, std::u16string file) {
    std::mutex mutex;
    std::condition_variable_any retry;
    std::unique_lock lock(mutex);
    while (!BuildOnce(stop, file)) {
        // Until the disk has room again, or the file takes writes again.
        if (retry.wait_for(lock, stop, retryInterval_.load(), [] { return false; }) ||
            stop.stop_requested()) {
            break;
        }
    }
    // The build's connection and its page cache are gone; their memory is given back.
    ReleaseFreeHeap();
    running_ = false;
}

bool HistoryIndexBuilder::BuildOnce(std::stop_token stop, const std::u16string& file) {
    try {
        sqlite3x::sqlite3_connection db;
        db.open(file);
        sqlite3_busy_timeout(db.db(), kBusyTimeoutMs);
        bool trigramsLeft = ReadHistoryIndexState(db).Building();
        bool gramsLeft = GramsToIndex(db);
        while ((trigramsLeft || gramsLeft) && !stop.stop_requested()) {
            if (gate_) {
                gate_();
            }
            if (trigramsLeft) {
                trigramsLeft = IndexOlderRows(db, kRowsPerStep);
            }
            if (gramsLeft) {
                gramsLeft = IndexGrams(db, kRowsPerStep);
            }
        }
        return true;
    } catch (const sqlite3x::database_error& error) {
        // The index stays as far as it got.
        DebugOutput(std::string("message store: history index: ") + error.what());
        return IsDamagedStoreError(error);
    } catch (const std::exception& error) {
        DebugOutput(std::string("message store: history index: ") + error.what());
        return true;
    }
}
