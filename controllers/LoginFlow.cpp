#include "controllers/LoginFlow.h"

#include "app/ContactList.h"
#include "app/PendingOpenChat.h"
#include "store/UnreadQueue.h"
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

std::optional<std::string> LoginFlow::LogIn() {
    std::string requested;
    const bool pending = context_.pendingOpenChat->Take(requested);
    if (context_.startPipeline) {
        context_.startPipeline();
    }
    return pending ? std::optional<std::string>(requested) : std::nullopt;
}

void LoginFlow::LogOut() {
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
