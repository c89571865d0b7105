#pragma once
// The main window as the IM session sees it; the session calls it on its login thread.
// (The session's roster is off, so it reports no contacts.)
#include <string>

class IUiWnd {
public:
    // code: the connection codes of ErrorText (1 with success).
    virtual void OnLoginResult(bool succeeded, int code) = 0;
    virtual void ShowLoginStatus(const std::string& text) = 0;
    // The member's own vCard nickname, in the program's 8-bit text.
    virtual void OnOwnProfile(const std::string& nickname) = 0;

protected:
    ~IUiWnd() = default;
};
