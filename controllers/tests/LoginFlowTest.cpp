// The login flow over the real shared parts: what each result of the session means for
// the windows, how the session's reports reach the GUI thread, what a login starts and
// keeps for the panel, what a logout leaves behind for the next member, and the exit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "controllers/tests/ContactPanelHarness.h"
#include "controllers/tests/FakeLoginSession.h"
#include "controllers/windows/ILoginView.h"
#include "web/SiteCounters.h"

namespace {

class RecordingAvatarWnd : public IAvatarWnd {
public:
    void OnAvatarReady(const std::string& jid, int) override { announced.push_back(jid); }
    std::vector<std::string> announced;
};

class RecordingLoginView : public ILoginView {
public:
    void ShowLoginResult(LoginChange change, const LoginOutcome& outcome) override {
        results.emplace_back(change, outcome);
        log.push_back("result");
    }
    void ShowLoginStatus(const std::string& text) override { log.push_back("status " + text); }
    void ShowOwnProfile(const std::string& nickname) override { log.push_back("nick " + nickname); }

    std::vector<std::pair<LoginChange, LoginOutcome>> results;
    std::vector<std::string> log;
};

SyncGuiCalls::Poster RunAtOnce() {
    return [](std::function<void()> call) { call(); };
}

// The test's thread as the GUI thread: posted calls wait here until the test runs them.
class GuiQueue {
public:
    SyncGuiCalls::Poster Poster() {
        return [this](std::function<void()> call) {
            {
                std::lock_guard lock(mutex_);
                calls_.push_back(std::move(call));
            }
            changed_.notify_all();
        };
    }
    void WaitForOne() {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(
            changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !calls_.empty(); }));
    }
    void RunOne() {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            ASSERT_FALSE(calls_.empty());
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> calls_;
};

// Each result of the session as the flow decides it: the change of panels, whether the
// pipeline starts or stops, and what the login panel shows and does next.
TEST(LoginFlowTest, EachResultOfTheSessionIsDecidedAndShown) {
    struct Step {
        bool succeeded;
        int code;
        LoginChange change;
        const char* pipeline;  // what the pipeline was told, if anything
        std::optional<std::string> status;
        bool reconnects;
        bool accountHint;
        int runMark;
    };
    const std::optional<std::string> kept;
    const std::vector<Step> steps = {
        {false, kConnRefused, LoginChange::Failed, "", ErrorText(kConnRefused), true, false, 1},
        {false, kConnAuthenticationFailed, LoginChange::Failed, "", kept, true, true, 0},
        {false, 3, LoginChange::Failed, "", kept, true, false, 0},
        {true, kConnLoggedIn, LoginChange::LoggedIn, "start", "", true, false, 0},
        {true, kConnLoggedIn, LoginChange::Reconnected, "start", "", true, false, 0},
        {false, kConnReplaced, LoginChange::Lost, "stop", ErrorText(kConnReplaced), false, false,
         0},
        {false, kConnUserDisconnected, LoginChange::Failed, "", kept, true, false, 0},
    };
    ContactPanelHarness h;
    RecordingLoginView view;
    h.flow->AttachView(&view, RunAtOnce());
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        h.pipelineLog.clear();
        view.results.clear();
        EXPECT_EQ(h.flow->TakeResult(step.succeeded, step.code), step.change) << i;
        EXPECT_EQ(h.flow->LoggedIn(), step.succeeded) << i;
        const std::string told = h.pipelineLog.empty() ? "" : h.pipelineLog.front();
        EXPECT_EQ(told, step.pipeline) << i;
        ASSERT_EQ(view.results.size(), 1u) << i;
        const auto& [change, outcome] = view.results.front();
        EXPECT_EQ(change, step.change) << i;
        EXPECT_EQ(outcome.succeeded, step.succeeded) << i;
        EXPECT_EQ(outcome.statusText, step.status) << i;
        EXPECT_EQ(outcome.reconnects, step.reconnects) << i;
        EXPECT_EQ(outcome.accountHint, step.accountHint) << i;
        EXPECT_EQ(outcome.runMark, step.runMark) << i;
    }
}

// The session reports on its login thread and goes on only once the GUI thread has shown
// the report; the reports keep their order.
TEST(LoginFlowTest, ReportsOfTheLoginThreadRunOnTheGuiThreadWhileTheSessionWaits) {
    ContactPanelHarness h;
    RecordingLoginView view;
    GuiQueue gui;
    h.flow->AttachView(&view, gui.Poster());
    std::atomic<int> reported{0};
    std::thread login([&] {
        h.flow->ShowLoginStatus("connecting");
        reported = 1;
        h.flow->OnLoginResult(true, kConnLoggedIn);
        reported = 2;
        h.flow->OnOwnProfile("Lin");
        reported = 3;
    });
    for (int step = 0; step < 3; ++step) {
        gui.WaitForOne();
        EXPECT_EQ(reported.load(), step);  // still waiting for this one
        gui.RunOne();
    }
    login.join();
    EXPECT_EQ(view.log, (std::vector<std::string>{"status connecting", "result", "nick Lin"}));
    EXPECT_TRUE(h.flow->LoggedIn());
}

