#pragma once
// The window a login reports to before that window exists. A login started at once with
// the process runs while the windows are still being built; its reports wait here, on
// the login thread, until Open hands them the window, so they keep their order and the
// window's calls keep their meaning (a result is handled before the session reads on).
#include <condition_variable>
#include <mutex>

#include "im/IUiWnd.h"

class UiWndGate : public IUiWnd {
public:
    // The waiting report and every later one go to target; with nullptr they are dropped,
    // as nobody will show them.
    void Open(IUiWnd* target);

    void OnLoginResult(bool succeeded, int code) override;
    void ShowLoginStatus(const std::string& text) override;
    void OnOwnProfile(const std::string& nickname) override;

private:
    // The target once open (nullptr: none).
    IUiWnd* WaitForTarget();

    std::mutex mutex_;
    std::condition_variable changed_;
    IUiWnd* target_ = nullptr;
    bool settled_ = false;
};
