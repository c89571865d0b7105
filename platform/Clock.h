#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock (stands in for GetTickCount).
uint64_t TickCount();
