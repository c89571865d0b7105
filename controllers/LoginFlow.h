#pragma once
// What happens to the client's shared state when a member logs in and out: the message
// pipeline's loops, the contact list, the queue of waiting messages, the avatar cache,
// the block list and the site counters. GUI thread; the windows call it and show.
#include <functional>
#include <optional>
#include <string>

#include "web/IAvatarWnd.h"
#include "web/ObserverSink.h"

class CAvatarManage;
class CBlockUsersManage;
class ContactList;
class PendingOpenChat;
class UnreadQueue;

struct LoginFlowContext {
    ContactList* contacts = nullptr;
    UnreadQueue* queue = nullptr;
    CAvatarManage* avatars = nullptr;
    CBlockUsersManage* blockList = nullptr;
    PendingOpenChat* pendingOpenChat = nullptr;
    // The message pipeline: its loops start at login and end at logout; either may be
    // empty (no pipeline).
    std::function<void()> startPipeline;
    std::function<void()> stopPipeline;
};

class LoginFlow {
public:
    explicit LoginFlow(LoginFlowContext context);

    // Logged out, also at start: a fresh avatar cache that reports to avatarSink, no
    // contacts, no waiting messages, no counters.
    void Reset(ObserverSinkPtr<IAvatarWnd> avatarSink);
    // The session is ready: the pipeline starts. The open-chat request that waited for
    // the login is handed back rather than served, so the panel serves it once it is up.
    std::optional<std::string> LogIn();
    // The member's shared state goes: pipeline, contacts, waiting messages, avatar cache,
    // block list and counters, so nothing of it reaches the next member's login.
    void LogOut();

private:
    LoginFlowContext context_;
};
