#pragma once
// What the contact panel does, without its widgets: the site requests that fill the
// three lists and their retries, the batching of user info, paging of the online search,
// the 30-second refresh (presence, counters, who is online), the counters and the mood
// text, the own profile line, remarks, chat activity and opening chats.
//
// Threads: the answers of the site requests, the counters poll and the avatar cache
// arrive on worker threads at ContactPanelResults, which hands copies of them to the
// controller's handlers on the view's RunOnGuiThread; everything in the controller runs on
// the GUI thread. Each login and logout cancels the sinks of the requests started before
// it, so an answer that comes later reaches nobody, and bumps a session number, so work
// and retries already handed over are dropped when they come due: late answers never fill
// a logged-out panel or the next login's lists. The destructor cancels every sink.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controllers/ContactPanelResults.h"
#include "controllers/windows/IContactPanelView.h"
#include "store/IContactWnd.h"
#include "web/MyProfile.h"
#include "web/ObserverSink.h"
#include "web/RestCalls.h"
#include "web/RetryBackoff.h"

class AppSettings;
class CAvatarManage;
class ChatActivityFeed;
class CBlockUsersManage;
class ContactList;
class IMainWnd;
class LoginFlow;
class UserStore;

// The site requests the panel starts; the REST calls and the counters poll in the
// program, recorders in tests.
struct ContactPanelSite {
    std::function<void(ObserverSinkPtr<IChatListObserver>)> chatList;
    std::function<void(const std::string& uid, int act)> setChatList;
    std::function<void(const std::string& uids, ObserverSinkPtr<IUserInfoObserver>)> userInfo;
    std::function<void(const std::string& uids, ObserverSinkPtr<IUserPresenceObserver>)>
        checkOnline;
    std::function<void(ObserverSinkPtr<IMyProfileObserver>)> myProfile;
    std::function<void(const UserSearchQuery&, ObserverSinkPtr<ISearchUsersObserver>)> search;
    std::function<void(ObserverSinkPtr<IGetCollectionListObserver>)> collection;
    std::function<void(const std::string& text, ObserverSinkPtr<ISendBlogObserver>)> editProfile;
    std::function<void(ObserverSinkPtr<ICountersObserver>)> startCounters;

    // The site's REST calls and the counters poll thread, which rebuilds blockList.
    static ContactPanelSite Rest(std::shared_ptr<CBlockUsersManage> blockList);
};

struct ContactPanelContext {
    const AppSettings* settings = nullptr;
    UserStore* store = nullptr;
    ContactList* contacts = nullptr;
    CAvatarManage* avatars = nullptr;
    LoginFlow* loginFlow = nullptr;
    IMainWnd* mainWnd = nullptr;
    ContactPanelSite site;
    // Milliseconds of a monotonic clock; seconds since 1970.
    std::function<std::uint64_t()> tick;
    std::function<std::int64_t()> now;
    // Opens a page in the system's browser.
    std::function<void(const std::string& url)> openUrl;
    // The presence "chat" with an empty status on the session.
    std::function<void()> sendPresence;
    // The message pipeline's posts.
    std::function<bool(const std::string& jid, bool allowed)> focusChat;
    std::function<void(const std::string& memberId)> openChat;
    // The member's own profile was read (GUI thread): the chat windows' name and sex.
    std::function<void(const MyProfile&)> ownProfileChanged;
    // Where the session's chat activity comes from; the controller takes it while it lives.
    ChatActivityFeed* chatActivity = nullptr;
};

class ContactPanelController : public IContactWnd {
public:
    static constexpr std::uint64_t kRefreshPeriodMs = 30000;
    static constexpr std::uint64_t kMoodDelayMs = 2000;
    static constexpr std::uint64_t kMoodDisplayHoldMs = 30000;
    static constexpr std::size_t kInfoIdsPerRequest = 100;
    // What the mood display shows without a mood text (UTF-8); never sent.
    static constexpr const char* kMoodPlaceholder = "编辑我的心情";

    ContactPanelController(ContactPanelContext context, IContactPanelView& view);
    ~ContactPanelController();
    ContactPanelController(const ContactPanelController&) = delete;
    ContactPanelController& operator=(const ContactPanelController&) = delete;

    // Logged out (also at start), login ready, login lost.
    void ResetToLoggedOut();
    void OnLoginReady();
    void OnLoginLost();
    // Timer 101, every 5 s: the 30-second refresh and the mood commit.
    void OnRefreshTimer();

