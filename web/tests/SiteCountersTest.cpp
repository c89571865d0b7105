// The counters poll: the document it reads, what it keeps, the block list it replaces,
// and that overlapping polls run one.
#include <gtest/gtest.h>

#include <thread>

#include "EventRecorder.h"
#include "FakeSite.h"
#include "RestTestSetup.h"
#include "common/Jid.h"
#include "common/Md5Hex.h"
#include "web/CBlockUsersManage.h"
#include "web/CountersDocument.h"
#include "web/CountersThread.h"
#include "web/SiteCounters.h"

namespace {

// Each counter gets a distinct number, so Describe shows which node landed in which field.
// block_users names two members.
const char* kFullPoll =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><data>"
    "<wm_new_email>3</wm_new_email><wm_new_wink>4</wm_new_wink><wm_new_cart>5</wm_new_cart>"
    "<who_viewed>6</who_viewed><my_mini_blog>\xE5\xBF\x83\xE6\x83\x85</my_mini_blog>"
    "<update_roster>1</update_roster><my_level>4</my_level>"
    "<block_users>12,34</block_users><task_count>7</task_count></data>";

// Joins the counters in a fixed order: mail, winks, cart, visitors, mood, roster update, level,
// tasks. The expected strings below follow this order.
std::string Describe(const SiteCounters& c) {
    return std::to_string(c.unreadMail) + " " + std::to_string(c.winks) + " " +
           std::to_string(c.cart) + " " + std::to_string(c.visitors) + " " + c.moodText + " " +
           std::to_string(c.rosterUpdate) + " " + std::to_string(c.level) + " " +
           std::to_string(c.tasks);
}

class CountersPollTest : public testing::Test {
protected:
    // SiteCounters keeps its values across tests, so each test signs in member 123 with password
    // secret and clears the counters first.
    void SetUp() override {
        SignInTestMember("123", "secret");
        SiteCounters::Reset();
    }

