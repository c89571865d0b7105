#pragma once
// Makes a conversation with its window on the GUI thread (desktop as parent): the
// session's are ChatControllers with their views (Conversations), tests make stand-ins.
#include <memory>
#include <string>

#include "controllers/windows/IChatWnd.h"

struct ChatWindowInit {
    std::string jid;
    std::string name;
    std::string displayName;
    int sex = -1;
    int presence = 0;
    bool allowed = true;
};

class IChatWndFactory {
public:
    virtual ~IChatWndFactory() = default;
    // The new conversation, its window created and ready to show; null when it could not
    // be created.
    virtual std::unique_ptr<IChatWnd> CreateChatWindow(const ChatWindowInit& init) = 0;
};
