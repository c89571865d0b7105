#pragma once
// UM_CHAT_ACTIVITY: a peer was written to or wrote, so the main window moves it to the
// top of the recent chats. Called from any thread; the receiver keeps its own copy and
// the call never waits for the GUI thread.
#include <string>

class IChatActivityTarget {
public:
    virtual ~IChatActivityTarget() = default;
    virtual void PostChatActivity(const std::string& jid) = 0;
};
