#pragma once
// A chat window with one peer, as the contact list and the pipeline see it. The windows
// live on the GUI thread; every operation but SetDescription and SetDisplayName is called
// there. Those two may come from any thread, even while the contact list's lock is held:
// they hand the change to the window's thread and return without waiting for it.
#include <cstdint>
#include <memory>
#include <string>

#include "controllers/windows/IChatWindowState.h"

class IChatWnd : public IChatWindowState {
public:
    virtual std::string PeerJid() const = 0;
    // Adds a received message to the conversation (the window converts it for its view
    // with ReceivedChatHtml).
    virtual void ShowReceivedMessage(std::int64_t time, const std::string& from,
                                     const std::string& body, bool notice) = 0;
    virtual void SetDescription(const std::string& description) = 0;
    virtual void SetDisplayName(const std::string& displayName) = 0;
    // UM_CLOSE_SELF: the window closes and then frees this object itself.
    virtual void CloseSelf() = 0;
};

// Gives up a chat window: one with a live window closes and frees itself, an object
// without a window is freed here. GUI thread.
inline void DisposeChatWindow(std::unique_ptr<IChatWnd> window) {
    if (window && window->HasWindow()) {
        window.release()->CloseSelf();
    }
}
