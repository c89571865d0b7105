#pragma once
// The main window as the IM session sees it. The session calls OnLoginResult,
// ShowLoginStatus and OnOwnProfile on its login thread; the other operations only forward
// to the contact panel and are never called by the session, whose roster is off.
#include <string>

class IUiWnd {
public:
    // code: the connection codes of ErrorText (1 with success).
    virtual void OnLoginResult(bool succeeded, int code) = 0;
    virtual void ShowLoginStatus(const std::string& text) = 0;
    virtual void OnRosterBegin() = 0;
    virtual void OnRosterItem(const std::string& jid, const std::string& name,
                              const std::string& group) = 0;
    virtual void OnRosterEnd() = 0;
    virtual void OnRosterEmpty() = 0;
    virtual void OnRosterItemRemoved(const std::string& bareJid) = 0;
    virtual void OnRosterPresence(const std::string& jid, int presence) = 0;
    // The member's own vCard nickname, in the program's 8-bit text.
    virtual void OnOwnProfile(const std::string& nickname) = 0;
    virtual void OnAliasChanged(const std::string& userId, const std::string& remark) = 0;

protected:
    ~IUiWnd() = default;
};
