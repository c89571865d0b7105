// The web host's answers the client relies on: the member-id query, the counters poll
// document, the account-safety answer, the site pages, thumbnails and the update area.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>

#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "devsite/MemberSeeder.h"
#include "devsite/Thumbnail.h"
#include "devsite/tests/SiteTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

// The login is appended as it stands, without percent-encoding.
constexpr const char* kIdQuery = "/messenger/client/client_api_get_id.php?email=";
constexpr const char* kPoll = "/messenger/client/client_api_my_update.php?";

// authSalt is the key from which both the sign-on mac and the account-safety key are built.
std::string Salt() {
    return Site().Site().Settings().authSalt;
}

// The unverified mobile is taken from the seeded data, and the ASSERT checks that one exists. The
// mixed-case email must still find 10001. "-999999" is the answer for every miss, including an
// empty login. Each request is a POST without a body.
TEST(WebContract, IdQueryFindsEmailsAndVerifiedMobilesOnly) {
    SiteDatabase& db = Site().Site().Database();
    std::string unverifiedMobile;
    for (const Member& m : db.AllMembers()) {
        if (!m.mobileVerified) {
            unverifiedMobile = m.mobile;
            break;
        }
    }
    ASSERT_FALSE(unverifiedMobile.empty());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {DemoAccount::kEmail, "10001"},
        {"DEMO@Veloria.COM", "10001"},
        {DemoAccount::kMobile, "10001"},
        {"m10002@veloria.com", "10002"},
        {unverifiedMobile, "-999999"},
        {"nobody@veloria.com", "-999999"},
        {"", "-999999"},
    };
    for (const auto& [login, expected] : cases) {
        const HttpResult result = Fetch(WEB_HOST, kIdQuery + login, true);
        EXPECT_EQ(result.status, 200) << login;
        EXPECT_EQ(result.body, expected) << login;
    }
}

// The mood text contains markup and an ampersand, so it must survive XML escaping and come back
// unchanged. The note from 10048 gives the member unread mail, which the last check requires to be
// at least 1.
TEST(WebContract, PollDocumentCarriesEveryCounterOfTheSignedMember) {
    SiteDatabase& db = Site().Site().Database();
    const int uid = 10045;
    ASSERT_TRUE(db.SetCounter(uid, "winks", 4));
    ASSERT_TRUE(db.SetCounter(uid, "tasks", 2));
    ASSERT_TRUE(db.SetMood(uid, "<b>晴</b> & 暖"));
    ASSERT_TRUE(db.Block(uid, 10046));
    ASSERT_TRUE(db.Block(uid, 10047));
    ASSERT_GT(db.AddNote(10048, uid, "hi", 1), 0);

    // The sign-on query follows the "?" that ends kPoll.
    const HttpResult result = Fetch(WEB_HOST, kPoll + SignOn(uid, kMemberPassword, Salt()), true);
    ASSERT_EQ(result.status, 200);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(result.body.c_str())) << result.body;
    // Counters are read after all the changes above, so the expected mail, cart and visitor
    // numbers include them.
    const MemberCounters expected = db.Counters(uid);
    const std::vector<std::pair<const char*, std::string>> nodes = {
        {"//data/wm_new_email", std::to_string(expected.unreadMail)},
        {"//data/wm_new_wink", "4"},
        {"//data/wm_new_cart", std::to_string(expected.cartEvents)},
        {"//data/who_viewed", std::to_string(expected.visitors)},
        {"//data/my_mini_blog", "<b>晴</b> & 暖"},
        {"//data/update_roster", "0"},
        {"//data/my_level", std::to_string(db.FindMember(uid)->level)},
        {"//data/block_users", "10046,10047"},
        {"//data/task_count", "2"},
    };
    // ASSERT stops at the first missing node; a wrong value is reported and the loop goes on.
    for (const auto& [path, value] : nodes) {
        const pugi::xpath_node node = doc.select_node(path);
        ASSERT_TRUE(node) << path;
        EXPECT_EQ(std::string(node.node().text().get()), value) << path;
    }
    EXPECT_GE(expected.unreadMail, 1);
}

