/*
 * Keeps the recent-chats rows of the contact panel and the jid set behind them. At login the
 * stored partners are added, a waiting open-chat request is served through a GUI post, and the
 * site's chat list is requested. Its items and end arrive on workers and are posted back through
 * answers_, and a failed list request is repeated by chatList_. Chat activity and Remove keep the
 * site, the store and the view in step with jids_.
 */
#include "controllers/RecentChatsController.h"

#include <functional>
#include <vector>

#include "common/Hosts.h"
#include "common/Jid.h"
#include "controllers/ChatActivityFeed.h"
#include "controllers/ContactList.h"
#include "controllers/LoginFlow.h"
#include "controllers/PanelMembers.h"
#include "store/UserStore.h"
#include "web/CAvatarManage.h"

RecentChatsController::RecentChatsController(const ContactPanelContext& context,
                                             IContactPanelView& view, PanelMembers& members)
    : context_(context),
      view_(view),
      members_(members),
      answers_(*this, context.runOnGuiThread),
      chatList_([this] { RequestChatList(); }, std::bind_front(&IContactPanelView::RunLater, &view),
                context.tick) {
    // The handler captures this, so the destructor clears it again.
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->SetPeerHandler(
            [this](const std::string& jid) { OnChatActivity(jid); });
    }
}

RecentChatsController::~RecentChatsController() {
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->SetPeerHandler(nullptr);
    }
}

void RecentChatsController::NewSession() {
    // All three are dropped together, so no answer or retry of the earlier session reaches the new
    // one.
    sink_.Renew();
    answers_.Renew();
    chatList_.DropWaiting();
}

void RecentChatsController::OnLoginReady() {
    std::vector<LastChatRecord> stored;
    context_.store->LastChat().LoadAll(stored);
    for (const LastChatRecord& record : stored) {
        Add(MakeJid(record.uid), false);
    }
    // The request is served through answers_, so a NewSession before the post runs drops the call.
    pendingOpenChat_ = context_.loginFlow->TakeOpenChatRequest();
    context_.runOnGuiThread(answers_.Bind([this] { ServePendingOpenChat(); }));
    chatList_.Start();
}

void RecentChatsController::OnLoginLost() {
    jids_.clear();
    view_.ClearRows(MemberList::Recent);
}

void RecentChatsController::ServePendingOpenChat() {
    if (!pendingOpenChat_) {
        return;
    }
    const std::string memberId = *pendingOpenChat_;
    // Cleared before the calls below, so a second serve finds nothing to open.
    pendingOpenChat_.reset();
    OnChatActivity(MakeJid(memberId));
    if (context_.openChat) {
        context_.openChat(memberId);
    }
}

void RecentChatsController::RequestChatList() {
    context_.site.chatList(sink_.Get());
}

void RecentChatsController::Add(const std::string& jid, bool first) {
    jids_.insert(jid);
    view_.AddRecentRow(jid, first);
    members_.Register(jid);
}

void RecentChatsController::OnChatListItem(const SiteUser* user) {
    answers_.Post(&RecentChatsController::AddFromChatList, *user);
}

void RecentChatsController::OnChatListFinished(int code) {
    answers_.Post(&RecentChatsController::Finish, code);
}

void RecentChatsController::Finish(int code) {
    // Only code 0 counts as success; any other code schedules a retry.
    chatList_.OnAnswer(code == 0);
}

void RecentChatsController::AddFromChatList(const SiteUser& user) {
    const std::string jid = MakeJid(user.uid);
    // A member already listed only gets its description refreshed; a new one also gets its avatar
    // requested and a contact entry.
    if (Has(jid)) {
        view_.DescribeMember(user);
    } else {
        jids_.insert(jid);
        view_.AddRecentRow(user);
        context_.avatars->RequestAvatar(jid);
        context_.contacts->RegisterContact(jid, user.name);
    }
    // The record is the member's user info: a member known only by the jid so far
    // (its own user info failed) takes the name, and so does its open chat window.
    context_.contacts->UpdateFromUserInfo(user);
}

void RecentChatsController::OnChatActivity(const std::string& jid) {
    // The system member, the IM host and an empty jid never become rows.
    if (jid == MakeJid(SYSTEM_MEMBER_ID) || jid == IM_HOST || jid.empty()) {
        return;
    }
    if (Has(jid)) {
        view_.TouchRecentRow(jid, context_.now());
        return;
    }
    context_.site.setChatList(UserPart(jid), kChatListAdd);
    Add(jid, true);
}

void RecentChatsController::Remove(const std::string& jid) {
    // A refusal leaves the site, the store and the view unchanged.
    if (!view_.ConfirmRemoveRecent(context_.contacts->NameOf(jid))) {
        return;
    }
    const std::string uid = UserPart(jid);
    context_.site.setChatList(uid, kChatListRemove);
    context_.store->LastChat().RemoveByUid(uid);
    jids_.erase(jid);
    view_.RemoveRecentRow(jid);
}
