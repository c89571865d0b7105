#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/MessageLoop.h"

namespace {

TEST(MessageLoop, OwnThreadServesPostsInOrder) {
    MessageLoop loop("RecvMessageManager");
    EXPECT_FALSE(loop.Post(1));  // not running yet
    std::vector<unsigned> seen;
    std::promise<void> done;
    std::atomic<bool> onLoopThread{false};
    ASSERT_TRUE(loop.Start([&](unsigned msg, uintptr_t w, intptr_t l) {
        seen.push_back(msg + static_cast<unsigned>(w) + static_cast<unsigned>(l));
        onLoopThread = loop.OnLoopThread();
        if (msg == 99) {
            done.set_value();
        }
    }));
    EXPECT_TRUE(loop.Running());
    EXPECT_FALSE(loop.Start([](unsigned, uintptr_t, intptr_t) {}));
    EXPECT_FALSE(loop.OnLoopThread());
    for (unsigned i = 0; i < 50; ++i) {
        ASSERT_TRUE(loop.Post(i * 10, 1, 2));
    }
    ASSERT_TRUE(loop.Post(99));
    done.get_future().wait();
    loop.Stop();
    EXPECT_FALSE(loop.Running());
    EXPECT_FALSE(loop.Post(1));
    ASSERT_EQ(seen.size(), 51u);
    for (unsigned i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[i], i * 10 + 3);
    }
    EXPECT_TRUE(onLoopThread);
    EXPECT_EQ(loop.Name(), "RecvMessageManager");
}

TEST(MessageLoop, QuitDropsQueuedMessagesThroughTheDropHandler) {
    MessageLoop loop("CImMessageProc");
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<intptr_t> handled;
    std::vector<intptr_t> dropped;
    loop.SetDropHandler([&](unsigned, uintptr_t, intptr_t l) { dropped.push_back(l); });
    ASSERT_TRUE(loop.Start([&](unsigned, uintptr_t, intptr_t l) {
        handled.push_back(l);
        if (l == 1) {
            entered.set_value();
            released.wait();
        }
    }));
    ASSERT_TRUE(loop.Post(0, 0, 1));
    entered.get_future().wait();
    ASSERT_TRUE(loop.Post(0, 0, 2));
    ASSERT_TRUE(loop.Post(0, 0, 3));
    loop.Quit();
    EXPECT_FALSE(loop.Post(0, 0, 4));
    release.set_value();
    loop.Stop();
    EXPECT_EQ(handled, (std::vector<intptr_t>{1}));
    EXPECT_EQ(dropped, (std::vector<intptr_t>{2, 3}));
}

TEST(MessageLoop, HostedLoopRunsWhereDispatchIsCalled) {
    MessageLoop loop("hosted");
    int wakes = 0;
    std::vector<unsigned> seen;
    ASSERT_TRUE(loop.StartHosted(
        [&](unsigned msg, uintptr_t, intptr_t) {
            seen.push_back(msg);
            if (msg == 1) {
                loop.Post(3);  // served by the next dispatch, not this one
            }
        },
        [&] { ++wakes; }));
    ASSERT_TRUE(loop.Post(1));
    ASSERT_TRUE(loop.Post(2));
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(seen.empty());
    loop.DispatchPending();
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2}));
    EXPECT_TRUE(loop.OnLoopThread());
    loop.DispatchPending();
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(wakes, 3);
    std::vector<unsigned> dropped;
    loop.SetDropHandler([&](unsigned msg, uintptr_t, intptr_t) { dropped.push_back(msg); });
    loop.Post(7);
    loop.Stop();
    loop.DispatchPending();
    EXPECT_EQ(dropped, (std::vector<unsigned>{7}));
    EXPECT_EQ(seen.size(), 3u);
}

TEST(MessageLoop, RestartsAfterStopAndTakesPostsFromManyThreads) {
    MessageLoop loop("restart");
    std::atomic<int> count{0};
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(loop.Start([&](unsigned, uintptr_t, intptr_t) { ++count; }));
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t) {
            posters.emplace_back([&] {
                for (int i = 0; i < 100; ++i) {
                    loop.Post(1);
                }
            });
        }
        for (auto& poster : posters) {
            poster.join();
        }
        while (count < 400 * (round + 1)) {
            std::this_thread::yield();
        }
        loop.Stop();
    }
    EXPECT_EQ(count, 800);
}

// A hosted loop hands its host back once the budget is spent, so a burst of messages is
// served in slices with the host's own events between them; nothing is lost or reordered.
TEST(MessageLoop, AHostedSliceEndsWhenItsBudgetIsSpent) {
    MessageLoop loop("sliced");
    std::vector<unsigned> seen;
    ASSERT_TRUE(loop.StartHosted(
        [&](unsigned msg, uintptr_t, intptr_t) {
            seen.push_back(msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        [] {}));
    for (unsigned msg = 0; msg < 20; ++msg) {
        ASSERT_TRUE(loop.Post(msg));
    }
    EXPECT_TRUE(loop.DispatchPending(std::chrono::milliseconds(12)));
    EXPECT_GE(seen.size(), 1u);
    EXPECT_LT(seen.size(), 20u);
    int slices = 1;
    while (loop.DispatchPending(std::chrono::milliseconds(12))) {
        ++slices;
    }
    EXPECT_GT(slices, 2);
    std::vector<unsigned> all(20);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(seen, all);
    loop.Quit();
}

}  // namespace
