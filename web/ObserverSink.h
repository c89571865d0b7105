#pragma once
// The link between a site request running on a worker thread and the object that wants
// its results. The owner creates one sink per observer, hands the shared pointer to the
// requests it starts and calls Cancel before it goes away (window closed, logout). After
// Cancel returns no request calls the observer again, and no call is still running on
// another thread. No lock is held while the observer runs.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

template <class Observer>
class ObserverSink {
public:
    explicit ObserverSink(Observer* observer) : observer_(observer) {}
    ObserverSink(const ObserverSink&) = delete;
    ObserverSink& operator=(const ObserverSink&) = delete;

    static std::shared_ptr<ObserverSink> Make(Observer* observer) {
        return std::make_shared<ObserverSink>(observer);
    }

    // Runs call(observer) unless the sink was cancelled; false when it was.
    template <class Call>
    bool Deliver(Call&& call) {
        Observer* observer = Enter();
        if (observer == nullptr) {
            return false;
        }
        struct Leave {
            ObserverSink* sink;
            ~Leave() { sink->Exit(); }
        } leave{this};
        call(*observer);
        return true;
    }

    // Stops every later delivery and waits for deliveries running on other threads. It
    // may be called from inside a delivery (the observer closing itself); that delivery
    // is not waited for.
    void Cancel() {
        std::unique_lock lock(mutex_);
        observer_ = nullptr;
        const auto self = std::this_thread::get_id();
        idle_.wait(lock, [&] {
            return std::all_of(active_.begin(), active_.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }

    bool Cancelled() const {
        std::lock_guard lock(mutex_);
        return observer_ == nullptr;
    }

private:
    Observer* Enter() {
        std::lock_guard lock(mutex_);
        if (observer_ != nullptr) {
            active_.push_back(std::this_thread::get_id());
        }
        return observer_;
    }

    void Exit() {
        {
            std::lock_guard lock(mutex_);
            active_.erase(std::find(active_.begin(), active_.end(), std::this_thread::get_id()));
        }
        idle_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    Observer* observer_;
    std::vector<std::thread::id> active_;
};

template <class Observer>
using ObserverSinkPtr = std::shared_ptr<ObserverSink<Observer>>;