    FakeSite site_;
    // The list is held by a shared_ptr because StartCountersThread takes shared ownership.
    // blockList_ names the same object for the synchronous calls.
    std::shared_ptr<CBlockUsersManage> sharedBlockList_ = std::make_shared<CBlockUsersManage>();
    CBlockUsersManage& blockList_ = *sharedBlockList_;
};

TEST_F(CountersPollTest, AFullAnswerSetsEveryCounterAndTheBlockList) {
    site_.Respond({200, kFullPoll});
    ASSERT_TRUE(PollSiteCounters(blockList_));
    EXPECT_EQ(Describe(SiteCounters::Current()), "3 4 5 6 \xD0\xC4\xC7\xE9 1 4 7");
    auto& blocked = blockList_;
    EXPECT_TRUE(blocked.IsBlocked(MakeJid("12")));
    EXPECT_TRUE(blocked.IsBlocked(MakeJid("34")));
    EXPECT_FALSE(blocked.IsBlocked(MakeJid("3")));

    // The poll's query carries the member id, the MD5 of the password and an auth_mac over id,
    // digest and the salt, concatenated in that order.
    const auto request = site_.Requests().front();
    const std::string digest = Md5Hex("secret");
    EXPECT_EQ(request.path, "/messenger/client/client_api_my_update.php");
    EXPECT_EQ(request.query, "client_usr_id=123&password=" + digest +
                                 "&auth_mac=" + Md5Hex("123" + digest + kTestKeys.authSalt));
}

TEST_F(CountersPollTest, MissingNodesKeepTheirValues) {
    site_.Respond({200, kFullPoll});
    ASSERT_TRUE(PollSiteCounters(blockList_));
    // The cases run in order on the same counters, so each one builds on the one before. An absent
    // node keeps its value. A non-numeric value gives 0 (who_viewed abc), and a numeric prefix is
    // read (2x gives 2). A malformed or non-XML answer fails and changes nothing.
    const std::vector<std::tuple<const char*, std::string, std::string, bool>> cases = {
        {"no task_count", "<data><wm_new_email>9</wm_new_email></data>",
         "9 4 5 6 \xD0\xC4\xC7\xE9 1 4 7", true},
        {"non-numeric counter",
         "<data><who_viewed>abc</who_viewed><task_count>2x</task_count></data>",
         "9 4 5 0 \xD0\xC4\xC7\xE9 1 4 2", true},
        {"empty mood", "<data><my_mini_blog/></data>", "9 4 5 0  1 4 2", true},
        {"malformed", "<data><wm_new_email>1</wm_new_email>", "9 4 5 0  1 4 2", false},
        {"not XML", "{\"wm_new_email\":1}", "9 4 5 0  1 4 2", false},
    };
    for (const auto& [what, answer, expected, polled] : cases) {
        site_.Respond({200, answer});
        EXPECT_EQ(PollSiteCounters(blockList_), polled) << what;
        EXPECT_EQ(Describe(SiteCounters::Current()), expected) << what;
        // None of these answers has block_users, so the list from the full answer stays.
        EXPECT_TRUE(blockList_.IsBlocked(MakeJid("34"))) << what;
    }
}

TEST_F(CountersPollTest, AnEmptyBlockListEmptiesTheCopy) {
    blockList_.AddBlocked(MakeJid("99"));
    // An empty but present block_users node replaces the list with nothing instead of leaving it
    // as it was.
    site_.Respond({200, "<data><block_users></block_users></data>"});
    ASSERT_TRUE(PollSiteCounters(blockList_));
    EXPECT_FALSE(blockList_.IsBlocked(MakeJid("99")));
}

TEST_F(CountersPollTest, AFailedPollChangesNothingButStillTellsThePanel) {
    site_.Respond({200, kFullPoll});
    ASSERT_TRUE(PollSiteCounters(blockList_));
    EventRecorder panel;
    // A 500 status and a default-constructed answer both count as failed polls.
    for (const FakeSite::Answer& answer : {FakeSite::Answer{500, kFullPoll}, FakeSite::Answer{}}) {
        site_.Respond(answer);
        // Setting the value just before each poll means an unchanged 42 proves that the failed
        // poll wrote nothing.
        SiteCounters::Update([](SiteCounters& c) { c.unreadMail = 42; });
        // The panel is told even when the poll fails, which gives one counters event per round.
        CountersThread(blockList_, ObserverSink<ICountersObserver>::Make(&panel));
        const SiteCounters after = SiteCounters::Current();
        EXPECT_EQ(after.unreadMail, 42);
        EXPECT_EQ(after.rosterUpdate, 0);  // cleared before every poll
        EXPECT_TRUE(blockList_.IsBlocked(MakeJid("12")));
    }
    EXPECT_EQ(panel.Events(), (std::vector<std::string>{"counters", "counters"}));
}

TEST_F(CountersPollTest, APollStartedWhileAnotherRunsIsDropped) {
    site_.Respond({200, kFullPoll});
    // Hold keeps the fake site from answering until Release, so the first poll stays in flight.
    site_.Hold();
    EventRecorder panel;
    auto sink = ObserverSink<ICountersObserver>::Make(&panel);
    std::thread first([&] { CountersThread(blockList_, sink); });
    ASSERT_TRUE(site_.WaitForRequests(1));
    // This second call finds a poll in progress and returns without sending a request or raising
    // an event.
    CountersThread(blockList_, sink);  // a timer tick during the slow poll
    EXPECT_TRUE(panel.Events().empty());
    site_.Release();
    first.join();
    EXPECT_EQ(site_.Requests().size(), 1u);
    EXPECT_EQ(panel.Events(), (std::vector<std::string>{"counters"}));

    // The poll now runs on its own thread, so the test waits for the second event. Cancel ends the
    // sink before panel goes out of scope.
    StartCountersThread(sharedBlockList_, sink);  // the flag is free again
    EXPECT_TRUE(panel.WaitForCount(2));
    EXPECT_EQ(site_.Requests().size(), 2u);
    sink->Cancel();
}

TEST(CountersDocument, FindsNodesAnywhereUnderData) {
    // my_level appears nested under x in the first data and directly in the second; the result 6
    // comes from the later one, read despite its leading space. The mood text joins plain text,
    // CDATA and a child element's text. With no block_users node, BlockUsers() gives nothing.
    const auto document = CountersDocument::Parse(
        "<root><data><x><my_level>5</my_level></x></data><data><my_level> 6</my_level>"
        "<my_mini_blog>a<![CDATA[&b]]><i>c</i></my_mini_blog></data></root>");
    ASSERT_TRUE(document);
    SiteCounters counters;
    document->ApplyTo(counters);
    EXPECT_EQ(counters.level, 6);
    EXPECT_EQ(counters.moodText, "a&bc");
    EXPECT_FALSE(document->BlockUsers());
}

}  // namespace
