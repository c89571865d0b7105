#pragma once
// The IM session as the windows drive it. The program hands them the CIM object through
// CimLoginSession; window tests hand them a fake.
#include <string>

class IUiWnd;

class ILoginSession {
public:
    virtual ~ILoginSession() = default;
    virtual bool StartLogin(const std::string& userName, IUiWnd* ui,
                            const std::string& password) = 0;
    // The cancel button: nothing in the first seconds of a login; true when the login
    // thread was stopped.
    virtual bool CancelLogin() = 0;
    // Asks the connection to end; false when nothing was connected or a disconnect is
    // already pending.
    virtual bool Logout() = 0;
    // No IUiWnd call reaches the window any more.
    virtual void Detach() = 0;
    // true when no login thread runs any more within timeoutMs.
    virtual bool WaitForLoginThread(int timeoutMs) = 0;
};
