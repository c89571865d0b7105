#pragma once
// Text typed in a chat window and not sent, kept when the window closes and given back
// when a window with the same peer opens again during the same login. GUI thread.
#include <map>
#include <string>

class ChatDrafts {
public:
    // An empty text forgets the peer's draft; a text is kept as far as a message can hold
    // it (kMaxChatTextBytes as sent), as the input holds it.
    void Keep(const std::string& jid, const std::string& text);
    // The peer's draft, forgotten here; empty when there is none.
    std::string Take(const std::string& jid);
    void Clear() { drafts_.clear(); }

private:
    std::map<std::string, std::string> drafts_;
};
