/*
 * Gives a test a whole contact panel to drive and inspect without a GUI or network.
 * RecordingPanelView writes each view call into public fields and keeps the GUI queue and the
 * retry timers, RecordedSite turns every site request into a stored sink, and ContactPanelHarness
 * owns the shared parts and builds the LoginFlow and then the controller over them. A test calls
 * LogIn, takes a sink from `site`, feeds it results, then calls Pump or FireTimers before checking
 * the view's fields.
 */
#pragma once
// The contact panel's controllers over a recording view, recorded site requests, real
// shared parts (contact list, avatar cache without downloads, block list, queue) and a real
// message store in a temporary folder. The test thread plays the GUI thread: Pump() runs
// what was posted to it, FireTimers() the retries that came due; site results are given to
// the controllers through the very sinks their requests were started with.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Jid.h"
#include "controllers/ChatActivityFeed.h"
#include "controllers/ContactList.h"
#include "controllers/ContactPanelController.h"
#include "controllers/LoginFlow.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IContactPanelView.h"
#include "controllers/windows/IMainWnd.h"
#include "im/ErrorText.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"

class RecordingPanelView : public IContactPanelView {
public:
    // The GUI thread's queue.
    void Post(std::function<void()> work) { queued.push_back(std::move(work)); }
    // Nothing runs here: the pause and the work wait in `timers` until FireTimers.
    void RunLater(std::uint32_t ms, std::function<void()> work) override {
        timers.emplace_back(ms, std::move(work));
    }

    void AddMemberRow(MemberList list, const std::string& jid, const std::string&) override {
        rows[list].push_back(jid);
    }
    // Any existing row for the jid is erased before inserting, so each jid appears at most once;
    // with Recent [a, b], AddRecentRow(b, true) gives [b, a].
    void AddRecentRow(const std::string& jid, bool first) override {
        auto& recent = rows[MemberList::Recent];
        std::erase(recent, jid);
        recent.insert(first ? recent.begin() : recent.end(), jid);
    }
    // This overload always appends at the end, under the jid built from the user's uid.
    void AddRecentRow(const SiteUser& user) override { AddRecentRow(MakeJid(user.uid), false); }
    // The timestamp is ignored; touching only moves the row to the front.
    void TouchRecentRow(const std::string& jid, std::int64_t) override { AddRecentRow(jid, true); }
    void RemoveRecentRow(const std::string& jid) override {
        std::erase(rows[MemberList::Recent], jid);
    }
    void ClearRows(MemberList list) override { rows[list].clear(); }
    void DescribeMember(const SiteUser& user) override { described.push_back(user.uid); }
    void ShowOnline(const std::string& jid) override { online.push_back(jid); }
    // `offlineCount` lets a test see how many times everyone was shown offline, since `online`
    // alone cannot show a repeat.
    void ShowAllOffline() override {
        online.clear();
        ++offlineCount;
    }
    void ShowRemark(const std::string& jid, const std::string& remark) override {
        remarks[jid] = remark;
    }
    void RepaintMember(const std::string& jid) override { repainted.push_back(jid); }
    void ShowSearchPage(int page) override { searchPage = page; }
    void EnablePaging(bool enable) override { pagingEnabled = enable; }
    void ShowCartCount(std::size_t count) override { cartCount = count; }
    void ShowCounters(const std::string& mail, const std::string& visitors,
                      const std::string& tasks) override {
        counters = {mail, visitors, tasks};
    }
    std::string MoodEditorText() const override { return moodEditor; }
    bool MoodEditorFocused() const override { return moodFocused; }
    // The editor text is overwritten too, so a later MoodEditorText returns what was shown.
    void ShowMoodText(const std::string& text) override { moodShown = moodEditor = text; }
    void ShowProfileLine(const std::string& line) override { profileLine = line; }
    void ShowOwnAvatarFile(const std::string& file) override { ownAvatarFile = file; }
    void ShowOwnAvatar(int colourIndex) override { ownAvatar = colourIndex; }
    // Records the text the controller offered and returns the canned `remarkAnswer`, which is
    // empty unless a test sets it.
    std::optional<std::string> AskRemark(const std::string& currentText) override {
        askedRemarkFor = currentText;
        return remarkAnswer;
    }
    // `confirmAnswer` starts true, so removals are accepted unless a test says otherwise.
    bool ConfirmRemoveRecent(const std::string& name) override {
        confirmedName = name;
        return confirmAnswer;
    }

