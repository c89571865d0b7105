// FilterText with a list the size of the site's word list over chat-sized lines, and over
// long texts made of one listed word.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "chat/ContentFilter.h"

namespace {

constexpr int kWords = 2000;
constexpr size_t kLineBytes = 200;

// Words of two to four GB18030 double-byte characters, as the real list holds.
std::vector<std::string> MakeWords(std::mt19937& random) {
    std::uniform_int_distribution<int> lead(0xB0, 0xF7), trail(0xA1, 0xFE), length(2, 4);
    std::vector<std::string> words;
    for (int i = 0; i < kWords; ++i) {
        std::string word;
        for (int n = length(random); n > 0; --n) {
            word += static_cast<char>(lead(random));
            word += static_cast<char>(trail(random));
        }
        words.push_back(word);
    }
    return words;
}

// Chinese text with a few blanks and ASCII, about kLineBytes long.
std::string MakeLine(std::mt19937& random) {
    std::uniform_int_distribution<int> lead(0xB0, 0xF7), trail(0xA1, 0xFE), kind(0, 9);
    std::string line;
    while (line.size() < kLineBytes) {
        const int k = kind(random);
        if (k == 0) {
            line += ' ';
        } else if (k == 1) {
            line += "ok";
        } else {
            line += static_cast<char>(lead(random));
            line += static_cast<char>(trail(random));
        }
    }
    return line;
}

// range(0): 1 plants one listed word in every line, 0 leaves the lines as made.
void BM_FilterText(benchmark::State& state) {
    std::mt19937 random(12345);
    const std::vector<std::string> words = MakeWords(random);
    const ContentFilter filter(words);
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        std::string line = MakeLine(random);
        if (state.range(0) == 1) {
            line.replace(line.size() / 2, words[i].size(), words[i]);
        }
        lines.push_back(line);
    }
    size_t next = 0;
    int64_t masked = 0;
    for (auto _ : state) {
        std::string text = lines[next++ % lines.size()];
        masked += filter.FilterText(text) ? 1 : 0;
        benchmark::DoNotOptimize(text);
    }
    state.counters["masked_share"] =
        benchmark::Counter(static_cast<double>(masked), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FilterText)->Arg(0)->Arg(1);

// range(0) bytes of one listed word repeated: every occurrence is masked, each mask moving
// the rest of the text. Why the pipeline bounds a received text before it filters it.
void BM_FilterRepeatedWord(benchmark::State& state) {
    std::mt19937 random(12345);
    const std::vector<std::string> words = MakeWords(random);
    const ContentFilter filter(words);
    std::string line;
    while (line.size() < static_cast<size_t>(state.range(0))) {
        line += words[0];
    }
    for (auto _ : state) {
        std::string text = line;
        benchmark::DoNotOptimize(filter.FilterText(text));
    }
}
BENCHMARK(BM_FilterRepeatedWord)
    ->Arg(8 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
