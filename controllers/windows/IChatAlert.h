#pragma once
// Tells the member of chat mail whose window is not the active one through the desktop's
// own notifications, whose "查看" brings that chat forward (GUI thread). Texts are in the
// program's code page; the text is the message as the chat window shows it, not HTML.
#include <string>

class IChatAlert {
public:
    virtual ~IChatAlert() = default;
    virtual void AlertChat(const std::string& peerJid, const std::string& name,
                           const std::string& text) = 0;
};
