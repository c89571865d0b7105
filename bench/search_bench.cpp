// The history search at 1,000,000 messages over 60 conversations: each query of a set (one
// and two characters among them, found often, rarely and nowhere), run on the search's own
// connection as the windows run it (median and p95 of single runs; goal p95 under 30 ms),
// the background build of the indexes for a store that had its history before them (rows
// per second), and the store's size before and after the indexes.
//
// Run: build/<preset>/bench/search_bench [google benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/HistoryFill.h"
#include "common/TextConv.h"
#include "store/HistorySearch.h"
#include "store/Sqlite3xConnection.h"
#include "store/UserStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kPeers = 60;
const std::string kMember = "1001";

// The store as a client before the indexes left it: the indexes' objects dropped again.
bool DropSearchIndex(const fs::path& file) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db,
                                 "DROP TRIGGER history_fts_insert; DROP TRIGGER history_fts_delete;"
                                 "DROP TRIGGER history_fts_update; DROP TABLE history_fts;"
                                 "DROP TABLE history_fts_state; DROP TRIGGER history_grams_insert;"
                                 "DROP TRIGGER history_grams_delete;"
                                 "DROP TRIGGER history_grams_update; DROP TABLE history_grams;"
                                 "DROP TABLE history_grams_state; DROP TABLE history_grams_new;"
                                 "DROP TABLE history_grams_gone; PRAGMA user_version=1;",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The file with its write-ahead log folded in, in MB.
double StoreMegabytes(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return static_cast<double>(fs::file_size(file)) / 1e6;
}

// CPU seconds of the whole process so far (every thread): on a loaded machine the wall
// time of the build says more about the other processes than about it.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Bench {
    ~Bench() {
        store.reset();
        std::error_code ignored;
        if (!root.empty()) {
            fs::remove_all(root, ignored);
        }
    }

    fs::path root;
    fs::path file;
    std::unique_ptr<UserStore> store;
};

bool Prepare(Bench& bench) {
    std::string pattern = (fs::temp_directory_path() / "lumora-search-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    bench.root = pattern;
    const std::string folder = bench.root.string() + "/";
    bench.file = bench.root / "users" / kMember / "msg.db";
    {
        UserStore creator(folder);
        creator.Open(kMember);
        if (!creator.Connection().IsOpen()) {
            return false;
        }
    }
    auto started = std::chrono::steady_clock::now();
    if (!DropSearchIndex(bench.file) || !FillVariedHistory(bench.file, kRows, kPeers)) {
        return false;
    }
    std::printf("filled %d rows over %d peers in %.1f s\n", kRows, kPeers,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    const double before = StoreMegabytes(bench.file);

    started = std::chrono::steady_clock::now();
    const double cpuBefore = CpuSeconds();
    bench.store = std::make_unique<UserStore>(folder);
    bench.store->Open(kMember);
    bench.store->IndexBuilder().Wait();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const double after = StoreMegabytes(bench.file);
    std::printf(
        "indexes of the existing store: %.1f s (%.0f rows/s), %.1f s of CPU (%.0f rows/s)\n",
        seconds, kRows / seconds, cpu, kRows / cpu);
    std::printf("store size: %.1f MB without the indexes, %.1f MB with them (+%.0f%%)\n\n", before,
                after, 100.0 * (after - before) / before);
    return true;
}

struct Query {
    const char* name;
    const char* text;  // UTF-8
    std::string uid;
};

void Search(benchmark::State& state, const fs::path* file, Query query) {
    const HistorySearchQuery search{Utf8ToAnsi(query.text), query.uid};
    for (auto _ : state) {
        // As the windows' worker does: a connection per search.
        sqlite3x::sqlite3_connection db;
        db.open(file->u16string());
        const HistorySearchResult result = SearchHistory(db, search);
        state.counters["hits"] = static_cast<double>(result.hits.size());
        if (!result.ok || result.indexing) {
            state.SkipWithError("search failed or the index is not complete");
            break;
        }
    }
}

double Percentile95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench bench;
    if (!Prepare(bench)) {
        std::fprintf(stderr, "could not build the benchmark store under %s\n", bench.root.c_str());
        return 1;
    }
    const Query queries[] = {
        {"common-chinese", "今天过得", ""},
        {"chinese", "一起去看电影", ""},
        {"latin", "Beijing", ""},
        {"rare-number", "#654321", ""},
        {"miss", "不存在的句子", ""},
        {"one-peer", "周末", BenchPeerUid(7)},
        {"two-chars", "火锅", ""},
        {"two-chars-rare", "#9", ""},
        {"emoji-two", "😀🎂", ""},
        {"two-chars-miss", "鲸鱼", ""},
        {"one-char", "好", ""},
        {"one-char-miss-latin", "@", ""},
        {"one-char-miss", "鲸", ""},
        {"one-peer-one-char", "看", BenchPeerUid(7)},
        {"one-peer-two-chars-miss", "鲸鱼", BenchPeerUid(7)},
    };
    for (const Query& query : queries) {
        benchmark::RegisterBenchmark(query.name, Search, &bench.file, query)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(40)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("p95", Percentile95);
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
