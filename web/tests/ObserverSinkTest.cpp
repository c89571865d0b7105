// The observer sink: after Cancel nothing reaches the observer, and Cancel waits for a
// delivery that is running on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "web/ISendBlogObserver.h"
#include "web/ObserverSink.h"

namespace {

using namespace std::chrono_literals;

// Counts deliveries and runs an optional hook inside OnBlogSent, which lets a test stall a
// delivery or cancel from within one.
struct BlogObserver : ISendBlogObserver {
    std::atomic<int> calls{0};
    std::function<void()> during;
    void OnBlogSent(int) override {
        ++calls;
        if (during) {
            during();
        }
    }
};

void Deliver(ObserverSink<ISendBlogObserver>& sink) {
    sink.Deliver([](ISendBlogObserver& o) { o.OnBlogSent(0); });
}

// The hook signals entry and then blocks until proceed is set. Cancel, started on another thread,
// must therefore still be waiting after 100ms. It may return only once the delivery has finished.
TEST(ObserverSink, CancelWaitsForADeliveryInProgress) {
    BlogObserver observer;
    std::promise<void> entered, proceed;
    std::shared_future<void> mayProceed = proceed.get_future().share();
    std::atomic<bool> deliveryDone{false};
    observer.during = [&] {
        entered.set_value();
        mayProceed.wait();
        deliveryDone = true;
    };
    auto sink = ObserverSink<ISendBlogObserver>::Make(&observer);
    std::thread worker([&] { Deliver(*sink); });
    entered.get_future().wait();

    auto cancelled = std::async(std::launch::async, [&] { sink->Cancel(); });
    EXPECT_EQ(cancelled.wait_for(100ms), std::future_status::timeout);
    proceed.set_value();
    cancelled.wait();
    EXPECT_TRUE(deliveryDone);
    worker.join();

    // Once cancelled, the sink drops this delivery, so the count stays at the one call made
    // before.
    Deliver(*sink);
    EXPECT_EQ(observer.calls, 1);
}

TEST(ObserverSink, TheObserverMayCancelFromInsideADelivery) {
    BlogObserver observer;
    auto sink = ObserverSink<ISendBlogObserver>::Make(&observer);
    // Cancel from inside a delivery must not wait for that same delivery, or the task would hang;
    // the 5s limit catches such a deadlock, and the second Deliver must be dropped.
    observer.during = [&] { sink->Cancel(); };
    auto done = std::async(std::launch::async, [&] {
        Deliver(*sink);
        Deliver(*sink);
    });
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(observer.calls, 1);
}

TEST(ObserverSink, DeliveriesFromManyThreadsAllFinishBeforeCancelReturns) {
    BlogObserver observer;
    std::atomic<int> running{0};
    std::atomic<int> maxSeenAfterCancel{0};
    observer.during = [&] {
        ++running;
        std::this_thread::sleep_for(1ms);
        --running;
    };
    auto sink = ObserverSink<ISendBlogObserver>::Make(&observer);
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&] {
            for (int n = 0; n < 50; ++n) {
                Deliver(*sink);
            }
        });
    }
    // The short sleep lets the workers start, so Cancel meets deliveries in flight.
    std::this_thread::sleep_for(5ms);
    sink->Cancel();
    // Read right after Cancel returns: no hook may still be running, and no later delivery from
    // the looping workers may raise the call count.
    maxSeenAfterCancel = running.load();
    const int callsAtCancel = observer.calls;
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(maxSeenAfterCancel, 0);
    EXPECT_EQ(observer.calls, callsAtCancel);
}

}  // namespace
