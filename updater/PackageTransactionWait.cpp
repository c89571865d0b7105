/*
 * Bridges events from the manager's thread to a worker blocked in Wait. Every accepted event bumps
 * events_ under mutex_ and wakes Wait, which restarts its silence window. abandoned_, set on
 * timeout, makes later events drop.
 */
#include "updater/PackageTransactionWait.h"

#include <chrono>

void PackageTransactionWait::Touch() {
    ++events_;
    changed_.notify_all();
}

void PackageTransactionWait::OnProgress(PackageStatus status, int percent) {
    {
        std::lock_guard lock(mutex_);
        if (abandoned_ || finished_)
            return;
        Touch();
    }
    // Called outside the lock, so a slow sink does not hold up Wait or other events.
    progress_(status, percent);
}

void PackageTransactionWait::OnPackage(const std::string& id, bool installed) {
    std::lock_guard lock(mutex_);
    if (abandoned_ || finished_)
        return;
    if (!installed)
        result_.available.push_back(id);
    Touch();
}

void PackageTransactionWait::OnFinished(PackageEnd end, const std::string& detail) {
    std::lock_guard lock(mutex_);
    if (abandoned_ || finished_)
        return;
    finished_ = true;
    result_.end = end;
    result_.detail = detail;
    Touch();
}

PackageTransactionResult PackageTransactionWait::Wait(int silenceMs) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const unsigned seen = events_;
        // Each event restarts the window: with 30000 ms, events at 10 s and 25 s keep the wait
        // going until 55 s.
        const bool heard = changed_.wait_for(lock, std::chrono::milliseconds(silenceMs),
                                             [&] { return finished_ || events_ != seen; });
        if (finished_)
            return result_;
        if (!heard) {
            abandoned_ = true;
            return {PackageEnd::kNoAnswer, {}, {}};
        }
    }
}
