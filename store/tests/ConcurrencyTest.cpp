/*
 * Drives one store from several threads at once: workers add messages and last-chat records while
 * one thread pages the history, or while the store keeps reopening. Each test then checks that
 * every row landed, or that both files pass SQLite's integrity check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "store/UserStore.h"
#include "store/tests/StoreTestSupport.h"

namespace {

// Checks while paging that each page comes back in ascending time: the rows out of order.
int OutOfOrder(const std::vector<HistoryRecord>& rows) {
    int outOfOrder = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        // A bool adds 0 or 1, so dates 5, 3, 4 give one row out of order.
        outOfOrder += rows[i].Date < rows[i - 1].Date;
    }
    return outOfOrder;
}

}  // namespace

TEST(StoreConcurrency, WorkersAddWhileTheHistoryIsPagedAndNoRowIsLost) {
    TempFolder folder;
    UserStore store(folder.Path());
    store.Open("1001");
    ASSERT_TRUE(store.Connection().IsOpen());

    constexpr int kWorkers = 4;
    constexpr int kRowsEach = 250;
    std::atomic<int> failedAdds{0};
    std::atomic<bool> adding{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kRowsEach; ++i) {
                // Ids never overlap across workers: worker 0 writes 1 to 250, and worker 3 writes
                // 751 to 1000.
                const int id = w * kRowsEach + i + 1;
                if (!store.Message().HasId(id) &&
                    !store.Message().AddReceived({id, id, "2002", "note"})) {
                    ++failedAdds;
                }
                // Every record names 2002, so the last-chat table ends with a single record.
                store.LastChat().Add({id, "2002", "note", true});
            }
        });
    }
    int badPages = 0;
    std::thread pager([&] {
        while (adding) {
            // Asking for page number `pages` loads the last page. With any rows it must hold 1 to
            // 10 of them; with none, the size check is skipped.
            const int pages = store.Message().CountPages("2002", 10);
            const std::vector<HistoryRecord> page = store.Message().LoadPage("2002", 10, pages);
            const size_t rows = page.size();
            // badPages is a plain int, touched only by this thread and read after its join.
            badPages += (pages > 0 && (rows < 1 || rows > 10)) + OutOfOrder(page);
        }
    });
    for (std::thread& worker : workers) {
        worker.join();
    }
    adding = false;
    pager.join();

    EXPECT_EQ(failedAdds, 0);
    EXPECT_EQ(badPages, 0);
    // With one row per page, the page count equals the row count: 4 × 250 = 1000.
    EXPECT_EQ(store.Message().CountPages("2002", 1), kWorkers * kRowsEach);
    for (int id = 1; id <= kWorkers * kRowsEach; ++id) {
        ASSERT_TRUE(store.Message().HasId(id)) << id;
    }
    std::vector<LastChatRecord> chats;
    EXPECT_EQ(store.LastChat().LoadAll(chats), 1);
}

TEST(StoreConcurrency, ReopeningWhileWorkersRunKeepsBothFilesSound) {
    TempFolder folder;
    UserStore store(folder.Path());
    store.Open("1001");
    std::atomic<bool> running{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; running; ++i) {
                // Results go unchecked, since each call may reach whichever file is open at that
                // moment.
                store.Message().AddReceived({w * 1000000 + i, i, "2002", "note"});
                store.Message().LoadPage("2002", 10, 1);
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        // Twenty rounds alternate between 1003 and 1001, ending on 1001 at round 19.
        store.Open(round % 2 == 0 ? "1003" : "1001");
    }
    running = false;
    for (std::thread& worker : workers) {
        worker.join();
    }
    store.Close();
    for (const std::string uid : {"1001", "1003"}) {
        RawDb raw(StoreFile(folder, uid));
        EXPECT_EQ(raw.One("PRAGMA integrity_check"), "ok") << uid;
    }
}
