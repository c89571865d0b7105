#pragma once

// Told after every counters poll that ran (UM_COUNTERS_CHANGED), on the poll's thread.
class ICountersObserver {
public:
    static constexpr unsigned kMessage = 11017;  // UM_COUNTERS_CHANGED

    virtual ~ICountersObserver() = default;
    virtual void OnCountersChanged() = 0;
};
