#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock (stands in for GetTickCount).
uint64_t TickCount();

// Seconds since 1970-01-01 UTC of the system's wall clock: the times of messages.
int64_t UnixSeconds();
