#pragma once
// Shared fixtures of the control's tests: a private set of user folders for the whole test
// program with the control's registry store, URL log and device tree in it, a fake
// account-safety service on loopback and a fake device tree for the machine identity.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

// The test program's own HOME, XDG folders, registry store and URL log, with a trailing "/".
std::string TestRoot();
std::string OpenUrlLogPath();

// Answers every machine-check report with the set status and body and records the raw
// request targets. IM_HOST:80 connects to it through a host map file while it runs.
class FakeSafetyService {
public:
    FakeSafetyService();
    ~FakeSafetyService();

    void Answer(int status, std::string body);
    // Each answer waits this long first.
    void Delay(std::chrono::milliseconds delay);
    std::vector<std::string> Targets() const;
    // The decoded query parameters of the last report.
    httplib::Params LastParams() const;

private:
    std::chrono::milliseconds DelayOf() const;

    httplib::Server server_;
    std::thread thread_;
    TempFolder mapFolder_;
    mutable std::mutex mutex_;
    int status_ = 200;
    std::chrono::milliseconds delay_{0};
    std::string body_ = "1";
    std::vector<std::string> targets_;
    httplib::Params lastParams_;
};

// A device tree with one fixed disk reporting the serial (none when empty) and one
// hardware adapter; LUMORA_SYS_ROOT points at it while it lives.
class FakeDeviceTree {
public:
    FakeDeviceTree(const std::string& diskSerial, const std::string& adapterAddress);
    ~FakeDeviceTree();

private:
    TempFolder root_;
};