// wrongPassword has a mac that matches its own digest, so its 403 shows the site checks the digest
// against the member and not only the mac. A bare kPoll with no sign-on also gets 403. join,
// forgot and feedback need no sign-on.
TEST(WebContract, SignedAddressesNeedAValidSignOn) {
    const std::string good = SignOn(10001, DemoAccount::kPassword, Salt());
    const std::string wrongMac = SignOn(10001, DemoAccount::kPassword, "other");
    const std::string wrongPassword = SignOn(10001, "guess", Salt());
    struct Case {
        std::string path;
        int status;
    };
    const std::vector<Case> cases = {
        {kPoll + good, 200},
        {kPoll + wrongMac, 403},
        {kPoll + wrongPassword, 403},
        {std::string(kPoll), 403},
        {"/?page=my_home&" + good, 200},
        {"/?page=my_home&" + wrongMac, 403},
        {"/?page=profile_view&prof_id=10002&" + good, 200},
        {"/?page=report_abuse&about_id=10002&" + good, 200},
        {"/?page=collection&" + good, 200},
        {"/?page=who_viewed&" + good, 200},
        {"/?page=task_list&" + good, 200},
        {"/?page=certificate&" + good, 200},
        {"/messenger/client/client_api_newsfeed.php?" + good, 200},
        {"/messenger/client/client_api_newsfeed.php?" + wrongMac, 403},
        {"/?page=join", 200},
        {"/?page=forgot", 200},
        {"/?page=feedback", 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fetch(WEB_HOST, c.path).status, c.status) << c.path;
    }
    // The profile page must contain member 10002's name.
    EXPECT_NE(Fetch(WEB_HOST, "/?page=profile_view&prof_id=10002&" + good)
                  .body.find(Site().Site().Database().FindMember(10002)->name),
              std::string::npos);
    // The join page is also answered on IM_HOST.
    EXPECT_EQ(Fetch(IM_HOST, "/?page=join").status, 200);
}

// The key is MD5 of salt + u + m + d, and the same hash without the salt answers "0". With an
// empty d the key is MD5 of salt + u + m, the same formula with d as "".
TEST(WebContract, AccountSafetyAcceptsOnlyTheRightKey) {
    const std::string u = "10001", m = "00163E5A7B2C", d = "WD-WCAV12345678";
    const std::string key = Md5Hex(Salt() + u + m + d);
    const std::string path =
        "/messenger/client/client_api_dsafety.php?u=" + u + "&m=" + m + "&d=" + d;
    EXPECT_EQ(Fetch(IM_HOST, path + "&key=" + key, true).body, "1");
    EXPECT_EQ(Fetch(IM_HOST, path + "&key=" + Md5Hex(u + m + d), true).body, "0");
    const std::string noDisk = "/messenger/client/client_api_dsafety.php?u=" + u + "&m=" + m +
                               "&d=&key=" + Md5Hex(Salt() + u + m);
    EXPECT_EQ(Fetch(IM_HOST, noDisk, true).body, "1");
}

// All tests share one site, so this test uses 10002, which the account-safety test never reports
// for; the first check needs no earlier report. The disk travels as "SER%207" and must be decoded
// to "SER 7", because both the key and the stored disk use the space.
TEST(WebContract, TheMachineStateIsTheLastAcceptedReport) {
    const std::string u = "10002", m = "02FC00000007", d = "SER 7";
    const std::string path =
        "/messenger/client/client_api_dsafety.php?u=" + u + "&m=" + m + "&d=SER%207&key=";
    const auto state = [&] {
        return ParseJson(Fetch(WEB_HOST, "/?page=machine_state&uid=" + u).body);
    };
    EXPECT_EQ(state()["reported"], false);
    EXPECT_EQ(Fetch(IM_HOST, path + Md5Hex(u + m + d), true).body, "0");
    EXPECT_EQ(state()["reported"], false);
    EXPECT_EQ(Fetch(IM_HOST, path + Md5Hex(Salt() + u + m + d), true).body, "1");
    const Json::Value reported = state();
    EXPECT_EQ(reported["reported"], true);
    EXPECT_EQ(reported["adapter"], m);
    EXPECT_EQ(reported["disk"], d);
}

