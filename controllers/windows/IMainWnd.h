#pragma once
// The main window as other parts see it: the tray tip and the unread count. AddUnread and
// RemoveUnread are called from the pipeline's and the chat windows' threads.
#include <string>

class IMainWnd {
public:
    virtual void UpdateTrayTip(std::string userId, std::string profileText) = 0;
    // Counts one more unread message unless the message box is showing.
    virtual void AddUnread() = 0;
    virtual void RemoveUnread() = 0;

protected:
    ~IMainWnd() = default;
};
