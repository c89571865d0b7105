#pragma once
#include "web/SiteUser.h"

// Results of chat.getChatList, called on the request's worker thread.
class IChatListObserver {
public:
    virtual ~IChatListObserver() = default;
    virtual void OnChatListItem(const SiteUser* user) = 0;
    virtual void OnChatListFinished(int code) = 0;
};
