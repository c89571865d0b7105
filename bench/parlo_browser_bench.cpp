// The browser control as a site page reaches it: from the page's call to its answer through
// the extension, its background script and parlo-host, with the host already running (warm),
// in Chromium and in Firefox; the same call straight over the host's pipes; and, apart, the
// host's own start, from starting parlo-host to its first answer. Needs Chromium and
// Firefox ESR (./dev.sh deps); a display-less machine is fine. The run has its own HOME and
// XDG folders, since the host is installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "control/browser-test/BrowserSession.h"
#include "control/browser-test/BrowserTestBed.h"
#include "control/tests/HostProcess.h"
#include "tests/support/IsolatedUserFolders.h"

namespace {
constexpr const char* kSitePage = "http://www.veloria.com/";
constexpr int kWarmUpCalls = 5;

// Milliseconds of one call, as the page measures it.
constexpr const char* kTimedCall = R"((async () => {
  const start = performance.now();
  await window.veloriaDesktop.isImLogined();
  return performance.now() - start;
})())";

// The bed and one browser at a time on it, started at its first use.
class Bench {
public:
    Bench() {
        folders_.SetUp();
        bed_ = std::make_unique<BrowserTestBed>();
        if (!bed_->Problem().empty())
            problem_ = bed_->Problem();
        else if (!bed_->InstallHost())
            problem_ = "parlo-host --install failed";
    }
    ~Bench() {
        browser_.reset();
        bed_.reset();
        folders_.TearDown();
    }

    // Why the bed did not start.
    const std::string& Problem() const { return problem_; }
    // Why the last browser asked for did not start.
    const std::string& BrowserProblem() const { return browserProblem_; }
    BrowserTestBed& Bed() { return *bed_; }

    // The browser on the site's page after its warm-up calls; null when it did not start.
    BrowserSession* Session(Browser kind) {
        if (!problem_.empty()) {
            browserProblem_ = problem_;
            return nullptr;
        }
        if (kind_ == kind && (browser_ || !browserProblem_.empty()))
            return browser_.get();
        browser_.reset();  // one browser at a time
        kind_ = kind;
        browserProblem_.clear();
        browser_ = std::make_unique<BrowserSession>(kind, BrowserTestBed::ProfileFolder(kind));
        if (browser_->Started() != BrowserSession::State::Ready) {
            browserProblem_ = browser_->Problem();
            browser_.reset();
            return nullptr;
        }
        browser_->Goto(bed_->SiteUrl("www.veloria.com", "/?page=desktop_client"));
        firstCallMs_ = browser_->Eval(kTimedCall)["value"].asDouble();
        for (int i = 1; i < kWarmUpCalls; ++i)
            browser_->Eval(kTimedCall);
        return browser_.get();
    }
    // The first call of the browser's page, which started the host.
    double FirstCallMs() const { return firstCallMs_; }

private:
    IsolatedUserFolders folders_;
    std::unique_ptr<BrowserTestBed> bed_;
    std::unique_ptr<BrowserSession> browser_;
    Browser kind_ = Browser::Chromium;
    std::string problem_;
    std::string browserProblem_;
    double firstCallMs_ = 0;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PageCallThroughExtensionAndHost(benchmark::State& state, Browser kind) {
    Bench& bench = TheBench();
    BrowserSession* browser = bench.Session(kind);
    if (!browser) {
        state.SkipWithError(bench.BrowserProblem().c_str());
        return;
    }
    for (auto _ : state) {
        const Json::Value ms = browser->Eval(kTimedCall)["value"];
        if (!ms.isNumeric()) {
            state.SkipWithError("the page's call failed");
            return;
        }
        state.SetIterationTime(ms.asDouble() / 1000);
    }
    state.counters["first_call_ms"] = bench.FirstCallMs();
}
// Each call timed on its own in the page, as a member's page makes them.
void PageCallRuns(benchmark::internal::Benchmark* runs) {
    runs->UseManualTime()->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_PageCallThroughExtensionAndHost, chromium, Browser::Chromium)
    ->Apply(PageCallRuns);
BENCHMARK_CAPTURE(BM_PageCallThroughExtensionAndHost, firefox, Browser::Firefox)
    ->Apply(PageCallRuns);

void BM_HostCallOverPipes(benchmark::State& state) {
    Bench& bench = TheBench();
    if (!bench.Problem().empty()) {
        state.SkipWithError(bench.Problem().c_str());
        return;
    }
    HostProcess host(bench.Bed().ProgramFolder());
    host.Call(kSitePage, "IsImLogined");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        host.Call(kSitePage, "IsImLogined");
        state.SetIterationTime(SecondsSince(start));
    }
}
BENCHMARK(BM_HostCallOverPipes)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_HostStartToFirstAnswer(benchmark::State& state) {
    Bench& bench = TheBench();
    if (!bench.Problem().empty()) {
        state.SkipWithError(bench.Problem().c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HostProcess host(bench.Bed().ProgramFolder());
        if (!host.Call(kSitePage, "IsImLogined").isMember("result")) {
            state.SkipWithError("the host did not answer");
            return;
        }
        state.SetIterationTime(SecondsSince(start));
    }
}
BENCHMARK(BM_HostStartToFirstAnswer)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
