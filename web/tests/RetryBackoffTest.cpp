// The pause before a failed request is repeated grows and resets after a success.
#include <gtest/gtest.h>

#include "web/RetryBackoff.h"

namespace {

TEST(RetryBackoff, DoublesUpToAMinuteAndResetsAfterSuccess) {
    uint64_t now = 5000;
    RetryBackoff backoff([&] { return now; });
    EXPECT_TRUE(backoff.RetryDue());
    std::vector<uint32_t> delays;
    for (int i = 0; i < 9; ++i) {
        delays.push_back(backoff.OnFailure());
    }
    EXPECT_EQ(delays,
              (std::vector<uint32_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    backoff.OnSuccess();
    EXPECT_TRUE(backoff.RetryDue());
    EXPECT_EQ(backoff.OnFailure(), 1000u);
}

TEST(RetryBackoff, ARetryIsDueOnlyAfterItsPause) {
    uint64_t now = 100;
    RetryBackoff backoff([&] { return now; });
    backoff.OnFailure();
    backoff.OnFailure();  // 2 s from now
    now += 1999;
    EXPECT_FALSE(backoff.RetryDue());
    now += 1;
    EXPECT_TRUE(backoff.RetryDue());
}

}  // namespace
