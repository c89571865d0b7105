/*
 * Drives the contact panel on the GUI thread. Login turns start a session, site requests go out
 * through per-session observer sinks, and their answers fill the online search, cart and
 * recent-chat rows, the shared ContactList and the member's own profile. NewSession raises
 * session_ and replaces the sinks, so posted work and retries captured earlier fail their session
 * check. A periodic timer resends presence, starts the counters poll, checks who is online and
 * commits a finished mood edit after a delay.
 */
#include "controllers/ContactPanelController.h"

#include <algorithm>

#include "common/Hosts.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ChatActivityFeed.h"
#include "controllers/ContactList.h"
#include "controllers/LoginFlow.h"
#include "controllers/windows/IMainWnd.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "web/CAvatarManage.h"
#include "web/CountersThread.h"
#include "web/SiteCounters.h"
#include "web/SiteLinks.h"

namespace {

std::string Ansi(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

// Capped counters show "5+" above 5: 7 gives "5+" and 5 gives "5"; uncapped, 7 gives "7".
std::string CounterText(int value, bool capped) {
    return capped && value > 5 ? std::string("5+") : std::to_string(value);
}

// Strips spaces, tabs and line breaks at both ends: "  hi \n" has first 2 and last 3, giving "hi".
// Empty or all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ContactPanelSite ContactPanelSite::Rest(std::shared_ptr<CBlockUsersManage> blockList) {
    ContactPanelSite site;
    site.chatList = RequestChatList;
    site.setChatList = RequestSetChatList;
    site.userInfo = RequestUserInfo;
    site.checkOnline = RequestCheckOnlineUser;
    site.myProfile = RequestMyProfile;
    site.search = RequestSearchResult;
    site.collection = RequestCollectionList;
    site.editProfile = RequestEditProfile;
    site.startCounters = [blockList](ObserverSinkPtr<ICountersObserver> sink) {
        StartCountersThread(blockList, std::move(sink));
    };
    return site;
}

// All four backoffs read the same tick clock; the chat activity feed reports to this panel from
// here until the destructor unhooks it.
ContactPanelController::ContactPanelController(ContactPanelContext context, IContactPanelView& view)
    : context_(std::move(context)),
      view_(view),
      chatListRetry_(context_.tick),
      profileRetry_(context_.tick),
      searchRetry_(context_.tick),
      collectionRetry_(context_.tick) {
    avatarSink_ = ObserverSink<IAvatarWnd>::Make(&results_);
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->SetPanel(this);
    }
}

// avatars must be set, as it is used without a null check; the feed and the avatar manager are
// detached before the avatar sink and every request sink are cancelled.
ContactPanelController::~ContactPanelController() {
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->SetPanel(nullptr);
    }
    context_.avatars->SetSink(nullptr);
    avatarSink_->Cancel();
    sinks_.Cancel();
}

ContactPanelController::RequestSinks::RequestSinks(ContactPanelResults* observer)
    : chatList(ObserverSink<IChatListObserver>::Make(observer)),
      userInfo(ObserverSink<IUserInfoObserver>::Make(observer)),
      presence(ObserverSink<IUserPresenceObserver>::Make(observer)),
      profile(ObserverSink<IMyProfileObserver>::Make(observer)),
      search(ObserverSink<ISearchUsersObserver>::Make(observer)),
      collection(ObserverSink<IGetCollectionListObserver>::Make(observer)),
      blog(ObserverSink<ISendBlogObserver>::Make(observer)),
      counters(ObserverSink<ICountersObserver>::Make(observer)) {}

void ContactPanelController::RequestSinks::Cancel() {
    chatList->Cancel();
    userInfo->Cancel();
    presence->Cancel();
    profile->Cancel();
    search->Cancel();
    collection->Cancel();
    blog->Cancel();
    counters->Cancel();
}

// The counter rises before the sinks change, so each posted task or retry that captured the old
// value skips its work. The old sinks are cancelled, then fresh ones carry this session's
// requests.
void ContactPanelController::NewSession() {
    ++session_;
    sinks_.Cancel();
    sinks_ = RequestSinks(&results_);
}

// ---- login and logout ----------------------------------------------------------------

