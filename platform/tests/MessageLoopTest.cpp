/*
 * Exercises MessageLoop in its two modes. Start gives the loop its own thread, which runs posted
 * closures in posting order. StartHosted instead calls a wake callback on every Post, and runs
 * closures only when the host calls DispatchPending; a time budget can cut that call into slices.
 * Post is refused before Start and after Quit or Stop. Quit destroys queued closures without
 * waiting for the one that is running, and a stopped loop can be started again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/MessageLoop.h"

namespace {

TEST(MessageLoop, OwnThreadServesPostsInOrder) {
    MessageLoop loop("RecvMessageManager");
    std::vector<int> seen;
    // Before Start, Post returns false and the closure never runs, so -1 can never reach seen.
    EXPECT_FALSE(loop.Post([&] { seen.push_back(-1); }));  // not running yet
    std::promise<void> done;
    std::atomic<bool> onLoopThread{false};
    ASSERT_TRUE(loop.Start());
    EXPECT_TRUE(loop.Running());
    // A second Start on a running loop fails instead of starting another thread.
    EXPECT_FALSE(loop.Start());
    EXPECT_FALSE(loop.OnLoopThread());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(loop.Post([&, i] {
            seen.push_back(i);
            // Each closure overwrites the flag, so the check at the end reflects the last closure
            // that ran.
            onLoopThread = loop.OnLoopThread();
        }));
    }
    // Closures run in posting order, so once this one sets done all 50 before it have run, and
    // seen can be read without racing the loop thread.
    ASSERT_TRUE(loop.Post([&] { done.set_value(); }));
    done.get_future().wait();
    loop.Stop();
    EXPECT_FALSE(loop.Running());
    // After Stop, Post is refused again and the -1 closure is not run.
    EXPECT_FALSE(loop.Post([&] { seen.push_back(-1); }));
    std::vector<int> inOrder(50);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(seen, inOrder);
    EXPECT_TRUE(onLoopThread);
    EXPECT_EQ(loop.Name(), "RecvMessageManager");
}

// What a closure carries is freed whether it runs, is dropped by Quit or is refused.
TEST(MessageLoop, QuitDropsQueuedClosuresAndFreesWhatTheyCarry) {
    MessageLoop loop("CImMessageProc");
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> handled;
    // Each payload is held only by the closure, and carried keeps a weak_ptr to it, so an expired
    // entry shows that the closure copy holding it was destroyed.
    auto payload = [](int value) { return std::make_shared<int>(value); };
    std::vector<std::weak_ptr<int>> carried;
    auto post = [&](int value, std::function<void()> extra = {}) {
        auto owned = payload(value);
        carried.push_back(owned);
        return loop.Post([&handled, owned, extra] {
            handled.push_back(*owned);
            if (extra) {
                extra();
            }
        });
    };
    ASSERT_TRUE(loop.Start());
    ASSERT_TRUE(post(1, [&] {
        entered.set_value();
        released.wait();
    }));
    // Waits until closure 1 is running and blocked on released, so closures 2 and 3 stay queued
    // behind it.
    entered.get_future().wait();
    ASSERT_TRUE(post(2));
    ASSERT_TRUE(post(3));
    // Quit is called while closure 1 is still blocked. The payloads of 2 and 3 are already gone
    // when Quit returns, so the queue is emptied without waiting for the running closure.
    loop.Quit();
    EXPECT_TRUE(carried[1].expired());
    EXPECT_TRUE(carried[2].expired());
    // A Post after Quit is refused, and the payload it carried is freed at once rather than kept.
    EXPECT_FALSE(post(4));
    EXPECT_TRUE(carried[3].expired());
    // Closure 1 is released only now, so that Stop can end the loop thread; its payload expires
    // only after that.
    release.set_value();
    loop.Stop();
    EXPECT_EQ(handled, (std::vector<int>{1}));
    EXPECT_TRUE(carried[0].expired());
}

TEST(MessageLoop, HostedLoopRunsWhereDispatchIsCalled) {
    MessageLoop loop("hosted");
    int wakes = 0;
    std::vector<int> seen;
    // The wake callback runs once per Post, including posts made from inside a dispatched closure:
    // two posts here give wakes == 2, and the nested post raises it to 3.
    ASSERT_TRUE(loop.StartHosted([&] { ++wakes; }));
    ASSERT_TRUE(loop.Post([&] {
        seen.push_back(1);
        // DispatchPending serves only what was queued when it began, so this closure waits for the
        // second call.
        loop.Post([&] { seen.push_back(3); });  // served by the next dispatch, not this one
    }));
    ASSERT_TRUE(loop.Post([&] { seen.push_back(2); }));
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(seen.empty());
    loop.DispatchPending();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // Hosted closures run on whichever thread calls DispatchPending, so that thread counts as the
    // loop thread.
    EXPECT_TRUE(loop.OnLoopThread());
    loop.DispatchPending();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(wakes, 3);
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> carried = owned;
    loop.Post([&seen, owned = std::move(owned)] { seen.push_back(*owned); });
    loop.Stop();
    // The closure queued just before Stop is discarded rather than run, so seen keeps its 3
    // entries and the captured payload is freed.
    loop.DispatchPending();
    EXPECT_TRUE(carried.expired());
    EXPECT_EQ(seen.size(), 3u);
}

TEST(MessageLoop, RestartsAfterStopAndTakesPostsFromManyThreads) {
    MessageLoop loop("restart");
    std::atomic<int> count{0};
    for (int round = 0; round < 2; ++round) {
        // The second round reuses the same loop object after Stop. Four threads post 100 closures
        // each per round.
        ASSERT_TRUE(loop.Start());
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t) {
            posters.emplace_back([&] {
                for (int i = 0; i < 100; ++i) {
                    loop.Post([&] { ++count; });
                }
            });
        }
        for (auto& poster : posters) {
            poster.join();
        }
        // The target is cumulative: 400 after round 0 and 800 after round 1. Every post of the
        // round must have run before Stop ends the loop.
        while (count < 400 * (round + 1)) {
            std::this_thread::yield();
        }
        loop.Stop();
    }
    EXPECT_EQ(count, 800);
}

// A hosted loop hands its host back once the budget is spent, so a burst of work is
// served in slices with the host's own events between them; nothing is lost or reordered.
TEST(MessageLoop, AHostedSliceEndsWhenItsBudgetIsSpent) {
    MessageLoop loop("sliced");
    std::vector<int> seen;
    ASSERT_TRUE(loop.StartHosted([] {}));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(loop.Post([&seen, i] {
            seen.push_back(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
    }
    // A budgeted DispatchPending returns true while work is left. Each closure sleeps 5 ms, so a
    // 12 ms slice runs at least one closure but cannot reach all 20.
    EXPECT_TRUE(loop.DispatchPending(std::chrono::milliseconds(12)));
    EXPECT_GE(seen.size(), 1u);
    EXPECT_LT(seen.size(), 20u);
    int slices = 1;
    // The loop repeats until DispatchPending returns false, meaning the queue is empty. Roughly
    // three closures fit a slice, so more than two slices are needed.
    while (loop.DispatchPending(std::chrono::milliseconds(12))) {
        ++slices;
    }
    EXPECT_GT(slices, 2);
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(seen, all);
    loop.Quit();
}

}  // namespace
