// The login flow over the real shared parts: what a login starts and hands back, and what
// a logout leaves behind for the next member.
#include <gtest/gtest.h>

#include "controllers/tests/ContactPanelHarness.h"
#include "web/SiteCounters.h"

namespace {

class RecordingAvatarWnd : public IAvatarWnd {
public:
    void OnAvatarReady(const std::string& jid, int) override { announced.push_back(jid); }
    std::vector<std::string> announced;
};

TEST(LoginFlowTest, ALoginStartsThePipelineAndHandsBackTheWaitingOpenChatRequest) {
    ContactPanelHarness h;
    h.pipelineLog.clear();
    EXPECT_EQ(h.flow->LogIn(), std::nullopt);
    h.pendingOpenChat.Set("10020");
    EXPECT_EQ(h.flow->LogIn(), std::optional<std::string>("10020"));
    EXPECT_FALSE(h.pendingOpenChat.Pending());
    EXPECT_EQ(h.pipelineLog, (std::vector<std::string>{"start", "start"}));
}

TEST(LoginFlowTest, ALogoutLeavesNothingOfTheMemberForTheNextLogin) {
    ContactPanelHarness h;
    RecordingAvatarWnd avatarWnd;
    const auto sink = ObserverSink<IAvatarWnd>::Make(&avatarWnd);
    h.flow->Reset(sink);
    h.contacts.RegisterContact(MakeJid("10002"), "Lin");
    h.queue.PushMessage(MakeJid("10002"), "hi", 1, 4096);
    h.avatars.RequestAvatar(MakeJid("10002"));
    h.blockList.RebuildBlockList("10003");
    SiteCounters::Update([](SiteCounters& c) { c.unreadMail = 3; });
    h.avatars.AnnounceAvatars();
    EXPECT_EQ(avatarWnd.announced, std::vector<std::string>{MakeJid("10002")});

    h.flow->LogOut();
    EXPECT_EQ(h.pipelineLog, std::vector<std::string>{"stop"});
    EXPECT_TRUE(h.contacts.MemberIdList().empty());
    EXPECT_EQ(h.queue.Size(), 0u);
    EXPECT_EQ(h.avatars.EntryCount(), 0u);
    EXPECT_FALSE(h.blockList.IsBlocked(MakeJid("10003")));
    EXPECT_EQ(SiteCounters::Current().unreadMail, 0);
}

}  // namespace