void ContactPanelController::ResetToLoggedOut() {
    context_.loginFlow->Reset(avatarSink_);
    view_.ShowMoodText(Ansi(kMoodPlaceholder));
    loggedIn_ = false;
}

// The new session comes first so every request below goes out through fresh sinks. The stored last
// chats become recent rows, each registered with its jid as name and queued for user info.
void ContactPanelController::OnLoginReady() {
    NewSession();
    const std::string& memberId = context_.settings->memberId;
    ownJid_ = MakeJid(memberId);

    std::vector<LastChatRecord> stored;
    context_.store->LastChat().LoadAll(stored);
    for (const LastChatRecord& record : stored) {
        AddRecent(MakeJid(record.uid), false);
    }
    view_.ShowMoodText(std::string());
    // Counters are not started while a mood edit waits to be committed or the mood editor has
    // focus; OnRefreshTimer keeps the same rule.
    if (!moodPending_ && !view_.MoodEditorFocused()) {
        StartCounters();
    }
    profile_ = MyProfile{};
    RequestProfile();

    view_.ShowOwnAvatarFile(context_.settings->avatarFolder + memberId + ".jpg");
    context_.avatars->RequestAvatar(ownJid_);

    pendingOpenChat_ = context_.loginFlow->TakeOpenChatRequest();
    // Served on a later GUI turn, and only if no new session began by then.
    view_.RunOnGuiThread([this, session = session_.load()] {
        if (session == session_) {
            ServePendingOpenChat();
        }
    });
    loggedIn_ = true;
    // The refresh clock starts at login, so the timer's first refresh comes more than
    // kRefreshPeriodMs later.
    lastRefresh_ = context_.tick();

    RequestChatList();
    RequestCollection();
    moodSending_ = false;
    page_ = 1;
    view_.ShowSearchPage(page_);
    view_.EnablePaging(false);
    RunSearch();
}

void ContactPanelController::OnLoginLost() {
    // The rows and queued info requests are dropped, but the ContactList entries are not touched
    // here.
    NewSession();
    loggedIn_ = false;
    infoQueue_.clear();
    online_.clear();
    cart_.clear();
    recent_.clear();
    for (MemberList list : {MemberList::Online, MemberList::Recent, MemberList::Cart}) {
        view_.ClearRows(list);
    }
    view_.ShowProfileLine(std::string());
    view_.ShowMoodText(std::string());
    moodPending_ = false;
}

void ContactPanelController::ServePendingOpenChat() {
    if (!pendingOpenChat_) {
        return;
    }
    // Copied and reset before use, so a request is served once. It becomes a recent chat first,
    // then opens if openChat is set.
    const std::string memberId = *pendingOpenChat_;
    pendingOpenChat_.reset();
    OnChatActivity(MakeJid(memberId));
    if (context_.openChat) {
        context_.openChat(memberId);
    }
}

// Example: "Ann(男,30)" gives the nick "Ann", the sex 男 and the rest ",30)", so the line is
// "Ann(男,30)". "Ann(女)" has no comma and gives "Ann(女)". Any nickname without 男 gets 女.
void ContactPanelController::OnOwnProfile(const std::string& nickname) {
    const std::string open = "(";
    const std::string nick = nickname.substr(0, nickname.find(open));
    const std::string sex =
        nickname.find(Ansi("男")) != std::string::npos ? Ansi("男") : Ansi("女");
    const size_t comma = nickname.find(',');
    // Without a "," the line ends with the sex in its parentheses.
    const std::string rest = comma != std::string::npos ? nickname.substr(comma) : ")";
    const std::string line = nick + open + sex + rest;
    view_.ShowProfileLine(line);
    if (context_.mainWnd != nullptr) {
        context_.mainWnd->UpdateTrayTip(context_.settings->memberId, line);
    }
}

// ---- site requests and their observers -----------------------------------------------

void ContactPanelController::InSession(std::function<void()> work) {
    // Posted work runs only if no new session began and the panel is still logged in when the GUI
    // thread reaches it.
    view_.RunOnGuiThread([this, session = session_.load(), work = std::move(work)] {
        if (session == session_ && loggedIn_) {
            work();
        }
    });
}

void ContactPanelController::OnGuiThread(std::function<void()> work) {
    view_.RunOnGuiThread(std::move(work));
}

