/*
 * Keeps the doubling retry pause against an injectable millisecond clock; OnFailure sets when the
 * next try is due.
 */
#include "web/RetryBackoff.h"

#include <algorithm>

#include "platform/Clock.h"

RetryBackoff::RetryBackoff(Clock clock) : clock_(clock ? std::move(clock) : Clock(TickCount)) {}

uint32_t RetryBackoff::OnFailure() {
    const uint32_t delay = nextDelayMs_;
    // Successive failures give 1000, 2000, 4000, 8000, 16000, 32000, then 60000 each time.
    nextDelayMs_ = std::min(nextDelayMs_ * 2, kMaxDelayMs);
    dueAt_ = clock_() + delay;
    return delay;
}

void RetryBackoff::OnSuccess() {
    nextDelayMs_ = kFirstDelayMs;
    dueAt_ = 0;
}

bool RetryBackoff::RetryDue() const {
    return clock_() >= dueAt_;
}
