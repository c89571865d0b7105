// The login flow over the real shared parts: what each result of the session means for
// the windows, what a login starts and keeps for the panel, and what a logout leaves
// behind for the next member.
#include <gtest/gtest.h>

#include "controllers/tests/ContactPanelHarness.h"
#include "web/SiteCounters.h"

namespace {

class RecordingAvatarWnd : public IAvatarWnd {
public:
    void OnAvatarReady(const std::string& jid, int) override { announced.push_back(jid); }
    std::vector<std::string> announced;
};

TEST(LoginFlowTest, EachResultOfTheSessionIsOneChangeForTheWindows) {
    struct Step {
        bool succeeded;
        LoginChange change;
        const char* pipeline;  // what the pipeline was told, if anything
    };
    const std::vector<Step> steps = {
        {false, LoginChange::Failed, ""},          {true, LoginChange::LoggedIn, "start"},
        {true, LoginChange::Reconnected, "start"}, {false, LoginChange::Lost, "stop"},
        {false, LoginChange::Failed, ""},
    };
    ContactPanelHarness h;
    for (size_t i = 0; i < steps.size(); ++i) {
        h.pipelineLog.clear();
        EXPECT_EQ(h.flow->OnLoginResult(steps[i].succeeded), steps[i].change) << i;
        EXPECT_EQ(h.flow->LoggedIn(), steps[i].succeeded) << i;
        const std::string told = h.pipelineLog.empty() ? "" : h.pipelineLog.front();
        EXPECT_EQ(told, steps[i].pipeline) << i;
    }
}

TEST(LoginFlowTest, TheOpenChatRequestThatWaitedIsKeptFromThePipelineForThePanel) {
    ContactPanelHarness h;
    h.pendingOpenChat.Set("10020");
    h.flow->OnLoginResult(true);
    EXPECT_FALSE(h.pendingOpenChat.Pending());
    EXPECT_EQ(h.flow->TakeOpenChatRequest(), std::optional<std::string>("10020"));
    EXPECT_EQ(h.flow->TakeOpenChatRequest(), std::nullopt);
}

TEST(LoginFlowTest, ALogoutLeavesNothingOfTheMemberForTheNextLogin) {
    ContactPanelHarness h;
    RecordingAvatarWnd avatarWnd;
    const auto sink = ObserverSink<IAvatarWnd>::Make(&avatarWnd);
    h.flow->Reset(sink);
    h.flow->OnLoginResult(true);
    h.contacts.RegisterContact(MakeJid("10002"), "Lin");
    h.queue.PushMessage(MakeJid("10002"), "hi", 1, 4096);
    h.avatars.RequestAvatar(MakeJid("10002"));
    h.blockList.RebuildBlockList("10003");
    SiteCounters::Update([](SiteCounters& c) { c.unreadMail = 3; });
    h.avatars.AnnounceAvatars();
    EXPECT_EQ(avatarWnd.announced, std::vector<std::string>{MakeJid("10002")});

    h.flow->OnLoginResult(false);
    EXPECT_TRUE(h.contacts.MemberIdList().empty());
    EXPECT_EQ(h.queue.Size(), 0u);
    EXPECT_EQ(h.avatars.EntryCount(), 0u);
    EXPECT_FALSE(h.blockList.IsBlocked(MakeJid("10003")));
    EXPECT_EQ(SiteCounters::Current().unreadMail, 0);
}

}  // namespace
