// GET of a 1 MB body over loopback: CHttpClient against the curl command line on the same
// server. Prints MB/s of each and the time ratios (goal: CHttpClient no slower than
// 1.2 x the command line).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "web/http/CHttpClient.h"

namespace {
constexpr size_t kBodySize = 1000000;

class BodyServer {
public:
    BodyServer() {
        server_.Get("/body", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(kBodySize, 'x'), "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~BodyServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }
    int Port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

BodyServer& Server() {
    static BodyServer server;
    return server;
}

// Runs the curl command line once; its own measure of the transfer in seconds, or -1.
double RunCurl() {
    const std::string command = "curl -s -o /dev/null -w '%{time_total}' " + Server().Url();
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) {
        seconds = -1;
    }
    return pclose(pipe) == 0 ? seconds : -1;
}

void BM_HttpClientGet(benchmark::State& state) {
    for (auto _ : state) {
        CHttpClient client;
        client.SetTimeout(1000);
        if (!client.Connect("127.0.0.1", Server().Port()) || !client.SendGet("/body") ||
            client.ReadToFile("/dev/null") != kBodySize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_HttpClientGet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole command: process start, transfer, exit.
void BM_CurlCommandLine(benchmark::State& state) {
    for (auto _ : state) {
        if (RunCurl() < 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only the transfer, as the command line measures it itself (without its process start).
void BM_CurlCommandLineTransfer(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = RunCurl();
        if (seconds < 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlCommandLineTransfer)->Unit(benchmark::kMillisecond)->UseManualTime();

// Console output plus the ratios of the client's time to each curl measure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double ours = seconds_["BM_HttpClientGet"];
        for (const char* curl : {"BM_CurlCommandLine", "BM_CurlCommandLineTransfer"}) {
            if (ours > 0 && seconds_[curl] > 0) {
                std::printf("CHttpClient time / %s time: %.2f (goal <= 1.20)\n", curl,
                            ours / seconds_[curl]);
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
};
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
