#pragma once
// The members the contact panel's lists show, and what every list does with them: a
// member added to a list becomes a contact of the session, its picture is asked for, and
// its user info too, in one request for all members the lists add in the same turn of the
// GUI thread (one request for a whole list instead of one per member). The user info and
// the 30-second presence check describe the member in every list; so do remarks.
//
// Threads: the user-info and presence answers arrive on worker threads and are posted to
// the GUI thread, where everything else runs. NewSession (each login and logout) cancels
// the requests started before; answers already posted are dropped.
#include <cstddef>
#include <string>
#include <vector>

#include "controllers/ContactPanelContext.h"
#include "controllers/GuiPost.h"
#include "controllers/SessionSink.h"
#include "controllers/windows/IContactPanelView.h"
#include "store/IContactWnd.h"

class PanelMembers : public IContactWnd, public IUserInfoObserver, public IUserPresenceObserver {
public:
    static constexpr std::size_t kInfoIdsPerRequest = 100;

    PanelMembers(const ContactPanelContext& context, IContactPanelView& view);
    PanelMembers(const PanelMembers&) = delete;
    PanelMembers& operator=(const PanelMembers&) = delete;

    void NewSession();
    // A row of the member in the online list or the cart, under the group label.
    void AddRow(MemberList list, const std::string& jid, const std::string& label);
    void Register(const std::string& jid);
    // Who of the session's contacts is online.
    void CheckPresence();
    // A list has all its members: their remarks apply and the cached pictures show.
    void OnListComplete();
    void ChangeRemark(const std::string& jid, const std::string& rowText);

    // IContactWnd: a stored or new remark (GUI thread).
    void ApplyAlias(const std::string& uid, const std::string& truename) override;

    // The answers, on worker threads.
    void OnUserInfo(int code, const SiteUser* user) override;
    void OnPresenceCheckBegin() override;
    void OnUserOnline(const std::string& uid) override;
    void OnPresenceCheckFinished(int) override {}

private:
    void RequestInfo(const std::string& uid);
    void FlushInfoRequests();
    void Describe(const SiteUser& user);
    void ShowAllOffline();
    void ShowOnline(const std::string& uid);

    const ContactPanelContext& context_;
    IContactPanelView& view_;
    std::vector<std::string> infoQueue_;
    GuiPost<PanelMembers> answers_;
    SessionSink<IUserInfoObserver> infoSink_{this};
    SessionSink<IUserPresenceObserver> presenceSink_{this};
};
