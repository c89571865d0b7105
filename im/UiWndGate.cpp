/*
 * Each report blocks in WaitForTarget until Open has stored the target and set the settled flag
 * under the mutex, and Open then wakes every waiting report through the condition variable. From
 * then on reports pass straight through to the target, or are dropped when it is nullptr.
 */
#include "im/UiWndGate.h"

void UiWndGate::Open(IUiWnd* target) {
    {
        std::lock_guard lock(mutex_);
        target_ = target;
        settled_ = true;
    }
    changed_.notify_all();
}

IUiWnd* UiWndGate::WaitForTarget() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return settled_; });
    return target_;
}

void UiWndGate::OnLoginResult(bool succeeded, int code) {
    if (IUiWnd* target = WaitForTarget()) {
        target->OnLoginResult(succeeded, code);
    }
}

void UiWndGate::ShowLoginStatus(const std::string& text) {
    if (IUiWnd* target = WaitForTarget()) {
        target->ShowLoginStatus(text);
    }
}

void UiWndGate::OnOwnProfile(const std::string& nickname) {
    if (IUiWnd* target = WaitForTarget()) {
        target->OnOwnProfile(nickname);
    }
}
