#pragma once
// Asks done() every 20 ms until it holds or the time is up, for tests that wait on another
// process; done()'s last answer.
#include <chrono>
#include <functional>

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
