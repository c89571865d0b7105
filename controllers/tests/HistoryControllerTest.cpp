// The history controllers over a real message store: the pages a viewer is given, the
// deletes it asks for, and the hits of a search handed to the window's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/TextConv.h"
#include "controllers/HistoryController.h"
#include "controllers/HistorySearchController.h"
#include "controllers/windows/IHistoryView.h"
#include "store/UserStore.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// Base date of every row the bed adds: the sent message has it, note i is one minute per id later,
// and note 900 comes far after all of them, so date order matches id order.
constexpr std::int64_t kFirstDate = 1'790'000'000;

// A viewer that keeps what it is shown. Work for its thread waits until the test runs it.
class RecordingView : public IHistoryView {
public:
    // Work is only queued here, so the view's vectors are written only when the test thread runs
    // RunQueued, never on the search thread.
    void RunOnGuiThread(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(work));
    }
    void ShowPage(const HistoryPage& page) override { pages.push_back(page); }
    void ShowSearchResult(const HistorySearchQuery& query,
                          const HistorySearchResult& result) override {
        queries.push_back(query);
        results.push_back(result);
    }

    // Takes one item at a time under the lock and runs it unlocked, so work queued while running,
    // by a running item or the search thread, is run in the same call without blocking on mutex_.
    void RunQueued() {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (queued_.empty()) {
                    return;
                }
                work = std::move(queued_.front());
                queued_.pop_front();
            }
            work();
        }
    }
    // Runs the window's work until a whole answer is shown.
    bool AwaitCompleteResult() {
        // Each poll drains the queue before checking, and only the latest result counts, so an
        // incomplete result keeps the poll going.
        return PollUntil(
            [&] {
                RunQueued();
                return !results.empty() && results.back().complete;
            },
            30s);
    }

    std::vector<HistoryPage> pages;
    std::vector<HistorySearchQuery> queries;
    std::vector<HistorySearchResult> results;

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
};

std::vector<int> Ids(const std::vector<HistoryRecord>& records) {
    std::vector<int> ids;
    for (const HistoryRecord& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

// Inclusive at both ends: Range(20, 24) gives the five ids 20 to 24.
std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) {
        ids.push_back(id);
    }
    return ids;
}