    // Runs the queued work, including what it queues in turn.
    void Pump() {
        // The emptiness check is repeated after each item, so work posted by queued work also runs
        // in this same Pump.
        while (!queued.empty()) {
            // The item is moved out and popped before it runs, so work that posts more never
            // touches the entry being executed.
            auto work = std::move(queued.front());
            queued.pop_front();
            work();
        }
    }
    // Runs every retry that was scheduled; their pauses in order.
    std::vector<std::uint32_t> FireTimers() {
        std::vector<std::uint32_t> pauses;
        // The list is moved into a local and emptied, so retries that the fired work schedules
        // wait for the next FireTimers; the pauses come back in scheduling order, not sorted by
        // length.
        auto due = std::move(timers);
        timers.clear();
        for (auto& [ms, work] : due) {
            pauses.push_back(ms);
            work();
        }
        return pauses;
    }

    std::deque<std::function<void()>> queued;
    std::vector<std::pair<std::uint32_t, std::function<void()>>> timers;
    std::map<MemberList, std::vector<std::string>> rows;
    std::vector<std::string> described;
    std::vector<std::string> online;
    int offlineCount = 0;
    std::map<std::string, std::string> remarks;
    std::vector<std::string> repainted;
    int searchPage = 0;
    bool pagingEnabled = true;
    std::size_t cartCount = 0;
    std::vector<std::string> counters;
    std::string moodEditor;
    std::string moodShown;
    bool moodFocused = false;
    std::string profileLine;
    std::string ownAvatarFile;
    int ownAvatar = -1;
    std::optional<std::string> remarkAnswer;
    std::string askedRemarkFor;
    bool confirmAnswer = true;
    std::string confirmedName;
};

// Every request the controller started, with the sink its results go to.
struct RecordedSite {
    template <class Observer>
    using Sinks = std::vector<ObserverSinkPtr<Observer>>;

    // Each starter captures `this`, so the RecordedSite must outlive whatever holds the returned
    // site; in the harness it is declared before the controller.
    ContactPanelSite Starters() {
        ContactPanelSite site;
        site.chatList = [this](auto sink) { chatLists.push_back(sink); };
        // Chat list changes carry no sink; only the uid and the act number are kept.
        site.setChatList = [this](const std::string& uid, int act) {
            chatListChanges.emplace_back(uid, act);
        };
        site.userInfo = [this](const std::string& uids, auto sink) {
            userInfo.emplace_back(uids, sink);
        };
        site.checkOnline = [this](const std::string& uids, auto sink) {
            presenceChecks.emplace_back(uids, sink);
        };
        site.myProfile = [this](auto sink) { profiles.push_back(sink); };
        site.search = [this](const UserSearchQuery& query, auto sink) {
            searches.emplace_back(query, sink);
        };
        site.collection = [this](auto sink) { collections.push_back(sink); };
        site.editProfile = [this](const std::string& text, auto sink) {
            moods.emplace_back(text, sink);
        };
        site.startCounters = [this](auto sink) { counterPolls.push_back(sink); };
        return site;
    }

    Sinks<IChatListObserver> chatLists;
    std::vector<std::pair<std::string, int>> chatListChanges;
    std::vector<std::pair<std::string, ObserverSinkPtr<IUserInfoObserver>>> userInfo;
    std::vector<std::pair<std::string, ObserverSinkPtr<IUserPresenceObserver>>> presenceChecks;
    Sinks<IMyProfileObserver> profiles;
    std::vector<std::pair<UserSearchQuery, ObserverSinkPtr<ISearchUsersObserver>>> searches;
    Sinks<IGetCollectionListObserver> collections;
    std::vector<std::pair<std::string, ObserverSinkPtr<ISendBlogObserver>>> moods;
    Sinks<ICountersObserver> counterPolls;
};

// The tray tip is stored as "userId profileText", joined by a single space; unread counting is
// ignored.
class SilentMainWnd : public IMainWnd {
public:
    void UpdateTrayTip(std::string userId, std::string profileText) override {
        tip = userId + " " + profileText;
    }
    void AddUnread() override {}
    void RemoveUnread() override {}
    std::string tip;
};

// The shared parts of one client and a controller over them, logged out.
class ContactPanelHarness {
public:
    static constexpr const char* kMemberId = "10001";

