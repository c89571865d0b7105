/*
 * Keeps one process-wide SiteCounters behind a mutex; Current returns a copy taken under the lock.
 */
#include "web/SiteCounters.h"

#include <mutex>

namespace {

std::mutex& CountersMutex() {
    static std::mutex mutex;
    return mutex;
}

SiteCounters& StoredCounters() {
    static SiteCounters counters;
    return counters;
}

}  // namespace

SiteCounters SiteCounters::Current() {
    std::lock_guard lock(CountersMutex());
    return StoredCounters();
}

void SiteCounters::Reset() {
    std::lock_guard lock(CountersMutex());
    StoredCounters() = {};
}

void SiteCounters::Update(const std::function<void(SiteCounters&)>& change) {
    std::lock_guard lock(CountersMutex());
    // change runs while the lock is held, so it must not call Current, Reset or Update itself.
    change(StoredCounters());
}
