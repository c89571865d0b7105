// The REST calls, the member-id lookup, the sign-on links and the counters poll against
// the site stand-in over real HTTP: every method is answered, every signature accepted,
// and mail goes from one member to another and is read.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>

#include "common/Jid.h"
#include "controllers/SiteEnvironmentFor.h"
#include "settings/AppSettings.h"
#include "tests/integration/DevSiteSuite.h"
#include "web/CBlockUsersManage.h"
#include "web/CountersThread.h"
#include "web/LookUpMemberId.h"
#include "web/RestCall.h"
#include "web/RestCalls.h"
#include "web/SiteCounters.h"
#include "web/SiteKeys.h"
#include "web/SiteLinks.h"
#include "web/tests/EventRecorder.h"

namespace {

using namespace std::chrono_literals;

// Demo account credentials; kMemberPassword is the password used to sign in as member 10006 in the
// mail test.
constexpr const char* kDemoId = "10001";
constexpr const char* kDemoPassword = "demo1234";
constexpr const char* kMemberPassword = "123456";

// Writes the member id and password into the settings singleton and then installs the site
// environment from those settings. Calls made after this run as that member, which is how the mail
// test switches from sender to recipient.
void SignIn(const std::string& memberId, const std::string& password) {
    AppSettings::Instance().memberId = memberId;
    AppSettings::Instance().password = password;
    InstallSiteEnvironment(AppSettings::Instance());
}

// The site starts once for the whole suite, without XMPP. Each test begins signed in as the demo
// account. TearDown checks that no REST call is still running after 5 s, so a call left over
// cannot leak its answers into the next test.
class RestDevsiteTest : public DevSiteSuite {
protected:
    static void SetUpTestSuite() { StartSiteWithoutXmpp(); }
    void SetUp() override {
        ASSERT_NE(site_, nullptr);
        SignIn(kDemoId, kDemoPassword);
    }
    void TearDown() override { EXPECT_TRUE(RestCall::WaitUntilIdle(5s)); }
};

// Runs start on a recorder and waits for the line that ends the call.
std::vector<std::string> Collect(const std::function<void(EventRecorder&)>& start,
                                 const std::string& last = "end") {
    // Calls start with a fresh recorder and waits until the recorder reports `last` (by default
    // "end"). It then waits for every REST call to go idle before returning what was recorded.
    EventRecorder recorder;
    start(recorder);
    EXPECT_TRUE(recorder.WaitFor(last)) << last;
    // Waiting for idle after the final event keeps a call that is still finishing from overlapping
    // the next Collect in the same test.
    EXPECT_TRUE(RestCall::WaitUntilIdle(5s));
    return recorder.Events();
}

TEST_F(RestDevsiteTest, LookUpMemberIdByMailOrMobile) {
    // Each case is (login, whether it is found, expected id). The unknown address must return
    // false and leave memberId empty.
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"demo@veloria.com", true, kDemoId},
        {"13800138000", true, kDemoId},
        {"m10002@veloria.com", true, "10002"},
        {"nobody+x@veloria.com", false, ""},
    };
    for (const auto& [login, found, id] : cases) {
        std::string memberId;
        EXPECT_EQ(LookUpMemberId(login, memberId), found) << login;
        EXPECT_EQ(memberId, id) << login;
    }
}

TEST_F(RestDevsiteTest, ListsAndProfileOfTheDemoAccount) {
    // The demo account's chat list gives five events: the first is user 10002 and the last is
    // "end" with status 0.
    const auto chat = Collect([](auto& r) { RequestChatList(SinkOf<IChatListObserver>(r)); });
    ASSERT_EQ(chat.size(), 5u);
    EXPECT_EQ(chat.front().substr(0, 11), "user 10002|");
    EXPECT_EQ(chat.back(), "end 0");

    const auto cart =
        Collect([](auto& r) { RequestCollectionList(SinkOf<IGetCollectionListObserver>(r)); });
    EXPECT_EQ(cart, (std::vector<std::string>{"cart 10010", "cart 10012", "cart 10014", "end 0"}));

    // Both ids are sent comma-separated, and the wait is for the second id's event, so both
    // answers are in when it returns.
    const auto info =
        Collect([](auto& r) { RequestUserInfo("10002,10003", SinkOf<IUserInfoObserver>(r)); },
                "info 0 10003");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].substr(0, 13), "info 0 10002|");

    const auto profile =
        Collect([](auto& r) { RequestMyProfile(SinkOf<IMyProfileObserver>(r)); }, "profile");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].substr(0, 16), "profile 0 10001|");

    // Age and height bounds are wide enough that the search yields at least one member before the
    // closing "end 0".
    UserSearchQuery query;
    query.ageMin = 18;
    query.ageMax = 99;
    query.heightMin = 100;
    query.heightMax = 250;
    const auto found =
        Collect([&](auto& r) { RequestSearchResult(query, SinkOf<ISearchUsersObserver>(r)); });
    EXPECT_GT(found.size(), 1u);
    EXPECT_EQ(found.back(), "end 0");

    // The presence answer is framed by "begin" and "end 0", and the signed-in demo member is among
    // those reported online.
    const auto online = Collect([](auto& r) {
        RequestCheckOnlineUser("10001,10002,10003", SinkOf<IUserPresenceObserver>(r));
    });
    EXPECT_EQ(online.front(), "begin");
    EXPECT_NE(std::find(online.begin(), online.end(), "online 10001"), online.end());
    EXPECT_EQ(online.back(), "end 0");
}