    // Order matters here: the store opens for the member id, and the flow must exist before
    // Context() reads `flow.get()` for the controller.
    ContactPanelHarness() {
        settings.memberId = kMemberId;
        settings.avatarFolder = folder.Path() + "Avatar/";
        store.Open(kMemberId);

        LoginFlowContext flowContext;
        flowContext.contacts = &contacts;
        flowContext.queue = &queue;
        flowContext.avatars = &avatars;
        flowContext.blockList = &blockList;
        flowContext.pendingOpenChat = &pendingOpenChat;
        // Pipeline starts and stops are only logged, so a test can check their order in
        // `pipelineLog`.
        flowContext.startPipeline = [this] { pipelineLog.push_back("start"); };
        flowContext.stopPipeline = [this] { pipelineLog.push_back("stop"); };
        flow = std::make_unique<LoginFlow>(flowContext);
        controller = std::make_unique<ContactPanelController>(Context(), view);
        // Every test starts from the logged-out panel, whatever the constructor showed.
        controller->ResetToLoggedOut();
    }
    // The controller goes first because it holds pointers to the view and the parts; the avatar
    // cache is stopped before its members are destroyed.
    ~ContactPanelHarness() {
        controller.reset();
        avatars.StopAvatarCache();
    }

    // What the controllers are given: the parts below, the recorders and the view's queue.
    ContactPanelContext Context() {
        // Each call builds fresh starters, but they record into the same `site`, so requests from
        // several controllers end up in one place.
        ContactPanelContext context;
        context.settings = &settings;
        context.store = &store;
        context.contacts = &contacts;
        context.avatars = &avatars;
        context.loginFlow = flow.get();
        context.mainWnd = &mainWnd;
        context.site = site.Starters();
        // Work handed to the GUI thread only waits in the view's queue; it runs at the next Pump.
        context.runOnGuiThread = [this](std::function<void()> work) { view.Post(std::move(work)); };
        // Both clocks are read when called, so Advance and direct changes to `now` take effect at
        // once.
        context.tick = [this] { return tick; };
        context.now = [this] { return now; };
        context.openUrl = [this](const std::string& url) { opened.push_back(url); };
        context.sendPresence = [this] { ++presences; };
        // Every focus request is recorded and reported as successful.
        context.focusChat = [this](const std::string& jid, bool allowed) {
            focused.emplace_back(jid, allowed);
            return true;
        };
        context.openChat = [this](const std::string& memberId) { openedChats.push_back(memberId); };
        context.chatActivity = &chatActivity;
        return context;
    }

    // The session's result as the main window passes it on; then the requests it
    // started have been handed over.
    void LogIn() {
        // After the flow takes the result and the controller is told, Pump runs the posted work,
        // so the requests it started are in `site` when LogIn returns.
        flow->TakeResult(true, kConnLoggedIn);
        controller->OnLoginReady();
        view.Pump();
    }
    // Unlike LogIn this does not pump, so work posted by the loss stays queued until the test
    // calls Pump.
    void LoseLogin() {
        flow->TakeResult(false, kConnUserDisconnected);
        controller->OnLoginLost();
    }
    // From the initial tick, Advance(60000) moves the clock to 1'060'000 before the refresh timer
    // handler runs.
    void Advance(std::uint64_t ms) {
        tick += ms;
        controller->OnRefreshTimer();
    }

    TempFolder folder;
    AppSettings settings;
    // `folder` is declared above, so it is built before the store takes its path.
    UserStore store{folder.Path()};
    ContactList contacts;
    UnreadQueue queue;
    // The lookup passed in returns an empty optional for every name, so no avatar is ever fetched.
    CAvatarManage avatars{CAvatarManage::Options{
        std::chrono::hours(1), [](const std::string&) { return std::optional<std::string>(); }}};
    CBlockUsersManage blockList;
    PendingOpenChat pendingOpenChat;
    ChatActivityFeed chatActivity;
    std::vector<std::string> pipelineLog;
    std::unique_ptr<LoginFlow> flow;
    SilentMainWnd mainWnd;
    RecordedSite site;
    RecordingPanelView view;
    // The tick starts well above zero, so elapsed-time checks against a zero "never" value are not
    // hit by accident.
    std::uint64_t tick = 1'000'000;
    std::int64_t now = 1'700'000'000;
    std::vector<std::string> opened;
    int presences = 0;
    std::vector<std::pair<std::string, bool>> focused;
    std::vector<std::string> openedChats;
    // Declared last, the controller is also destroyed before every part it points to.
    std::unique_ptr<ContactPanelController> controller;
};
