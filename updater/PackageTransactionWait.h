#pragma once
// One transaction of the package manager as the updater's worker waits for it: progress is
// handed on as it comes, and the wait ends with the transaction or once the manager has said
// nothing for the silence limit. Events that come after the wait gave up are dropped.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "updater/IPackageEvents.h"

struct PackageTransactionResult {
    PackageEnd end = PackageEnd::kNoAnswer;
    std::string detail;
    std::vector<std::string> available;  // ids of versions not installed, in the order found
};

class PackageTransactionWait : public IPackageEvents {
public:
    using ProgressSink = std::function<void(PackageStatus, int)>;
    explicit PackageTransactionWait(ProgressSink progress) : progress_(std::move(progress)) {}

    void OnProgress(PackageStatus status, int percent) override;
    void OnPackage(const std::string& id, bool installed) override;
    void OnFinished(PackageEnd end, const std::string& detail) override;

    // Blocks the calling thread (never the GUI thread) until the end, or until silenceMs
    // pass without any event: then the result is kNoAnswer.
    PackageTransactionResult Wait(int silenceMs);

private:
    void Touch();

    ProgressSink progress_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned events_ = 0;
    bool finished_ = false;
    bool abandoned_ = false;
    PackageTransactionResult result_;
};
