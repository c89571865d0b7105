#include "controllers/ContactPanelController.h"

#include "common/Jid.h"
#include "settings/AppSettings.h"
#include "web/SiteLinks.h"

ContactPanelController::ContactPanelController(ContactPanelContext context, IContactPanelView& view)
    : context_(std::move(context)),
      members_(context_, view),
      own_(context_, view),
      recent_(context_, view, members_),
      cart_(context_, view, members_),
      online_(context_, view, members_) {}

// A new session of every part: earlier requests reach nobody, their answers already posted
// and their retries are dropped.
void ContactPanelController::NewSession() {
    members_.NewSession();
    own_.NewSession();
    recent_.NewSession();
    cart_.NewSession();
    online_.NewSession();
}

void ContactPanelController::ResetToLoggedOut() {
    NewSession();
    own_.ResetToLoggedOut();
    loggedIn_ = false;
}

void ContactPanelController::OnLoginReady() {
    NewSession();
    recent_.OnLoginReady();
    own_.OnLoginReady();
    loggedIn_ = true;
    lastRefresh_ = context_.tick();
    cart_.OnLoginReady();
    online_.OnLoginReady();
}

void ContactPanelController::OnLoginLost() {
    NewSession();
    loggedIn_ = false;
    online_.OnLoginLost();
    recent_.OnLoginLost();
    cart_.OnLoginLost();
    own_.OnLoginLost();
}

void ContactPanelController::OnRefreshTimer() {
    if (!loggedIn_) {
        return;
    }
    const std::uint64_t now = context_.tick();
    if (now - lastRefresh_ > kRefreshPeriodMs) {
        lastRefresh_ = now;
        if (context_.sendPresence) {
            context_.sendPresence();
        }
        own_.PollCounters();
        members_.CheckPresence();
    }
    own_.CommitMoodWhenDue();
}

void ContactPanelController::OpenChat(MemberList list, const std::string& jid) {
    if (!context_.focusChat || jid.empty()) {
        return;
    }
    const MyProfile& profile = own_.Profile();
    const bool allowed = list == MemberList::Recent || recent_.Has(jid) || profile.hasMobile ||
                         profile.emailVerified;
    context_.focusChat(jid, allowed);
}

void ContactPanelController::OpenProfilePage(const std::string& jid) {
    OpenPage(ProfilePageUrl(UserPart(jid)));
}

void ContactPanelController::OpenReportPage(const std::string& jid) {
    OpenPage(ReportPageUrl(UserPart(jid)));
}

void ContactPanelController::OpenOwnProfile() {
    OpenPage(ProfilePageUrl(context_.settings->memberId));
}

void ContactPanelController::OpenSitePage(PanelSitePage page) {
    switch (page) {
        case PanelSitePage::Home:
            return OpenPage(HomePageUrl());
        case PanelSitePage::Collection:
            return OpenPage(CollectionPageUrl());
        case PanelSitePage::Visitors:
            return OpenPage(VisitorsPageUrl());
        case PanelSitePage::Tasks:
            return OpenPage(TasksPageUrl());
    }
}

std::string ContactPanelController::NewsFeedAddress() const {
    return NewsFeedUrl();
}

void ContactPanelController::OpenPage(const std::string& url) {
    if (context_.openUrl) {
        context_.openUrl(url);
    }
}