void ContactPanelController::RetryLater(RetryBackoff& backoff,
                                        void (ContactPanelController::*request)()) {
    // The delay comes from backoff.OnFailure(). The request reruns through its member pointer only
    // in the same logged-in session; a later success calls OnSuccess.
    view_.RunLater(backoff.OnFailure(), [this, session = session_.load(), request] {
        if (session == session_ && loggedIn_) {
            (this->*request)();
        }
    });
}

void ContactPanelController::RequestChatList() {
    context_.site.chatList(sinks_.chatList);
}

void ContactPanelController::RequestProfile() {
    context_.site.myProfile(sinks_.profile);
}

void ContactPanelController::RequestCollection() {
    context_.site.collection(sinks_.collection);
}

void ContactPanelController::StartCounters() {
    context_.site.startCounters(sinks_.counters);
}

void ContactPanelController::RunSearch() {
    // The saved condition is read on every run, so retries and page changes use the latest stored
    // filter together with the current page_.
    SearchCondition condition;
    context_.store->Search().Load(condition);
    UserSearchQuery query;
    query.page = page_;
    query.provinceId = condition.StateId;
    query.cityId = condition.CityId;
    query.ageMin = condition.MinAge;
    query.ageMax = condition.MaxAge;
    query.heightMin = condition.MinHeight;
    query.heightMax = condition.MaxHeight;
    query.onlineOnly = condition.Online;
    context_.site.search(query, sinks_.search);
}

void ContactPanelController::ShowSearchPage(int page) {
    page_ = page;
    view_.EnablePaging(false);
    // The first result of the new page, or its end when it has none, clears the old rows first;
    // paging stays off until the search succeeds.
    clearBeforeResults_ = true;
    RunSearch();
    view_.ShowSearchPage(page_);
}

void ContactPanelController::PreviousPage() {
    if (page_ > 1) {
        ShowSearchPage(page_ - 1);
    }
}

void ContactPanelController::RegisterAndDescribe(const std::string& jid) {
    context_.avatars->RequestAvatar(jid);
    // The jid is registered as its own name until user info replaces it; the id joins the next
    // batched info request.
    context_.contacts->RegisterContact(jid, jid);
    RequestInfo(UserPart(jid));
}

void ContactPanelController::RequestInfo(const std::string& uid) {
    // Only the first queued id posts a flush; ids queued before the GUI thread runs it join the
    // same batch.
    if (infoQueue_.empty()) {
        view_.RunOnGuiThread([this] { FlushInfoRequests(); });
    }
    infoQueue_.push_back(uid);
}

void ContactPanelController::FlushInfoRequests() {
    // Ids go out in groups of kInfoIdsPerRequest joined with ","; with a group size of 2 and the
    // ids a, b, c, the requests carry "a,b" and "c".
    for (size_t first = 0; first < infoQueue_.size(); first += kInfoIdsPerRequest) {
        std::string uids;
        for (size_t i = first; i < std::min(infoQueue_.size(), first + kInfoIdsPerRequest); ++i) {
            uids += (uids.empty() ? "" : ",") + infoQueue_[i];
        }
        context_.site.userInfo(uids, sinks_.userInfo);
    }
    infoQueue_.clear();
}

void ContactPanelController::AddMember(MemberList list, const std::string& uid,
                                       const std::string& label) {
    const std::string jid = MakeJid(uid);
    // Cart rows use cart_ and every other list uses online_. A jid already in its map adds no
    // second row, avatar request or info request.
    auto& rows = list == MemberList::Cart ? cart_ : online_;
    if (!rows.emplace(jid, label).second) {
        return;
    }
    view_.AddMemberRow(list, jid, label);
    RegisterAndDescribe(jid);
}

void ContactPanelController::AddRecent(const std::string& jid, bool first) {
    recent_.insert(jid);
    view_.AddRecentRow(jid, first);
    RegisterAndDescribe(jid);
}

void ContactPanelController::OnChatListItem(const SiteUser& user) {
    const std::string jid = MakeJid(user.uid);
    // A known chat only refreshes its row; a new one gets a row, an avatar request and a contact
    // entry named from the record.
    if (HasRecent(jid)) {
        view_.DescribeMember(user);
    } else {
        recent_.insert(jid);
        view_.AddRecentRow(user);
        context_.avatars->RequestAvatar(jid);
        context_.contacts->RegisterContact(jid, user.name);
    }
    // The record is the member's user info: a member known only by the jid so far
    // (its own user info failed) takes the name, and so does its open chat window.
    context_.contacts->UpdateFromUserInfo(user);
}

