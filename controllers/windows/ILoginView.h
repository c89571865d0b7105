#pragma once
// The windows as the login flow tells them about the IM session: which panel shows, what
// the login panel says, the member's own nickname. GUI thread.
#include <string>

#include "controllers/LoginOutcome.h"

class ILoginView {
public:
    virtual void ShowLoginResult(LoginChange change, const LoginOutcome& outcome) = 0;
    virtual void ShowLoginStatus(const std::string& text) = 0;
    // In the program's 8-bit text.
    virtual void ShowOwnProfile(const std::string& nickname) = 0;

protected:
    ~ILoginView() = default;
};
