#pragma once
// The contact panel without its widgets, as the parts that own each concern: the members
// every list shares, the online search, the recent chats, the cart and the member's own
// profile. This object holds them and tells them of the session's turns (logged out,
// login ready, login lost), runs the 30-second refresh (presence, counters, who is
// online, the mood text) and keeps the rules that span them: which chats may open, the
// site's pages.
//
// Threads: the GUI thread. Each part takes its answers on worker threads and posts them to
// the GUI thread itself; each login and logout starts a new session of every part, so
// late answers never fill a logged-out panel or the next login's lists.
#include <cstdint>
#include <string>

#include "controllers/CartController.h"
#include "controllers/ContactPanelContext.h"
#include "controllers/OnlineListController.h"
#include "controllers/OwnProfileController.h"
#include "controllers/PanelMembers.h"
#include "controllers/RecentChatsController.h"
#include "controllers/windows/IContactPanelView.h"

// The member's pages of the site that the panel's tool row opens.
enum class PanelSitePage { Home, Collection, Visitors, Tasks };

class ContactPanelController {
public:
    static constexpr std::uint64_t kRefreshPeriodMs = 30000;

    ContactPanelController(ContactPanelContext context, IContactPanelView& view);
    ContactPanelController(const ContactPanelController&) = delete;
    ContactPanelController& operator=(const ContactPanelController&) = delete;

    // Logged out (also at start), login ready, login lost.
    void ResetToLoggedOut();
    void OnLoginReady();
    void OnLoginLost();
    // Timer 101, every 5 s: the 30-second refresh and the mood commit.
    void OnRefreshTimer();

    // A double click on a row.
    void OpenChat(MemberList list, const std::string& jid);
    void OpenProfilePage(const std::string& jid);
    void OpenReportPage(const std::string& jid);
    void OpenOwnProfile();
    void OpenSitePage(PanelSitePage page);
    void OpenPage(const std::string& url);
    // The news feed's page, signed for the member.
    std::string NewsFeedAddress() const;

    bool LoggedIn() const { return loggedIn_; }
    PanelMembers& Members() { return members_; }
    OnlineListController& Online() { return online_; }
    RecentChatsController& Recent() { return recent_; }
    CartController& Cart() { return cart_; }
    OwnProfileController& Own() { return own_; }

private:
    void NewSession();

    const ContactPanelContext context_;
    bool loggedIn_ = false;
    std::uint64_t lastRefresh_ = 0;
    // The lists share the members, so they go after them.
    PanelMembers members_;
    OwnProfileController own_;
    RecentChatsController recent_;
    CartController cart_;
    OnlineListController online_;
};
