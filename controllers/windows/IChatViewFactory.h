#pragma once
// Makes the windows of the session's conversations (GUI thread, desktop as parent).
#include <memory>

#include "controllers/windows/IChatRequests.h"
#include "controllers/windows/IChatView.h"
#include "controllers/windows/IChatWndFactory.h"

class IChatViewFactory {
public:
    virtual ~IChatViewFactory() = default;
    // The window, created; it hands the member's requests to requests, which outlives it.
    virtual std::unique_ptr<IChatView> CreateChatView(const ChatWindowInit& init,
                                                      IChatRequests& requests) = 0;
};
