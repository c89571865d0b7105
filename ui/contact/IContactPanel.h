#pragma once
// The logged-in panel as the main window hosts it. The main window shows it after a
// successful login and tells it about the session (UM_LOGIN_READY, UM_LOGIN_LOST), hands
// it the session's forwards and asks it about its message box.
#include <string>

class QWidget;

// Window messages whose numbers other code relies on.
inline constexpr unsigned UM_LOGIN_READY = 11013;
inline constexpr unsigned UM_LOGIN_LOST = 11014;

class IContactPanel {
public:
    virtual ~IContactPanel() = default;
    // The panel's widget; deleting it deletes the panel.
    virtual QWidget* Widget() = 0;

    virtual void OnLoginReady() = 0;
    virtual void OnLoginLost() = 0;
    // Back to the look of a logged-out member (the main window shows the login panel).
    virtual void ResetToLoggedOut() = 0;
    // The window was shown again from the tray: show the selected page again.
    virtual void ReshowSelectedPage() = 0;

    virtual void OnOwnProfile(const std::string& nickname) = 0;

    // The message box of waiting messages.
    virtual bool MessageBoxVisible() const = 0;
    virtual void OpenMessageBox() = 0;
};
