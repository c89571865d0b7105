/*
 * Implements ILoginSession by recording each call for later checks: StartLogin keeps the name and
 * password pair and the window that reports go to, CancelLogin and Logout count calls and return
 * preset answers, SetUi marks the session detached when given null, and WaitForLoginThread keeps
 * its timeout.
 */
#pragma once
// A stand-in for the IM session that records what the login flow asks of it.
#include <string>
#include <utility>
#include <vector>

#include "im/ILoginSession.h"

class FakeLoginSession : public ILoginSession {
public:
    bool StartLogin(const std::string& userName, IUiWnd* window,
                    const std::string& password) override {
        logins.emplace_back(userName, password);
        ui = window;
        return true;
    }
    bool CancelLogin() override {
        ++cancels;
        return cancelResult;
    }
    bool Logout() override {
        ++logouts;
        return logoutResult;
    }
    void SetUi(IUiWnd* window) override {
        ui = window;
        detached = window == nullptr;
    }
    bool WaitForLoginThread(int timeoutMs) override {
        waitedMs = timeoutMs;
        return true;
    }

    std::vector<std::pair<std::string, std::string>> logins;
    IUiWnd* ui = nullptr;
    int cancels = 0;
    bool cancelResult = false;
    int logouts = 0;
    bool logoutResult = true;
    bool detached = false;
    // Stays -1 until WaitForLoginThread is called.
    int waitedMs = -1;
};