void ContactPanelController::OnChatListFinished(int code) {
    // Any nonzero code retries later through the backoff; zero resets it.
    if (code != 0) {
        RetryLater(chatListRetry_, &ContactPanelController::RequestChatList);
    } else {
        chatListRetry_.OnSuccess();
    }
}

void ContactPanelController::OnUserInfo(const SiteUser& user) {
    view_.DescribeMember(user);
    context_.contacts->UpdateFromUserInfo(user);
}

void ContactPanelController::OnPresenceCheckBegin() {
    // Everyone is marked unavailable first; OnUserOnline then marks each reported member, so
    // anyone not reported stays offline.
    context_.contacts->SetAllUnavailable();
    view_.ShowAllOffline();
}

void ContactPanelController::OnUserOnline(const std::string& uid) {
    const std::string jid = MakeJid(uid);
    context_.contacts->SetPresence(jid, 1);
    view_.ShowOnline(jid);
}

void ContactPanelController::OnMyProfile(const std::optional<MyProfile>& profile) {
    if (!profile) {
        RetryLater(profileRetry_, &ContactPanelController::RequestProfile);
        return;
    }
    profileRetry_.OnSuccess();
    profile_ = *profile;
    if (context_.ownProfileChanged) {
        context_.ownProfileChanged(profile_);
    }
}

void ContactPanelController::OnSearchUser(const std::string& uid) {
    if (clearBeforeResults_) {
        online_.clear();
        view_.ClearRows(MemberList::Online);
        clearBeforeResults_ = false;
    }
    AddMember(MemberList::Online, uid, Ansi("在线用户"));
}

void ContactPanelController::OnSearchFinished(int code) {
    if (code != 0) {
        RetryLater(searchRetry_, &ContactPanelController::RunSearch);
        return;
    }
    searchRetry_.OnSuccess();
    // An empty page leaves the earlier results cleared too.
    if (clearBeforeResults_) {
        online_.clear();
        view_.ClearRows(MemberList::Online);
        clearBeforeResults_ = false;
    }
    OnRosterEnd();
    view_.EnablePaging(true);
}

void ContactPanelController::OnCollectionItem(const std::string& uid) {
    AddMember(MemberList::Cart, uid, Ansi("我的购物车"));
}

void ContactPanelController::OnCollectionFinished(int code) {
    if (code != 0) {
        RetryLater(collectionRetry_, &ContactPanelController::RequestCollection);
        return;
    }
    collectionRetry_.OnSuccess();
    OnRosterEnd();
    view_.ShowCartCount(cart_.size());
}

void ContactPanelController::OnBlogSent() {
    moodSending_ = false;
}

void ContactPanelController::OnAvatarReady(const std::string& jid, int colourIndex) {
    // The own picture changes only in a logged-in session, and never to the default picture; every
    // jid's row is repainted anyway.
    if (jid == ownJid_ && loggedIn_ && colourIndex != CAvatarManage::kDefaultPicture) {
        view_.ShowOwnAvatar(colourIndex);
    }
    view_.RepaintMember(jid);
}

void ContactPanelController::OnRosterEnd() {
    // Runs after each finished search or collection. The stored aliases are loaded with this
    // controller as their receiver, then the avatar manager announces avatars.
    context_.store->Aliase().LoadAll(this);
    context_.avatars->AnnounceAvatars();
}

void ContactPanelController::ApplyAlias(const std::string& uid, const std::string& truename) {
    const std::string jid = MakeJid(uid);
    context_.contacts->SetRemark(jid, truename);
    view_.ShowRemark(jid, truename);
}

void ContactPanelController::ShowCounters() {
    // Unread mail and visitors are capped at "5+", tasks are not. The site's mood text replaces
    // the editor's only once more than kMoodDisplayHoldMs has passed since the last sent mood, and
    // only while the editor lacks focus.
    const SiteCounters counters = SiteCounters::Current();
    view_.ShowCounters(CounterText(counters.unreadMail, true), CounterText(counters.visitors, true),
                       CounterText(counters.tasks, false));
    if (context_.tick() - moodChanged_ > kMoodDisplayHoldMs && !view_.MoodEditorFocused()) {
        view_.ShowMoodText(counters.moodText.empty() ? Ansi(kMoodPlaceholder) : counters.moodText);
    }
}

