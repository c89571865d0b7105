/*
 * Gives every list row its side effects. AddRow shows the row, and Register asks for the picture,
 * adds the contact and queues the user id for info. RequestInfo batches the ids: the first id
 * queued posts one FlushInfoRequests to the GUI thread, later ids in the same turn join the queue,
 * and the flush sends them in requests of kInfoIdsPerRequest. Info and presence answers are posted
 * back through answers_ and update both the contact list and the view. Remarks go to the store and
 * to both of these too.
 */
#include "controllers/PanelMembers.h"

#include <algorithm>

#include "common/Jid.h"
#include "controllers/ContactList.h"
#include "store/UserStore.h"
#include "web/CAvatarManage.h"

PanelMembers::PanelMembers(const ContactPanelContext& context, IContactPanelView& view)
    : context_(context), view_(view), answers_(*this, context.runOnGuiThread) {}

void PanelMembers::NewSession() {
    infoSink_.Renew();
    presenceSink_.Renew();
    answers_.Renew();
    infoQueue_.clear();
}

void PanelMembers::AddRow(MemberList list, const std::string& jid, const std::string& label) {
    view_.AddMemberRow(list, jid, label);
    Register(jid);
}

void PanelMembers::Register(const std::string& jid) {
    context_.avatars->RequestAvatar(jid);
    context_.contacts->RegisterContact(jid, jid);
    RequestInfo(UserPart(jid));
}

void PanelMembers::RequestInfo(const std::string& uid) {
    // Only the first id of a batch posts the flush, which is bound through answers_ like the
    // answers. NewSession also empties the queue.
    if (infoQueue_.empty()) {
        context_.runOnGuiThread(answers_.Bind([this] { FlushInfoRequests(); }));
    }
    infoQueue_.push_back(uid);
}

void PanelMembers::FlushInfoRequests() {
    // Example: 250 queued ids give three requests, with 100, 100 and 50 comma-joined ids.
    for (size_t first = 0; first < infoQueue_.size(); first += kInfoIdsPerRequest) {
        std::string uids;
        for (size_t i = first; i < std::min(infoQueue_.size(), first + kInfoIdsPerRequest); ++i) {
            uids += (uids.empty() ? "" : ",") + infoQueue_[i];
        }
        context_.site.userInfo(uids, infoSink_.Get());
    }
    infoQueue_.clear();
}

void PanelMembers::CheckPresence() {
    const std::string members = context_.contacts->MemberIdList();
    // No request is made when the session has no contacts.
    if (!members.empty()) {
        context_.site.checkOnline(members, presenceSink_.Get());
    }
}

void PanelMembers::OnListComplete() {
    // The store hands each stored remark back through ApplyAlias on this object.
    context_.store->Aliase().LoadAll(this);
    context_.avatars->AnnounceAvatars();
}

void PanelMembers::ChangeRemark(const std::string& jid, const std::string& rowText) {
    const std::optional<std::string> remark = view_.AskRemark(rowText);
    // No value means the dialog was cancelled, and nothing changes. An empty value removes the
    // stored remark.
    if (!remark) {
        return;
    }
    const std::string uid = UserPart(jid);
    if (!remark->empty()) {
        context_.store->Aliase().Save(uid, *remark);
    } else {
        context_.store->Aliase().RemoveByUid(uid);
    }
    // An empty remark clears the rows' remark, so they show the member's name again and
    // follow later user info.
    ApplyAlias(uid, *remark);
}

void PanelMembers::ApplyAlias(const std::string& uid, const std::string& truename) {
    const std::string jid = MakeJid(uid);
    context_.contacts->SetRemark(jid, truename);
    view_.ShowRemark(jid, truename);
}

void PanelMembers::OnUserInfo(int code, const SiteUser* user) {
    if (code != 0 || user == nullptr) {
        return;  // the rows keep their jid text
    }
    answers_.Post(&PanelMembers::Describe, *user);
}

void PanelMembers::OnPresenceCheckBegin() {
    answers_.Post(&PanelMembers::ShowAllOffline);
}

void PanelMembers::OnUserOnline(const std::string& uid) {
    answers_.Post(&PanelMembers::ShowOnline, uid);
}

void PanelMembers::Describe(const SiteUser& user) {
    view_.DescribeMember(user);
    context_.contacts->UpdateFromUserInfo(user);
}

// At the start of a check every contact is set offline, and then each ShowOnline marks one member
// online again.
void PanelMembers::ShowAllOffline() {
    context_.contacts->SetAllUnavailable();
    view_.ShowAllOffline();
}

void PanelMembers::ShowOnline(const std::string& uid) {
    const std::string jid = MakeJid(uid);
    context_.contacts->SetPresence(jid, 1);
    view_.ShowOnline(jid);
}