// A login started before any window holds its first report until a view is there; the
// exit lets a report that waits go unshown, logs the member out and waits for the thread.
TEST(LoginFlowTest, ALoginBeforeTheWindowsWaitsForThemAndTheExitEndsTheSession) {
    ContactPanelHarness h;
    FakeLoginSession session;
    h.flow->SetSession(&session);
    ASSERT_TRUE(h.flow->StartLogin("demo@veloria.com", "demo1234"));
    ASSERT_EQ(session.logins.size(), 1u);
    IUiWnd* reports = session.ui;
    ASSERT_NE(reports, nullptr);
    std::atomic<bool> done{false};
    std::thread early([&] {
        reports->OnLoginResult(true, kConnLoggedIn);
        done = true;
    });
    RecordingLoginView view;
    GuiQueue gui;
    h.flow->AttachView(&view, gui.Poster());
    gui.WaitForOne();
    gui.RunOne();
    early.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(h.flow->LoggedIn());
    EXPECT_EQ(view.log, std::vector<std::string>{"result"});

    std::thread late([&] { reports->OnLoginResult(false, kConnUserDisconnected); });
    gui.WaitForOne();
    h.flow->EndForExit(1000);
    late.join();
    gui.RunOne();  // dropped: the exit came first
    EXPECT_EQ(view.log, std::vector<std::string>{"result"});
    EXPECT_TRUE(session.detached);
    EXPECT_EQ(session.logouts, 1);
    EXPECT_EQ(session.waitedMs, 1000);
}

TEST(LoginFlowTest, ALogoutWithoutAConnectionIsTakenAtOnce) {
    ContactPanelHarness h;
    FakeLoginSession session;
    h.flow->SetSession(&session);
    RecordingLoginView view;
    h.flow->AttachView(&view, RunAtOnce());
    h.flow->TakeResult(true, kConnLoggedIn);
    h.flow->Logout();
    EXPECT_EQ(session.logouts, 1);
    EXPECT_TRUE(h.flow->LoggedIn());  // the session's answer ends the login
    session.logoutResult = false;
    h.flow->Logout();
    EXPECT_FALSE(h.flow->LoggedIn());
    EXPECT_EQ(view.log, (std::vector<std::string>{"result", "result"}));
    EXPECT_EQ(view.results.back().first, LoginChange::Lost);
}

TEST(LoginFlowTest, TheOpenChatRequestThatWaitedIsKeptFromThePipelineForThePanel) {
    ContactPanelHarness h;
    h.pendingOpenChat.Set("10020");
    h.flow->TakeResult(true, kConnLoggedIn);
    EXPECT_FALSE(h.pendingOpenChat.Pending());
    EXPECT_EQ(h.flow->TakeOpenChatRequest(), std::optional<std::string>("10020"));
    EXPECT_EQ(h.flow->TakeOpenChatRequest(), std::nullopt);
}

TEST(LoginFlowTest, ALogoutLeavesNothingOfTheMemberForTheNextLogin) {
    ContactPanelHarness h;
    RecordingAvatarWnd avatarWnd;
    const auto sink = ObserverSink<IAvatarWnd>::Make(&avatarWnd);
    h.flow->Reset(sink);
    h.flow->TakeResult(true, kConnLoggedIn);
    h.contacts.RegisterContact(MakeJid("10002"), "Lin");
    h.queue.PushMessage(MakeJid("10002"), "hi", 1, 4096);
    h.avatars.RequestAvatar(MakeJid("10002"));
    h.blockList.RebuildBlockList("10003");
    SiteCounters::Update([](SiteCounters& c) { c.unreadMail = 3; });
    h.avatars.AnnounceAvatars();
    EXPECT_EQ(avatarWnd.announced, std::vector<std::string>{MakeJid("10002")});

    h.flow->TakeResult(false, kConnUserDisconnected);
    EXPECT_TRUE(h.contacts.MemberIdList().empty());
    EXPECT_EQ(h.queue.Size(), 0u);
    EXPECT_EQ(h.avatars.EntryCount(), 0u);
    EXPECT_FALSE(h.blockList.IsBlocked(MakeJid("10003")));
    EXPECT_EQ(SiteCounters::Current().unreadMail, 0);
}

}  // namespace
