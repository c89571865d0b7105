#pragma once
// Indexes the history a store held before it had the full-text index (HistoryIndex.h), on
// a thread of its own with a connection of its own, newest rows first, in short steps:
// each step is one short write transaction, so the client's own writes wait at most for
// one step. Searches meanwhile find the rows indexed so far and say that the index is
// still being built.
//
// A step the file does not take for now (a full disk, a file that refuses writing) is
// tried again after the retry interval through a new connection, until it is taken or
// the build is stopped; a damaged file ends the build (the store replaces the file and
// starts a build on the new one).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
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
    // when it has rows left to index. Any thread.
    void Start(const std::u16string& file);
    // Asks the thread to end after its current step and waits for it.
    void Stop();
    // Waits until the build has ended (finished, failed or stopped).
    void Wait();
    bool Running() const { return running_; }

    // Runs on the builder's thread before each step (tests hold the build there).
    void SetStepGate(std::function<void()> gate) { gate_ = std::move(gate); }
    // How long a step the file did not take waits before it is tried again.
    void SetRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }

private:
    void Build(std::stop_token stop, std::u16string file);
    // True when the build ended (done, stopped, or the file is damaged); false when a
    // step is to be tried again.
    bool BuildOnce(std::stop_token stop, const std::u16string& file);

    std::function<void()> gate_;
    std::atomic<bool> running_ = false;
    std::atomic<std::chrono::milliseconds> retryInterval_{std::chrono::seconds(15)};
    std::mutex control_;  // one Start or Stop at a time
    std::jthread thread_;
};
