#pragma once
// What a conversation's controller asks of its window on the screen (GUI thread).

class IChatWindowState {
public:
    virtual ~IChatWindowState() = default;

    // Whether the window still exists (the member may have closed it).
    virtual bool HasWindow() const = 0;
    // Whether the window is the one the member works in (it has the keyboard).
    virtual bool IsActive() const = 0;
    virtual void RestoreIfMinimised() = 0;
    virtual void BringToForeground() = 0;
    virtual void FlashOnce() = 0;
};
