// A failed request starts again once its back-off pause is over; a retry that waits is
// dropped by a new session and when the request goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "controllers/RetriedRequest.h"

namespace {

// The GUI thread's timers, fired by the test.
struct Timers {
    // Scheduled work is only collected in due, never run here, so the test decides when each pause
    // ends; the returned lambda captures this, so a Timers must outlive any request using its
    // scheduler.
    RetriedRequest::Scheduler Scheduler() {
        return [this](std::uint32_t ms, std::function<void()> work) {
            due.emplace_back(ms, std::move(work));
        };
    }
    // Fires what is due; their pauses.
    std::vector<std::uint32_t> Fire() {
        std::vector<std::uint32_t> pauses;
        // Work is moved out before running, so retries that a fired work schedules land in the
        // emptied due and wait for the next Fire, one round per call.
        auto firing = std::move(due);
        due.clear();
        for (auto& [ms, work] : firing) {
            pauses.push_back(ms);
            work();
        }
        return pauses;
    }
    std::vector<std::pair<std::uint32_t, std::function<void()>>> due;
};

TEST(RetriedRequest, AFailureStartsTheRequestAgainAfterAGrowingPause) {
    Timers timers;
    std::uint64_t now = 0;
    int started = 0;
    RetriedRequest request([&] { ++started; }, timers.Scheduler(), [&] { return now; });
    request.Start();
    std::vector<std::uint32_t> pauses;
    // Traced: failure schedules 1000, failure 2000, success schedules nothing and resets the
    // pause, failure 1000 again; started counts Start plus three fired retries.
    for (bool ok : {false, false, true, false}) {
        request.OnAnswer(ok);
        const std::vector<std::uint32_t> fired = timers.Fire();
        pauses.insert(pauses.end(), fired.begin(), fired.end());
    }
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{1000, 2000, 1000}));
    EXPECT_EQ(started, 4);
}

TEST(RetriedRequest, AWaitingRetryIsDroppedByANewSessionAndWhenTheRequestGoes) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<RetriedRequest>&)> between;
    };
    const std::vector<Case> cases = {
        {"new session", [](std::unique_ptr<RetriedRequest>& r) { r->DropWaiting(); }},
        {"gone", [](std::unique_ptr<RetriedRequest>& r) { r.reset(); }},
    };
    for (const Case& c : cases) {
        Timers timers;
        int started = 0;
        auto request = std::make_unique<RetriedRequest>([&] { ++started; }, timers.Scheduler(),
                                                        [] { return std::uint64_t{0}; });
        // No Start is needed: a failed answer alone schedules a retry.
        request->OnAnswer(false);
        c.between(request);
        // The timer still fires once, yet started stays zero, so the dropped retry starts nothing.
        EXPECT_EQ(timers.Fire().size(), 1u) << c.name;
        EXPECT_EQ(started, 0) << c.name;
    }
}

}  // namespace
