#include "controllers/LoginFlow.h"

#include <utility>

#include "controllers/ContactList.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"
#include "web/SiteCounters.h"

LoginFlow::LoginFlow(LoginFlowContext context) : context_(std::move(context)) {}

void LoginFlow::Reset(ObserverSinkPtr<IAvatarWnd> avatarSink) {
    context_.avatars->ResetAvatarCache();
    context_.queue->ClearQueue();
    context_.contacts->ClearContacts();
    context_.avatars->SetSink(std::move(avatarSink));
    SiteCounters::Reset();
}

LoginChange LoginFlow::OnLoginResult(bool succeeded) {
    const bool wasLoggedIn = loggedIn_;
    loggedIn_ = succeeded;
    if (succeeded) {
        LogIn();
        return wasLoggedIn ? LoginChange::Reconnected : LoginChange::LoggedIn;
    }
    if (!wasLoggedIn) {
        return LoginChange::Failed;
    }
    LogOut();
    return LoginChange::Lost;
}

std::optional<std::string> LoginFlow::TakeOpenChatRequest() {
    return std::exchange(openChatRequest_, std::nullopt);
}

void LoginFlow::LogIn() {
    // Taken before the pipeline starts, which would otherwise serve it itself.
    std::string requested;
    if (context_.pendingOpenChat->Take(requested)) {
        openChatRequest_ = requested;
    }
    if (context_.startPipeline) {
        context_.startPipeline();
    }
}

void LoginFlow::LogOut() {
    openChatRequest_.reset();
    if (context_.stopPipeline) {
        context_.stopPipeline();
    }
    context_.avatars->SetSink(nullptr);
    context_.contacts->ClearContacts();
    context_.queue->ClearQueue();
    context_.avatars->StopAvatarCache();
    context_.blockList->ClearBlockList();
    SiteCounters::Reset();
}
