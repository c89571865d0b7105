#pragma once
// A package manager played from a script: it notes every transaction asked of it and
// answers each from a thread of its own, as the one on the bus does. A transaction without
// an end in the script stays silent.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "updater/IPackageManager.h"

struct ScriptedTransaction {
    std::vector<std::pair<PackageStatus, int>> progress;
    std::vector<std::pair<std::string, bool>> packages;  // id, installed
    std::optional<PackageEnd> end = PackageEnd::kSuccess;
    std::string detail;
};

class FakePackageManager : public IPackageManager {
public:
    ~FakePackageManager() override {
        for (std::thread& t : threads_)
            t.join();
    }

    void RefreshCache(std::shared_ptr<IPackageEvents> events) override {
        Answer("RefreshCache", std::move(events));
    }
    void Resolve(const std::string& name, std::shared_ptr<IPackageEvents> events) override {
        Answer("Resolve " + name, std::move(events));
    }
    void UpdatePackage(const std::string& id, std::shared_ptr<IPackageEvents> events) override {
        Answer("UpdatePackage " + id, std::move(events));
    }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // What a transaction whose call starts with that word answers; unscripted ones succeed.
    std::map<std::string, ScriptedTransaction> script;

private:
    void Answer(const std::string& call, std::shared_ptr<IPackageEvents> events) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        const auto found = script.find(call.substr(0, call.find(' ')));
        const ScriptedTransaction answer =
            found == script.end() ? ScriptedTransaction{} : found->second;
        threads_.emplace_back([answer, events] {
            for (const auto& [status, percent] : answer.progress)
                events->OnProgress(status, percent);
            for (const auto& [id, installed] : answer.packages)
                events->OnPackage(id, installed);
            if (answer.end)
                events->OnFinished(*answer.end, answer.detail);
        });
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread> threads_;
};