// A single literal pins the path rule for id 1357.
TEST(WebContract, ThumbnailsFollowThePathRule) {
    EXPECT_EQ(ThumbnailPath("1357"),
              "/" + std::string(MFS_HOST) +
                  "/test/sld/72/3572/cut_image_1357_2.jpg=-=60_70_thumbnails.jpg");
    // A seeded member's thumbnail must start with the fixed 8-byte signature and differ from
    // another member's.
    const HttpResult known = Fetch(THUMB_HOST, ThumbnailPath("10002"));
    ASSERT_EQ(known.status, 200);
    ASSERT_GT(known.body.size(), 8u);
    EXPECT_EQ(known.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(Fetch(THUMB_HOST, ThumbnailPath("10003")).body, known.body);

    // An unknown id gives 404. So does the correct file name under another folder, which shows the
    // folder is checked. The correct path on WEB_HOST also gives 404, so only THUMB_HOST serves
    // thumbnails.
    EXPECT_EQ(Fetch(THUMB_HOST, ThumbnailPath("99999")).status, 404);
    const std::string wrongFolder =
        "/" + std::string(MFS_HOST) +
        "/test/sld/11/1111/cut_image_10002_2.jpg=-=60_70_thumbnails.jpg";
    EXPECT_EQ(Fetch(THUMB_HOST, wrongFolder).status, 404);
    EXPECT_EQ(Fetch(WEB_HOST, ThumbnailPath("10002")).status, 404);
}

TEST(WebContract, UpdateAreaServesItsFolderOnly) {
    const HttpResult version = Fetch(WEB_HOST, "/messenger/client/lumora/lumora_version.txt");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body, "[im]\nversion=3.14\nfilter=2\n");
    // Traversal, an encoded dot-dot and an empty name must all give 404 and never a file outside
    // the folder.
    for (const char* name : {"missing.txt", "../secret", "a/../../x", "%2e%2e/x", ""}) {
        EXPECT_EQ(Fetch(WEB_HOST, std::string("/messenger/client/lumora/") + name).status, 404)
            << name;
    }
}

// A program with a proxy setting (apt) sends the whole address: it is answered as the host
// it names answers, and the admin endpoints are not reached that way.
TEST(WebContract, RequestsThroughAProxyAreAnsweredAsTheHostTheyName) {
    // curl sends the full address to the site's own HTTP port, acting as the proxy.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(Site().HttpPort());
    const std::string version = "/messenger/client/lumora/lumora_version.txt";
    // An uppercased host with an explicit :80 must still be answered as WEB_HOST.
    std::string shouted = WEB_HOST;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const struct {
        std::string address;
        std::string answer;  // the body, a line break and the status
    } cases[] = {
        {"http://" + std::string(WEB_HOST) + version, "[im]\nversion=3.14\nfilter=2\n\n200"},
        {"http://" + shouted + ":80" + version, "[im]\nversion=3.14\nfilter=2\n\n200"},
        {"http://" + std::string(API_HOST) + version, "not found\n404"},
        {"http://127.0.0.1/_admin/members", "not found\n404"},
    };
    for (const auto& c : cases) {
        // --noproxy "" keeps proxy exemptions from the environment from sending the request
        // direct. -w appends a line break and the status. curl exits with 0 even on a 404, because
        // -f is not given.
        const ProgramRun run = RunProgram(
            {"curl", "-sS", "--noproxy", "", "--proxy", proxy, "-w", "\n%{http_code}", c.address});
        EXPECT_EQ(run.status, 0) << c.address;
        EXPECT_EQ(run.output, c.answer) << c.address;
    }
}

// The REST path is not served on WEB_HOST, and the id query is not served on API_HOST.
TEST(WebContract, UnknownHostsAndPathsAreNotFound) {
    EXPECT_EQ(Fetch(WEB_HOST, "/open/rest/server.php", true).status, 404);
    EXPECT_EQ(Fetch(API_HOST, "/messenger/client/client_api_get_id.php?email=x", true).status, 404);
    EXPECT_EQ(Fetch(WEB_HOST, "/messenger/client/nothing.php").status, 404);
}

}  // namespace
