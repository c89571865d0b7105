// Throughput of the text conversions on mixed Chinese and ASCII chat text: one long
// text (history import) and one short line (the per-message cost).
#include <benchmark/benchmark.h>

#include <string>

#include "common/TextConv.h"

namespace {

// This mixes ASCII, CJK with full-width punctuation and a four-byte emoji, so every UTF-8 sequence
// length is exercised.
const std::string kLine = "Hello 你好，今天晚上有空吗？We could meet at 7:30 在人民广场 😀 ok";

// The text is the line repeated: Arg(1) gives one chat line, and Arg(1000) gives a long
// import-sized text.
std::string Utf8Text(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        text += kLine;
    }
    return text;
}

void BM_Utf8ToAnsi(benchmark::State& state) {
    const std::string utf8 = Utf8Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToAnsi(utf8));
    }
    // Setting the input bytes per iteration makes the library report throughput in bytes per
    // second of UTF-8 read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void BM_AnsiToWide(benchmark::State& state) {
    // The ANSI input is made once outside the timed loop, so only AnsiToWide is measured.
    const std::string ansi = Utf8ToAnsi(Utf8Text(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnsiToWide(ansi));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ansi.size()));
}

void BM_Utf8ToAnsiInvalid(benchmark::State& state) {
    std::string utf8 = Utf8Text(static_cast<size_t>(state.range(0)));
    // Every 16th byte becomes 0xFF, which never occurs in UTF-8, so this times the converter on
    // invalid sequences spread through the text.
    for (size_t i = 0; i < utf8.size(); i += 16) {
        utf8[i] = '\xFF';
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToAnsi(utf8));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

BENCHMARK(BM_Utf8ToAnsi)->Arg(1)->Arg(1000);
BENCHMARK(BM_AnsiToWide)->Arg(1)->Arg(1000);
BENCHMARK(BM_Utf8ToAnsiInvalid)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