struct HistoryBed {
    // A message sent to 20002, then notes 1..received from 20002 a minute apart, then note
    // 900 from 30003.
    explicit HistoryBed(int received) {
        // The tests expect the sent message to come back with id 0, so conversation 20002 holds
        // received + 1 rows, with ids 0 to received.
        store.Open("10001");
        store.Message().AddSent({kFirstDate, "20002", Utf8ToAnsi("发出的消息")});
        for (int i = 1; i <= received; ++i) {
            store.Message().AddReceived(
                {i, kFirstDate + i * 60, "20002", Utf8ToAnsi("消息 " + std::to_string(i))});
        }
        store.Message().AddReceived({900, kFirstDate + 200'000, "30003", Utf8ToAnsi("别的消息")});
    }

    // Because the newest page is shown before returning, the view already holds exactly one page
    // when a test starts.
    std::unique_ptr<HistoryController> Open(const std::string& uid = "20002") {
        auto history = std::make_unique<HistoryController>(store.Message(), uid);
        history->Attach(&view);
        history->ShowNewestPage();
        return history;
    }

    // Declared before store, so the folder exists when store is built from its path and is removed
    // only after store is destroyed.
    TempFolder folder;
    UserStore store{folder.Path()};
    RecordingView view;
};

}  // namespace

TEST(HistoryControllerTest, ShowsTheNewestPageFirstAndPagesWithinBounds) {
    HistoryBed bed(24);  // 25 rows: pages of 10, 10 and 5
    const auto history = bed.Open();
    ASSERT_EQ(bed.view.pages.size(), 1u);
    EXPECT_EQ(bed.view.pages.back().page, 3);
    EXPECT_EQ(bed.view.pages.back().pageCount, 3);
    EXPECT_EQ(Ids(bed.view.pages.back().records), Range(20, 24));

    history->NextPage();  // beyond the last: nothing shown
    EXPECT_EQ(bed.view.pages.size(), 1u);
    history->PreviousPage();
    EXPECT_EQ(bed.view.pages.back().page, 2);
    EXPECT_EQ(Ids(bed.view.pages.back().records), Range(10, 19));
    // The current page (2), page 0, one past the last (4) and a negative page are all refused
    // without showing anything, as the unchanged page count then shows.
    for (const int refused : {2, 0, 4, -1}) {
        EXPECT_FALSE(history->GoToPage(refused)) << refused;
    }
    EXPECT_EQ(bed.view.pages.size(), 2u);
    EXPECT_TRUE(history->GoToPage(1));
    EXPECT_EQ(Ids(bed.view.pages.back().records), Range(0, 9));
    EXPECT_TRUE(bed.view.pages.back().records.front().IsSendto);
    history->PreviousPage();  // before the first: nothing shown
    EXPECT_EQ(bed.view.pages.size(), 3u);
    EXPECT_EQ(history->CurrentPage(), 1);
}

TEST(HistoryControllerTest, DeletesWhatTheViewerAsksAndShowsWhatIsLeft) {
    struct Case {
        const char* what;
        int received;
        int shownPage;
        std::function<void(HistoryController&)> act;
        int page;
        int pageCount;
        std::vector<int> ids;
        int rowsLeft;  // with 20002, the sent message included
    };
    // Ten ids: deleting 15 pulls id 20 up from the last page into page 2.
    std::vector<int> middleLeft = Range(10, 20);
    middleLeft.erase(std::find(middleLeft.begin(), middleLeft.end(), 15));
    // Case two: 21 rows make page 3 hold only id 20, so deleting it leaves 20 rows in two pages
    // and shows page 2. Case three empties the conversation, leaving page 0 of 0.
    const std::vector<Case> cases = {
        {"one message of a middle page", 24, 2, [](HistoryController& h) { h.DeleteMessage(15); },
         2, 3, middleLeft, 24},
        {"the one message of the newest page", 20, 3,
         [](HistoryController& h) { h.DeleteMessage(20); }, 2, 2, Range(10, 19), 20},
        {"the whole conversation", 24, 1, [](HistoryController& h) { h.DeleteAll(); }, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        HistoryBed bed(c.received);
        const auto history = bed.Open();
        history->GoToPage(c.shownPage);
        c.act(*history);
        const HistoryPage& shown = bed.view.pages.back();
        EXPECT_EQ(shown.page, c.page) << c.what;
        EXPECT_EQ(shown.pageCount, c.pageCount) << c.what;
        EXPECT_EQ(Ids(shown.records), c.ids) << c.what;
        // A first page of 1000 rows covers the whole conversation here, so its size counts every
        // row left.
        EXPECT_EQ(static_cast<int>(bed.store.Message().LoadPage("20002", 1000, 1).size()),
                  c.rowsLeft)
            << c.what;
        // Every case must leave the other conversation's note untouched.
        EXPECT_EQ(Ids(bed.store.Message().LoadPage("30003", 10, 1)), std::vector<int>{900})
            << c.what;
    }
}

TEST(HistoryControllerTest, ShowsThePageThatHoldsARowAndTellsItsPlace) {
    HistoryBed bed(24);
    const auto history = bed.Open();
    // Finds a row's rowid by loading the whole conversation; -1 when the id is not there.
    const auto rowidOf = [&](const std::string& uid, int id) {
        for (const HistoryRecord& record : bed.store.Message().LoadPage(uid, 1000, 1)) {
            if (record.id == id) {
                return record.rowid;
            }
        }
        return std::int64_t{-1};
    };
    struct Case {
        std::int64_t rowid;
        int place;
        int page;
    };
    // ShowRow answers the row's index within its page: id 13 sits on page 2 (ids 10 to 19) at
    // index 3, and id 24 on page 3 (ids 20 to 24) at index 4.
    const std::vector<Case> cases = {
        {rowidOf("20002", 24), 4, 3},
        {rowidOf("20002", 0), 0, 1},
        {rowidOf("20002", 13), 3, 2},
        {rowidOf("30003", 900), -1, 2},  // another conversation's row: the page stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(history->ShowRow(c.rowid), c.place) << c.rowid;
        EXPECT_EQ(bed.view.pages.back().page, c.page) << c.rowid;
    }
}

TEST(HistoryControllerTest, AConversationsSearchTellsItsHitsOnceOnTheWindowsThread) {
    // Thirteen rows of 20002 hold the searched text: the sent message and notes 1 to 12. Note 900
    // holds it too but belongs to 30003, so it must not be a hit.
    HistoryBed bed(12);
    auto history = bed.Open();
    history->Search(Utf8ToAnsi("消息"));
    ASSERT_TRUE(bed.view.AwaitCompleteResult());
    history.reset();  // the search thread has ended: nothing more can come
    // Draining after the reset makes sure no later result was still queued, so the single result
    // checked next is the only one shown.
    bed.view.RunQueued();
    ASSERT_EQ(bed.view.results.size(), 1u);
    const HistorySearchResult& result = bed.view.results[0];
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(result.hits.size(), 13u);
    EXPECT_TRUE(std::all_of(result.hits.begin(), result.hits.end(),
                            [](const HistorySearchHit& hit) { return hit.record.uid == "20002"; }));
    EXPECT_EQ(bed.view.queries[0].uid, "20002");
}

TEST(HistoryControllerTest, TheWholeHistorysSearchFindsEveryConversationUpToItsLimit) {
    HistoryBed bed(12);
    HistorySearchController search(bed.store.Message());
    search.Attach(&bed.view);
    search.SetHitLimit(5);
    // Only note 900 holds this text.
    search.Search(Utf8ToAnsi("别的"));
    ASSERT_TRUE(bed.view.AwaitCompleteResult());
    ASSERT_EQ(bed.view.results.back().hits.size(), 1u);
    EXPECT_EQ(bed.view.results.back().hits[0].record.id, 900);

    search.Search(Utf8ToAnsi("消息"));
    // The query text must match too, since the last result shown can still be the earlier search's
    // complete answer.
    ASSERT_TRUE(PollUntil(
        [&] {
            bed.view.RunQueued();
            return bed.view.queries.back().text == Utf8ToAnsi("消息") &&
                   bed.view.results.back().complete;
        },
        30s));
    const HistorySearchResult& result = bed.view.results.back();
    // Fourteen rows match across both conversations; with a limit of 5 the newest are note 900 and
    // then notes 12, 11, 10 and 9.
    ASSERT_EQ(result.hits.size(), 5u);  // the newest five of fourteen
    EXPECT_EQ(result.hits[0].record.id, 900);
    EXPECT_EQ(Ids({result.hits[1].record, result.hits[4].record}), (std::vector<int>{12, 9}));
    search.Attach(nullptr);
}
