#pragma once
// The IM session as the client's login flow drives it: CIM, or a fake in window tests.
#include <string>

class IUiWnd;

class ILoginSession {
public:
    // Stops a running login thread and starts a new one that reports to ui; true when it
    // was started.
    virtual bool StartLogin(const std::string& userName, IUiWnd* ui,
                            const std::string& password) = 0;
    // The cancel button: nothing in the first seconds of a login; true when the login
    // thread was stopped.
    virtual bool CancelLogin() = 0;
    // Asks the connection to end; false when nothing was connected or a disconnect is
    // already pending.
    virtual bool Logout() = 0;
    // Where the session reports; nullptr: nowhere.
    virtual void SetUi(IUiWnd* ui) = 0;
    // true when no login thread runs any more within timeoutMs.
    virtual bool WaitForLoginThread(int timeoutMs) = 0;

protected:
    ~ILoginSession() = default;
};
