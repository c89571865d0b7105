#pragma once
// Indexes the history a store held before it had the full-text index (HistoryIndex.h) and
// the index of short texts (HistoryGrams.h), and brings the latter up to date with the
// rows written and deleted since the last time, on a thread of its own with a connection
// of its own, newest rows first, in short steps:
// each step is one short write transaction, so the client's own writes wait at most for
// one step. Searches meanwhile find the rows indexed so far and say that the index is
// still being built.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

class HistoryIndexBuilder {
public:
    static constexpr int kRowsPerStep = 2000;

    HistoryIndexBuilder() = default;
    // Stops the thread.
    ~HistoryIndexBuilder();
    HistoryIndexBuilder(const HistoryIndexBuilder&) = delete;
    HistoryIndexBuilder& operator=(const HistoryIndexBuilder&) = delete;

    // Stops a build that runs, then builds the index of the store file in the background
    // when it has rows left to index.
    void Start(const std::u16string& file);
    // Asks the thread to end after its current step and waits for it.
    void Stop();
    // Waits until the build has ended (finished, failed or stopped).
    void Wait();
    bool Running() const { return running_; }

    // Runs on the builder's thread before each step (tests hold the build there).
    void SetStepGate(std::function<void()> gate) { gate_ = std::move(gate); }

private:
    void Build(std::stop_token stop, std::u16string file);

    std::function<void()> gate_;
    std::atomic<bool> running_ = false;
    std::jthread thread_;
};
