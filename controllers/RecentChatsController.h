#pragma once
// The recent chats: the partners stored in the member's database, then the site's chat
// list; a chat with a member (the session's chat activity, or an open-chat request that
// waited for the login) moves the member to the top, or adds it and tells the site. The
// member may remove a partner from the list.
//
// Threads: the chat list's answers arrive on worker threads and are posted to the GUI
// thread, where everything else runs. A login or logout cancels the request under way and
// drops its answers already posted.
#include <optional>
#include <set>
#include <string>

#include "controllers/ContactPanelContext.h"
#include "controllers/GuiPost.h"
#include "controllers/RetriedRequest.h"
#include "controllers/SessionSink.h"
#include "controllers/windows/IContactPanelView.h"

class PanelMembers;

class RecentChatsController : public IChatListObserver {
public:
    RecentChatsController(const ContactPanelContext& context, IContactPanelView& view,
                          PanelMembers& members);
    ~RecentChatsController() override;
    RecentChatsController(const RecentChatsController&) = delete;
    RecentChatsController& operator=(const RecentChatsController&) = delete;

    void NewSession();
    // The stored partners; a waiting open-chat request is served once the panel is up.
    void OnLoginReady();
    void OnLoginLost();

    // A chat with the peer happened.
    void OnChatActivity(const std::string& peerJid);
    // Asks the member first.
    void Remove(const std::string& jid);
    bool Has(const std::string& jid) const { return jids_.count(jid) > 0; }

    // The answers, on worker threads.
    void OnChatListItem(const SiteUser* user) override;
    void OnChatListFinished(int code) override;

private:
    void RequestChatList();
    void Add(const std::string& jid, bool first);
    void AddFromChatList(const SiteUser& user);
    void Finish(int code);
    void ServePendingOpenChat();

    const ContactPanelContext& context_;
    IContactPanelView& view_;
    PanelMembers& members_;
    std::set<std::string> jids_;
    std::optional<std::string> pendingOpenChat_;
    GuiPost<RecentChatsController> answers_;
    SessionSink<IChatListObserver> sink_{this};
    RetriedRequest chatList_;
};
