/*
 * Calls done() every 20 ms until it returns true. Once the deadline has passed, one final call
 * decides the result.
 */
#include "tests/support/PollUntil.h"

#include <thread>

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
