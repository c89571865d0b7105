#pragma once
// What happens to the client's shared state when a member logs in and out: the message
// pipeline's loops, the contact list, the queue of waiting messages, the avatar cache,
// the block list and the site counters. GUI thread; the windows call it and show the
// change it reports.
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

// What a result of the session means for the windows.
enum class LoginChange {
    LoggedIn,     // the contact panel replaces the login panel
    Reconnected,  // logged in already: the contact panel fills its lists again
    Lost,         // the login panel replaces the contact panel
    Failed,       // the login panel shows why
};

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

    // The session's login result (or a logout without a connection, as a failure): a
    // success starts the pipeline, the loss of a login ends the member's shared state.
    LoginChange OnLoginResult(bool succeeded);
    bool LoggedIn() const { return loggedIn_; }
    // Logged out, also at start: a fresh avatar cache that reports to avatarSink, no
    // contacts, no waiting messages, no counters.
    void Reset(ObserverSinkPtr<IAvatarWnd> avatarSink);
    // The open-chat request that waited for this login, kept from the pipeline so the
    // contact panel serves it (as chat activity) once it is up.
    std::optional<std::string> TakeOpenChatRequest();

private:
    void LogIn();
    // The member's shared state goes: pipeline, contacts, waiting messages, avatar cache,
    // block list and counters, so nothing of it reaches the next member's login.
    void LogOut();

    LoginFlowContext context_;
    bool loggedIn_ = false;
    std::optional<std::string> openChatRequest_;
};
