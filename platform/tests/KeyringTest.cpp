// The keyring's time limit and its abort, against a service that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "platform/Keyring.h"
#include "tests/support/SilentSecretService.h"

namespace {

using namespace std::chrono_literals;

TEST(Keyring, ACallThatGetsNoAnswerEndsAtItsLimitOrWhenAborted) {
    SilentSecretService silent;
    if (!silent.Ready()) {
        GTEST_SKIP() << "the silent service did not start";
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", silent.BusAddress().c_str(), 1);
    Keyring keyring("com.veloria.test.Secret", {"kind"});
    EXPECT_EQ(keyring.Lookup({{"kind", "a"}}, 300ms).status, KeyringStatus::Unavailable);
    EXPECT_EQ(keyring.Store("label", {{"kind", "a"}}, "secret", 300ms), KeyringStatus::Unavailable);

    // The exit gives up a call that would otherwise wait for the member's unlock prompt.
    const auto started = std::chrono::steady_clock::now();
    auto call = std::async(std::launch::async, [&keyring] {
        return keyring.Clear({{"kind", "a"}}, std::chrono::minutes(5));
    });
    EXPECT_EQ(call.wait_for(200ms), std::future_status::timeout);
    keyring.Abort();
    ASSERT_EQ(call.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(call.get(), KeyringStatus::Unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2min);
    // After the abort every call fails at once.
    EXPECT_EQ(keyring.Lookup({{"kind", "a"}}, std::chrono::minutes(5)).status,
              KeyringStatus::Unavailable);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
