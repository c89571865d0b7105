// The message store at 1,000,000 history rows over 1,000 peers: adding a received note,
// the duplicate check by note id, the page count and the last page of a peer's history,
// each on the store with its indexes and on a copy without them.
//
// Run: build/<preset>/bench/db_bench [google benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/HistoryFill.h"
#include "store/UserStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kPeers = 1000;
constexpr int kPageSize = 10;
constexpr int kLastPage = kRows / kPeers / kPageSize;
const std::string kMember = "1001";

bool DropIndexes(const fs::path& file) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db,
                                 "DROP INDEX history_1_3_uid_date; DROP INDEX history_1_3_id; "
                                 "DROP INDEX LastChatTable_uid;",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Two program folders: the store as the program makes it, and a copy of it whose schema
// version is current but whose indexes are gone (so no upgrade puts them back). Both are
// removed at the end of the run.
struct Stores {
    ~Stores() {
        indexed.reset();
        plain.reset();
        std::error_code ignored;
        if (!root.empty()) {
            fs::remove_all(root, ignored);
        }
    }

    fs::path root;
    std::unique_ptr<UserStore> indexed;
    std::unique_ptr<UserStore> plain;
};

bool Prepare(Stores& stores) {
    std::string pattern = (fs::temp_directory_path() / "lumora-db-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    stores.root = pattern;
    const auto started = std::chrono::steady_clock::now();
    const std::string indexedFolder = (stores.root / "indexed").string() + "/";
    const std::string plainFolder = (stores.root / "plain").string() + "/";
    fs::create_directories(indexedFolder);
    fs::create_directories(fs::path(plainFolder) / "users" / kMember);
    {
        UserStore creator(indexedFolder);
        creator.Open(kMember);
        if (!creator.Connection().IsOpen()) {
            return false;
        }
    }
    const fs::path indexedFile = fs::path(indexedFolder) / "users" / kMember / "msg.db";
    const fs::path plainFile = fs::path(plainFolder) / "users" / kMember / "msg.db";
    if (!FillHistory(indexedFile, kRows, kPeers)) {
        return false;
    }
    fs::copy_file(indexedFile, plainFile);
    if (!DropIndexes(plainFile)) {
        return false;
    }
    stores.indexed = std::make_unique<UserStore>(indexedFolder);
    stores.plain = std::make_unique<UserStore>(plainFolder);
    stores.indexed->Open(kMember);
    stores.plain->Open(kMember);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("built %d rows over %d peers and the copy without indexes in %.1f s\n", kRows,
                kPeers, seconds);
    return stores.indexed->Connection().IsOpen() && stores.plain->Connection().IsOpen();
}

void AddReceived(benchmark::State& state, UserStore* store) {
    // New notes go to a peer of their own, so that the other peers' pages stay as built.
    static int nextId = kRows * 2;
    for (auto _ : state) {
        const bool stored = store->Message().AddReceived(
            {++nextId, 1800000000LL + nextId, "999999", "新消息 benchmark"});
        if (!stored) {
            state.SkipWithError("AddReceived failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void HasId(benchmark::State& state, UserStore* store) {
    int id = 0;
    for (auto _ : state) {
        id = id % kRows + 7919;  // existing ids spread over the whole table
        benchmark::DoNotOptimize(store->Message().HasId(id));
    }
}

void CountPages(benchmark::State& state, UserStore* store) {
    int peer = 0;
    for (auto _ : state) {
        peer = (peer + 37) % kPeers;
        if (store->Message().CountPages(BenchPeerUid(peer), kPageSize) != kLastPage) {
            state.SkipWithError("unexpected page count");
            break;
        }
    }
}

void LoadLastPage(benchmark::State& state, UserStore* store) {
    int peer = 0;
    for (auto _ : state) {
        peer = (peer + 37) % kPeers;
        if (store->Message().LoadPage(BenchPeerUid(peer), kPageSize, kLastPage).size() !=
            static_cast<size_t>(kPageSize)) {
            state.SkipWithError("unexpected page");
            break;
        }
    }
}

// Keeps each run's time per iteration, to print the cost of the missing indexes at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // in each run's own time unit (microseconds)
};

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\nwithout indexes / with indexes (goal: HasId and LoadPage under 1 ms):\n");
    for (const char* operation : {"AddReceived", "HasId", "CountPages", "LoadLastPage"}) {
        const auto indexed = reporter.times.find(std::string(operation) + "/indexed");
        const auto plain = reporter.times.find(std::string(operation) + "/plain");
        if (indexed == reporter.times.end() || plain == reporter.times.end()) {
            continue;
        }
        std::printf("  %-13s %10.1f us  %10.1f us  x%.1f\n", operation, indexed->second,
                    plain->second, plain->second / indexed->second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Stores stores;
    if (!Prepare(stores)) {
        std::fprintf(stderr, "could not build the benchmark store under %s\n", stores.root.c_str());
        return 1;
    }
    const std::pair<const char*, UserStore*> variants[] = {{"indexed", stores.indexed.get()},
                                                           {"plain", stores.plain.get()}};
    for (const auto& [variant, store] : variants) {
        const std::string suffix = std::string("/") + variant;
        benchmark::RegisterBenchmark(("AddReceived" + suffix).c_str(), AddReceived, store)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("HasId" + suffix).c_str(), HasId, store)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("CountPages" + suffix).c_str(), CountPages, store)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("LoadLastPage" + suffix).c_str(), LoadLastPage, store)
            ->Unit(benchmark::kMicrosecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    return 0;
}
