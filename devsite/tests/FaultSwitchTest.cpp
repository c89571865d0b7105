// Fault switches: each kind of fault reaches the client's HTTP layer as that fault, only
// on its endpoint, and only as often as asked.
#include <gtest/gtest.h>

#include <chrono>

#include <httplib.h>

#include "common/Hosts.h"
#include "devsite/FaultSwitches.h"
#include "devsite/MemberSeeder.h"
#include "devsite/tests/SiteTestSupport.h"

namespace {

class FaultSwitchTest : public ::testing::Test {
protected:
    // The site is shared by all tests in the program, so any switch left set would fault later
    // tests' calls.
    void TearDown() override { Site().Site().Faults().Clear(); }
    void Switch(const std::string& endpoint, const std::string& spec) {
        const auto fault = FaultSwitches::Parse(spec);
        // An ASSERT in a void helper only returns from Switch; the calling test then carries on.
        ASSERT_TRUE(fault) << spec;
        Site().Site().Faults().Set(endpoint, *fault);
    }
    static HttpResult Profile() {
        return Rest("account.getUsrInfo", {}, DemoAccount::kUid, DemoAccount::kPassword);
    }
};

TEST(FaultSpec, ParsesEveryKindAndRefusesTheRest) {
    // One spec may combine several kinds, separated by commas; times limits how many answers the
    // fault affects.
    const auto fault = FaultSwitches::Parse("delay=250,status=503,malformed,times=2");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->delayMs, 250);
    EXPECT_EQ(fault->status, 503);
    EXPECT_EQ(fault->body, Fault::Body::kMalformed);
    EXPECT_EQ(fault->times, 2);
    // Refused: an empty spec, a key lacking its value, a negative delay, a status below 100 or not
    // a number, an unknown word, a value given to a bare word and an empty item between commas.
    for (const char* bad : {"", "delay", "delay=-1", "status=99", "status=abc", "explode",
                            "empty=1", "delay=10,,empty"}) {
        EXPECT_FALSE(FaultSwitches::Parse(bad)) << bad;
    }
}

TEST_F(FaultSwitchTest, EachKindReachesTheClientAsThatFault) {
    Switch("account.getUsrInfo", "status=500");
    HttpResult result = Profile();
    EXPECT_TRUE(result.sent);
    EXPECT_EQ(result.status, 500);
    // A status fault answers with no body.
    EXPECT_EQ(result.bytes, 0u);

    Switch("account.getUsrInfo", "empty");
    result = Profile();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.bytes, 0u);

    Switch("account.getUsrInfo", "malformed");
    result = Profile();
    EXPECT_EQ(result.status, 200);
    EXPECT_GT(result.bytes, 0u);
    EXPECT_TRUE(ParseJson(result.body).isNull()) << result.body;

    // drop still reports status 200 because the headers arrive; the cut body counts as zero bytes.
    Switch("account.getUsrInfo", "drop");
    result = Profile();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.bytes, 0u) << "a body cut short is not a whole answer";

    Site().Site().Faults().Clear();
    EXPECT_GT(Profile().bytes, 0u);
}

TEST_F(FaultSwitchTest, DelayHoldsTheAnswerBack) {
    Switch("get_id", "delay=300");
    const auto start = std::chrono::steady_clock::now();
    // A raw httplib client, with WEB_HOST put in the Host header by hand, so the time measured
    // covers this one request.
    httplib::Client client("127.0.0.1", Site().HttpPort());
    const auto answer =
        client.Post("/messenger/client/client_api_get_id.php?email=demo@veloria.com",
                    httplib::Headers{{"Host", WEB_HOST}}, "", "text/plain");
    ASSERT_TRUE(answer);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // The delay holds the answer back but leaves its body unchanged.
    EXPECT_EQ(answer->body, "10001");
}

TEST_F(FaultSwitchTest, FaultsStayOnTheirEndpointAndCountDown) {
    // The rest switch covers every REST method, so its count of 2 is used up by two different
    // methods, while the my_update switch leaves the get_id call untouched.
    Switch("rest", "status=503,times=2");
    Switch("my_update", "empty");
    EXPECT_EQ(
        Fetch(WEB_HOST, "/messenger/client/client_api_get_id.php?email=demo@veloria.com", true)
            .body,
        "10001");
    EXPECT_EQ(Profile().status, 503);
    EXPECT_EQ(Rest("account.checkOnlineUser", {{"uids", "10001"}}).status, 503);
    EXPECT_EQ(Profile().status, 200) << "times=2 used up";
}

TEST_F(FaultSwitchTest, AdminEndpointSwitchesFaults) {
    httplib::Client admin("127.0.0.1", Site().HttpPort());
    auto answer =
        admin.Post("/_admin/fault", httplib::Params{{"endpoint", "thumb"}, {"spec", "status=500"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(
        Fetch(THUMB_HOST,
              "/mfs.veloria.com/test/sld/12/0012/cut_image_10001_2.jpg=-=60_70_thumbnails.jpg")
            .status,
        500);
    answer = admin.Post("/_admin/faults/clear", httplib::Params{});
    ASSERT_TRUE(answer);
    EXPECT_EQ(
        Fetch(THUMB_HOST,
              "/mfs.veloria.com/test/sld/12/0012/cut_image_10001_2.jpg=-=60_70_thumbnails.jpg")
            .status,
        200);
    answer =
        admin.Post("/_admin/fault", httplib::Params{{"endpoint", "thumb"}, {"spec", "nonsense"}});
    ASSERT_TRUE(answer);
    // An unparsable spec is refused with 400.
    EXPECT_EQ(answer->status, 400);
}

}  // namespace
