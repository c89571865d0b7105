// Reports of a login that runs ahead of the window: held on the reporting thread until
// the window is there, then delivered in their order; dropped when no window will come.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "im/UiWndGate.h"

namespace {

class RecordingWindow : public IUiWnd {
public:
    void OnLoginResult(bool succeeded, int code) override {
        Add("result " + std::to_string(succeeded) + " " + std::to_string(code));
    }
    void ShowLoginStatus(const std::string& text) override { Add("status " + text); }
    void OnOwnProfile(const std::string& nickname) override { Add("profile " + nickname); }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// What a login thread reports on a failed and then a successful attempt.
void ReportEverything(IUiWnd& ui, std::atomic<bool>& done) {
    ui.ShowLoginStatus("checking");
    ui.OnLoginResult(true, 1);
    ui.OnOwnProfile("nick");
    done = true;
}

}  // namespace

TEST(UiWndGate, HoldsTheReportingThreadUntilOpenThenDeliversInOrder) {
    UiWndGate gate;
    RecordingWindow window;
    std::atomic<bool> done{false};
    std::thread login(ReportEverything, std::ref(gate), std::ref(done));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    EXPECT_TRUE(window.Calls().empty());

    gate.Open(&window);
    login.join();
    EXPECT_EQ(window.Calls(),
              (std::vector<std::string>{"status checking", "result 1 1", "profile nick"}));
}

TEST(UiWndGate, OpenedWithoutAWindowDropsWaitingAndLaterReports) {
    UiWndGate gate;
    std::atomic<bool> done{false};
    std::thread login(ReportEverything, std::ref(gate), std::ref(done));
    gate.Open(nullptr);
    login.join();
    EXPECT_TRUE(done);
    gate.OnLoginResult(false, 9);  // returns at once
}
