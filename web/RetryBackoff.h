#pragma once
// The pause before a failed site request is tried again: 1 s after the first failure,
// doubling with each further failure up to 60 s, back to 1 s after a success. Keeps a
// request that fails at once from being repeated in a tight loop. Used from one thread
// (the window that repeats the request), so it takes no lock.
#include <cstdint>
#include <functional>

class RetryBackoff {
public:
    using Clock = std::function<uint64_t()>;  // milliseconds, monotonic

    static constexpr uint32_t kFirstDelayMs = 1000;
    static constexpr uint32_t kMaxDelayMs = 60000;

    // The clock defaults to TickCount.
    explicit RetryBackoff(Clock clock = {});

    // Records a failure; the pause in milliseconds before the next attempt.
    uint32_t OnFailure();
    // Records a success: the next failure waits kFirstDelayMs again.
    void OnSuccess();
    // True when no retry is waiting or its pause has passed.
    bool RetryDue() const;

private:
    Clock clock_;
    uint32_t nextDelayMs_ = kFirstDelayMs;
    uint64_t dueAt_ = 0;
};
