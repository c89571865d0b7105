#pragma once
// Runs the Qt event loop until done() holds or timeoutMs pass; done()'s last answer.
#include <functional>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
