// The IM session's login against the site stand-in's prosody on loopback: the time from
// StartLogin to OnLoginResult(true) (reachability check, member store, connection,
// SASL, bind), and, in the same run, a bare library client's connect until onConnect.
// The ratio of the two is the session's own overhead.
//
// Run: build/<preset>/bench/im_login_bench [google benchmark flags]
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "bench/BareXmppClient.h"
#include "controllers/ClientLoginStepsFor.h"
#include "im/CIM.h"
#include "settings/AppSettings.h"
#include "settings/ServerList.h"
#include "tests/integration/DevSiteFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both benchmarks log in with this pair. The bare client takes kMember as its user name.
constexpr const char* kPassword = "123456";
constexpr const char* kMember = "10002";

// Starts the fixture once, on first use. The result of Start is dropped, so callers check
// XmppPort() == 0 to detect a failed start.
DevSiteFixture& Site() {
    static DevSiteFixture site;
    static const bool started = [] {
        std::string error;
        return site.Start(&error);
    }();
    (void)started;
    return site;
}

// Collects login results, which may arrive on another thread, under the mutex. Next consumes them
// oldest first.
class Window : public IUiWnd {
public:
    void OnLoginResult(bool succeeded, int code) override {
        std::lock_guard lock(mutex_);
        results_.emplace_back(succeeded, code);
        changed_.notify_all();
    }
    // Waits for the next result; false on a failure or after 5 s.
    bool Next(bool expected) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(5),
                               [this] { return !results_.empty(); })) {
            return false;
        }
        // Only the success flag is compared. The code is stored but never checked.
        const bool got = results_.front().first;
        results_.erase(results_.begin());
        return got == expected;
    }
    void ShowLoginStatus(const std::string&) override {}
    void OnOwnProfile(const std::string&) override {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<bool, int>> results_;
};

void BM_CimStartLoginToResult(benchmark::State& state) {
    if (Site().XmppPort() == 0) {
        state.SkipWithError("the site stand-in did not start");
        return;
    }
    // The settings must be filled before CIM is built, since ClientLoginStepsFor reads them at
    // construction.
    ServerList::Instance().Load(Site().Folder() + "no-update.ini");
    AppSettings::Instance().userName = "m10002@veloria.com";
    AppSettings::Instance().memberId = kMember;
    CIM cim(ClientLoginStepsFor(AppSettings::Instance()));
    Window ui;
    // One CIM serves every iteration. Only the span from StartLogin to the successful result is
    // timed.
    for (auto _ : state) {
        const auto start = Clock::now();
        cim.StartLogin("m10002@veloria.com", &ui, kPassword);
        const bool ok = ui.Next(true);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Logout must report a false result, and the login thread must end within 5 s. This way
        // each timed login starts from a logged-out session with no thread left over.
        if (!ok || !cim.Logout() || !ui.Next(false) || !cim.WaitForLoginThread(5000)) {
            state.SkipWithError("login failed");
            return;
        }
    }
}
// Manual time: each iteration records its own measured span, and runs repeat until they add up to
// at least 3 s.
BENCHMARK(BM_CimStartLoginToResult)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// A new bare client per iteration is built outside the timed span. Only Connect is timed, as the
// baseline for the session's overhead.
void BM_BareGlooxConnectToOnConnect(benchmark::State& state) {
    if (Site().XmppPort() == 0) {
        state.SkipWithError("the site stand-in did not start");
        return;
    }
    for (auto _ : state) {
        BareXmppClient client(kMember, kPassword, "bench");
        const auto start = Clock::now();
        const bool connected = client.Connect("127.0.0.1", Site().XmppPort());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!connected) {
            state.SkipWithError("bare login failed");
            return;
        }
        client.Disconnect();
    }
}
BENCHMARK(BM_BareGlooxConnectToOnConnect)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