    // The session's nickname text: the profile line and the tray tip.
    void OnOwnProfile(const std::string& nickname);
    // A chat with the peer happened.
    void OnChatActivity(const std::string& peerJid);
    // A double click on a row.
    void OpenChat(MemberList list, const std::string& jid);
    // The paging row: a page number (1 and up), the same page again, the first page.
    void ShowSearchPage(int page);
    void NextPage() { ShowSearchPage(page_ + 1); }
    void PreviousPage();
    // The member ended editing the mood text.
    void OnMoodFinished();
    // Context-menu commands on a row.
    void ChangeRemark(const std::string& jid, const std::string& rowText);
    void RemoveRecent(const std::string& jid);
    void OpenProfilePage(const std::string& jid);
    void OpenReportPage(const std::string& jid);
    void OpenOwnProfile();
    void OpenPage(const std::string& url);

    int Page() const { return page_; }
    bool LoggedIn() const { return loggedIn_; }
    const MyProfile& Profile() const { return profile_; }
    bool HasRecent(const std::string& jid) const { return recent_.count(jid) > 0; }

    // IContactWnd: a stored or new remark (GUI thread).
    void ApplyAlias(const std::string& uid, const std::string& truename) override;

private:
    // Takes the answers on the worker threads and calls the handlers below.
    friend class ContactPanelResults;

    // Runs work on the GUI thread unless a later login or logout has begun by then.
    void InSession(std::function<void()> work);
    void OnGuiThread(std::function<void()> work);

    // The answers, on the GUI thread.
    void OnChatListItem(const SiteUser& user);
    void OnChatListFinished(int code);
    void OnUserInfo(const SiteUser& user);
    void OnPresenceCheckBegin();
    void OnUserOnline(const std::string& uid);
    // Empty when the request failed.
    void OnMyProfile(const std::optional<MyProfile>& profile);
    void OnSearchUser(const std::string& uid);
    void OnSearchFinished(int code);
    void OnCollectionItem(const std::string& uid);
    void OnCollectionFinished(int code);
    void OnBlogSent();
    void OnAvatarReady(const std::string& jid, int colourIndex);

    void RetryLater(RetryBackoff& backoff, void (ContactPanelController::*request)());
    void RequestChatList();
    void RequestProfile();
    void RequestCollection();
    void RunSearch();
    void OnRosterEnd();
    void StartCounters();

    void AddMember(MemberList list, const std::string& uid, const std::string& label);
    void AddRecent(const std::string& jid, bool first);
    void RegisterAndDescribe(const std::string& jid);
    // Asks for the member's user info together with the others asked for in the same
    // turn of the GUI thread (one request for a whole list instead of one per member).
    void RequestInfo(const std::string& uid);
    void FlushInfoRequests();
    void CommitMood();
    void ShowCounters();
    void ServePendingOpenChat();

    ContactPanelContext context_;
    IContactPanelView& view_;

    bool loggedIn_ = false;
    int page_ = 1;
    bool clearBeforeResults_ = false;
    std::uint64_t lastRefresh_ = 0;
    bool moodPending_ = false;
    std::uint64_t moodFinished_ = 0;
    bool moodSending_ = false;
    std::uint64_t moodChanged_ = 0;
    std::string lastSentMood_;
    std::optional<std::string> pendingOpenChat_;
    std::vector<std::string> infoQueue_;
    std::string ownJid_;
    MyProfile profile_;
    // What the lists hold: (jid, group label) of the online list and the cart, the jids
    // of the recent chats.
    std::set<std::pair<std::string, std::string>> online_;
    std::set<std::pair<std::string, std::string>> cart_;
    std::set<std::string> recent_;
    // Bumped at every login and logout; queued work of an older one is dropped.
    std::atomic<std::uint64_t> session_{0};

    RetryBackoff chatListRetry_;
    RetryBackoff profileRetry_;
    RetryBackoff searchRetry_;
    RetryBackoff collectionRetry_;

    // The sinks of one login's requests.
    struct RequestSinks {
        explicit RequestSinks(ContactPanelResults* observer);
        void Cancel();

        ObserverSinkPtr<IChatListObserver> chatList;
        ObserverSinkPtr<IUserInfoObserver> userInfo;
        ObserverSinkPtr<IUserPresenceObserver> presence;
        ObserverSinkPtr<IMyProfileObserver> profile;
        ObserverSinkPtr<ISearchUsersObserver> search;
        ObserverSinkPtr<IGetCollectionListObserver> collection;
        ObserverSinkPtr<ISendBlogObserver> blog;
        ObserverSinkPtr<ICountersObserver> counters;
    };
    // A new session: earlier requests reach nobody, queued work of them is dropped.
    void NewSession();

    // Outlives the sinks that lead to it: they are cancelled before it goes.
    ContactPanelResults results_{*this};
    ObserverSinkPtr<IAvatarWnd> avatarSink_;
    RequestSinks sinks_{&results_};
};
