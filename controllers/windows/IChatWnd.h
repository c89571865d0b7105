#pragma once
// A conversation as Conversations and the pipeline see it: its window on the screen and the
// mail shown there. GUI thread, except SetDescription and SetDisplayName, which may come
// from any thread: they hand the change to the window's thread and return without waiting.
#include <cstdint>
#include <memory>
#include <string>

// What a conversation's window does to be seen; each ends with the window in front.
enum class Attention {
    ToFront,
    // A minimised window is restored first.
    Restore,
    // The window flashes once first, so the member notices it where the desktop keeps it
    // behind (Wayland).
    Flash,
};

class IChatWnd {
public:
    virtual ~IChatWnd() = default;

    // Whether the window still exists (the member may have closed it).
    virtual bool HasWindow() const = 0;
    // Whether the window is the one the member works in (it has the keyboard).
    virtual bool IsActive() const = 0;
    virtual void Present(Attention attention) = 0;
    // Adds a received message to the conversation (the window converts it for its view
    // with ReceivedChatHtml).
    virtual void ShowReceivedMessage(std::int64_t time, const std::string& from,
                                     const std::string& body, bool notice) = 0;
    virtual void SetDescription(const std::string& description) = 0;
    virtual void SetDisplayName(const std::string& displayName) = 0;
    // UM_CLOSE_SELF: the window closes and then frees this object itself.
    virtual void CloseSelf() = 0;
};

// Gives up a conversation: one with a live window closes and frees itself, one without a
// window is freed here. GUI thread.
inline void DisposeChatWindow(std::unique_ptr<IChatWnd> window) {
    if (window && window->HasWindow()) {
        window.release()->CloseSelf();
    }
}
