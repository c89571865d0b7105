#include "store/HistoryIndexBuilder.h"

#include <sqlite3.h>

#include "platform/DebugOutput.h"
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
    Stop();
    running_ = true;
    thread_ = std::jthread([this, file](std::stop_token stop) { Build(stop, file); });
}

void HistoryIndexBuilder::Stop() {
    thread_.request_stop();
    Wait();
}

void HistoryIndexBuilder::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HistoryIndexBuilder::Build(std::stop_token stop, std::u16string file) {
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
    } catch (const std::exception& error) {
        // The index stays as far as it got; the next login carries on from there.
        DebugOutput(std::string("message store: history index: ") + error.what());
    }
    running_ = false;
}