TEST_F(RestDevsiteTest, MailTravelsFromOneMemberToAnotherAndIsRead) {
    // The demo account starts with two offline mails, from 10002 and 10004, followed by the end
    // event.
    const auto offline = Collect([](auto& r) { RequestMail(0, SinkOf<IRecvMessageObserver>(r)); });
    ASSERT_EQ(offline.size(), 3u);
    EXPECT_EQ(offline[0].substr(0, 11), "mail 10002 ");
    EXPECT_EQ(offline[1].substr(0, 11), "mail 10004 ");

    // "你好 & a=b+c" in the ANSI code page: every byte must arrive.
    const std::string text = "\xC4\xE3\xBA\xC3 & a=b+c";
    EXPECT_EQ(
        Collect([&](auto& r) { RequestSendEmail("10006", text, SinkOf<ISendEmailObserver>(r)); },
                "sent"),
        (std::vector<std::string>{"sent 0"}));

    // Signed in as the recipient, the first mail must be from 10001 and carry every byte of text
    // after the 11-character prefix "mail 10001 ".
    SignIn("10006", kMemberPassword);
    const auto received = Collect([](auto& r) { RequestMail(0, SinkOf<IRecvMessageObserver>(r)); });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].substr(0, 11 + text.size()), "mail 10001 " + text);

    // RequestMakeRead takes no observer, so the test waits for idle before checking that nothing
    // from 10001 is left unread.
    RequestMakeRead(kDemoId);
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    EXPECT_EQ(Collect([](auto& r) { RequestMail(0, SinkOf<IRecvMessageObserver>(r)); }),
              (std::vector<std::string>{"end 0"}));
}

TEST_F(RestDevsiteTest, MoodBlockAndChatListChangesShowInThePoll) {
    // Counters are reset first so that the values checked below come from this poll alone.
    SiteCounters::Reset();
    CBlockUsersManage blockList;
    const std::string mood = "\xD0\xC4\xC7\xE9 & +";  // "心情 & +"
    EXPECT_EQ(
        Collect([&](auto& r) { RequestEditProfile(mood, SinkOf<ISendBlogObserver>(r)); }, "blog"),
        (std::vector<std::string>{"blog 0"}));
    // These two requests take no observer, so the test waits for idle to make sure the site has
    // both changes before polling.
    RequestSetBlack("10059");
    RequestSetChatList("10003", kChatListAdd);
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));

    EventRecorder panel;
    // CountersThread is called directly; by the time it returns it has reported exactly one
    // "counters" event and filled the block list.
    CountersThread(blockList, ObserverSink<ICountersObserver>::Make(&panel));
    EXPECT_EQ(panel.Events(), (std::vector<std::string>{"counters"}));
    const SiteCounters counters = SiteCounters::Current();
    EXPECT_EQ(counters.moodText, mood);
    EXPECT_EQ(counters.tasks, 3);
    EXPECT_EQ(counters.winks, 2);
    // The block list holds 10060 from the site as well as 10059, which was added above.
    EXPECT_TRUE(blockList.IsBlocked(MakeJid("10060")));
    EXPECT_TRUE(blockList.IsBlocked(MakeJid("10059")));

    // Adding 10003 to the chat list must leave exactly one entry for it, with no duplicate.
    const auto chat = Collect([](auto& r) { RequestChatList(SinkOf<IChatListObserver>(r)); });
    EXPECT_EQ(std::count_if(chat.begin(), chat.end(),
                            [](const std::string& e) { return e.rfind("user 10003|", 0) == 0; }),
              1);
}

TEST_F(RestDevsiteTest, SignedPagesOpenSignedIn) {
    // Each signed URL's path is requested from the site's local port with the site's Host header,
    // so its signature is checked exactly as generated.
    httplib::Client web("127.0.0.1", site_->HttpPort());
    for (const std::string& url : {HomePageUrl(), TasksPageUrl(), NewsFeedUrl()}) {
        const std::string prefix = "http://www.veloria.com";
        ASSERT_EQ(url.rfind(prefix, 0), 0u);
        const auto res = web.Get(url.substr(prefix.size()).c_str(), {{"Host", "www.veloria.com"}});
        ASSERT_TRUE(res) << url;
        EXPECT_EQ(res->status, 200) << url;
        std::string forged = url.substr(prefix.size());
        forged.back() = forged.back() == '0' ? '1' : '0';  // last digit of auth_mac
        const auto refused = web.Get(forged.c_str(), {{"Host", "www.veloria.com"}});
        ASSERT_TRUE(refused) << url;
        EXPECT_NE(refused->status, 200) << url;
    }
}

TEST_F(RestDevsiteTest, AWrongSigningKeyIsRefused) {
    SiteKeys keys = SiteKeys::Current();
    // The installed keys are kept so they can be restored before the assertion; a failure here
    // then cannot leave later tests with the changed key.
    const SiteKeys right = keys;
    keys.signKey = "000000000000000000000000";
    SiteKeys::Install(keys);
    const auto chat = Collect([](auto& r) { RequestChatList(SinkOf<IChatListObserver>(r)); });
    SiteKeys::Install(right);
    // With the changed signing key the chat list brings no users, only an end event with a nonzero
    // status.
    EXPECT_EQ(chat, (std::vector<std::string>{"end 104"}));
}

}  // namespace