// ---- timer, mood ---------------------------------------------------------------------

void ContactPanelController::OnRefreshTimer() {
    if (!loggedIn_) {
        return;
    }
    const std::uint64_t now = context_.tick();
    // Every timer call may commit a mood, but presence, counters and the online check run only
    // when more than kRefreshPeriodMs has passed since the last refresh; an empty member list
    // skips the online check.
    if (now - lastRefresh_ > kRefreshPeriodMs) {
        lastRefresh_ = now;
        if (context_.sendPresence) {
            context_.sendPresence();
        }
        if (!moodPending_ && !view_.MoodEditorFocused()) {
            StartCounters();
        }
        const std::string members = context_.contacts->MemberIdList();
        if (!members.empty()) {
            context_.site.checkOnline(members, sinks_.presence);
        }
    }
    // A finished mood edit waits more than kMoodDelayMs, then is committed once and the pending
    // flag cleared, even when CommitMood skips sending.
    if (moodPending_ && now - moodFinished_ > kMoodDelayMs) {
        CommitMood();
        moodPending_ = false;
    }
}

void ContactPanelController::OnMoodFinished() {
    moodPending_ = true;
    moodFinished_ = context_.tick();
}

void ContactPanelController::CommitMood() {
    const std::string text = Trimmed(view_.MoodEditorText());
    // Skipped for blank text, for the placeholder, while a send is out, or for text equal to the
    // site's current mood or the last sent one, so an unchanged mood is not resent.
    if (text.empty() || text == Ansi(kMoodPlaceholder) || moodSending_ ||
        text == SiteCounters::Current().moodText || text == lastSentMood_) {
        return;
    }
    moodSending_ = true;
    lastSentMood_ = text;
    context_.site.editProfile(text, sinks_.blog);
    moodChanged_ = context_.tick();
}

// ---- rows: chats, remarks, pages -----------------------------------------------------

void ContactPanelController::OpenChat(MemberList list, const std::string& jid) {
    if (!context_.focusChat || jid.empty()) {
        return;
    }
    // Chats from the recent list, or with a member already there, are always allowed; others are
    // allowed only when the own profile has a mobile or a verified email.
    const bool allowed = list == MemberList::Recent || HasRecent(jid) || profile_.hasMobile ||
                         profile_.emailVerified;
    context_.focusChat(jid, allowed);
}

void ContactPanelController::OnChatActivity(const std::string& jid) {
    // The system member, the IM host and an empty jid never become recent chats; a known chat only
    // has its row time touched.
    if (jid == MakeJid(SYSTEM_MEMBER_ID) || jid == IM_HOST || jid.empty()) {
        return;
    }
    if (HasRecent(jid)) {
        view_.TouchRecentRow(jid, context_.now());
        return;
    }
    // A new chat is added to the site's chat list and shown as the first recent row.
    context_.site.setChatList(UserPart(jid), kChatListAdd);
    AddRecent(jid, true);
}

void ContactPanelController::ChangeRemark(const std::string& jid, const std::string& rowText) {
    // Cancelling the dialog changes nothing; an empty remark deletes the stored alias instead of
    // saving it.
    const std::optional<std::string> remark = view_.AskRemark(rowText);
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

void ContactPanelController::RemoveRecent(const std::string& jid) {
    // Runs only after the user confirms. The site's chat list, the stored last chats, recent_ and
    // the row all lose the member, while its ContactList entry stays.
    if (!view_.ConfirmRemoveRecent(context_.contacts->NameOf(jid))) {
        return;
    }
    const std::string uid = UserPart(jid);
    context_.site.setChatList(uid, kChatListRemove);
    context_.store->LastChat().RemoveByUid(uid);
    recent_.erase(jid);
    view_.RemoveRecentRow(jid);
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

void ContactPanelController::OpenPage(const std::string& url) {
    // Nothing opens when openUrl is not set.
    if (context_.openUrl) {
        context_.openUrl(url);
    }
}
