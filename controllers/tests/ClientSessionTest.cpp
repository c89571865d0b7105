// The session's own parts through a login and a logout: the login starts both pipeline
// loops and hands the request that waited for it to the panel; the logout ends the loops
// and leaves nothing of the member (waiting mail, contacts, block list) for the next one.
#include <gtest/gtest.h>

#include "common/Jid.h"
#include "controllers/ClientSession.h"
#include "controllers/tests/FakeLoginSession.h"
#include "im/ErrorText.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ClientSessionTest, ALoginStartsThePipelineAndALogoutEndsItAndForgetsTheMember) {
    TempFolder folder;
    AppSettings settings;
    UserStore store(folder.Path());
    store.Open("10001");
    ChatContext site;
    ClientSession session(settings, store, site);
    session.Pipeline().Context().fetchMail = [](int, ObserverSinkPtr<IRecvMessageObserver> sink) {
        sink->Deliver([](IRecvMessageObserver& o) { o.OnRecvFinished(0); });
    };
    session.OpenChatRequest().Set("10020");
    EXPECT_EQ(session.Pipeline().FirstFetchDone(), -1);

    EXPECT_EQ(session.Flow().TakeResult(true, kConnLoggedIn), LoginChange::LoggedIn);
    EXPECT_TRUE(session.Pipeline().Processor().Running());
    EXPECT_NE(session.Pipeline().FirstFetchDone(), -1);
    EXPECT_EQ(session.Flow().TakeOpenChatRequest(), std::optional<std::string>("10020"));

    session.Queue().PushMessage(MakeJid("10021"), "hi", 1, 4096);
    session.Contacts().RegisterContact(MakeJid("10021"), "Ann");
    session.BlockList().AddBlocked(MakeJid("10022"));

    EXPECT_EQ(session.Flow().TakeResult(false, kConnUserDisconnected), LoginChange::Lost);
    EXPECT_FALSE(session.Pipeline().Processor().Running());
    EXPECT_EQ(session.Pipeline().FirstFetchDone(), -1);
    EXPECT_EQ(session.Queue().Size(), 0u);
    EXPECT_TRUE(session.Contacts().MemberIdList().empty());
    EXPECT_FALSE(session.BlockList().IsBlocked(MakeJid("10022")));
    session.Avatars().StopAvatarCache();
}

// The exit ends the IM session before the windows close, and releases what the member
// leaves only once they are gone.
TEST(ClientSessionTest, TheExitEndsTheImSessionThenClosesTheWindowsThenReleases) {
    TempFolder folder;
    AppSettings settings;
    UserStore store(folder.Path());
    store.Open("10001");
    ClientSession session(settings, store, ChatContext());
    FakeLoginSession im;
    session.Flow().SetSession(&im);
    session.Contacts().RegisterContact(MakeJid("10021"), "Ann");

    bool closed = false;
    session.ReleaseOnExit([&] {
        closed = true;
        EXPECT_TRUE(im.detached);
        EXPECT_GT(im.waitedMs, 0);
        EXPECT_FALSE(session.Contacts().MemberIdList().empty());
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(session.Contacts().MemberIdList().empty());
}

}  // namespace
