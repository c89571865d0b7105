// Signed and unsigned site addresses, opening them, and the member-id lookup.
#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <sstream>

#include "FakeSite.h"
#include "RestTestSetup.h"
#include "common/Md5Hex.h"
#include "web/LookUpMemberId.h"
#include "web/SiteLinks.h"

namespace {

TEST(SiteLinks, SignedAddressesCarryIdDigestAndAuthMac) {
    SignInTestMember("123", "secret");
    const std::string digest = Md5Hex("secret");
    // Every signed address ends with this same sign-on query, built from the member id, the
    // password's MD5 and the auth_mac.
    const std::string signOn = "client_usr_id=123&password=" + digest +
                               "&auth_mac=" + Md5Hex("123" + digest + kTestKeys.authSalt);
    const std::string site = "http://www.veloria.com";
    // Page-specific parameters such as prof_id and about_id come before the sign-on fields. The
    // news feed uses its own path instead of a page parameter.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {HomePageUrl(), site + "/?page=my_home&" + signOn},
        {NewsFeedUrl(), site + "/messenger/client/client_api_newsfeed.php?" + signOn},
        {ProfilePageUrl("45"), site + "/?page=profile_view&prof_id=45&" + signOn},
        {CollectionPageUrl(), site + "/?page=collection&" + signOn},
        {VisitorsPageUrl(), site + "/?page=who_viewed&" + signOn},
        {ReportPageUrl("45"), site + "/?page=report_abuse&about_id=45&" + signOn},
        {TasksPageUrl(), site + "/?page=task_list&" + signOn},
        {VerificationPageUrl(), site + "/?page=certificate&" + signOn},
    };
    for (const auto& [built, expected] : cases) {
        EXPECT_EQ(built, expected);
    }
    EXPECT_EQ(AuthMac(), Md5Hex("123" + digest + kTestKeys.authSalt));
}

TEST(SiteLinks, LoginPagesHangOffTheSiteBaseUnsigned) {
    SiteEnvironment environment = SiteEnvironment::Current();
    environment.siteBase = "reg.example.com";
    SiteEnvironment::Install(environment);
    // The join, forgot and feedback pages use siteBase exactly as given, with no scheme added and
    // no sign-on query.
    EXPECT_EQ(JoinPageUrl(), "reg.example.com/?page=join");
    EXPECT_EQ(ForgotPageUrl(), "reg.example.com/?page=forgot");
    EXPECT_EQ(FeedbackPageUrl(), "reg.example.com/?page=feedback");
    // The environment is global, so siteBase is set back to IM_HOST for the tests that follow.
    environment.siteBase = IM_HOST;
    SiteEnvironment::Install(environment);
}

TEST(SiteLinks, OpenSitePageHandsTheAddressToTheBrowser) {
    // Naming the file by process id keeps separate test processes from sharing one log.
    // OpenSitePage writes the address there while the variable is set.
    const std::string log = "/tmp/lumora-open-url-" + std::to_string(getpid()) + ".log";
    setenv("LUMORA_OPEN_URL_LOG", log.c_str(), 1);
    SignInTestMember();
    OpenSitePage(TasksPageUrl());
    unsetenv("LUMORA_OPEN_URL_LOG");
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, TasksPageUrl());
    std::remove(log.c_str());
}

TEST(LookUpMemberId, ReadsTheIdOrFails) {
    FakeSite site;
    // Only a 200 answer whose body is a plain non-negative number yields an id. Negative, empty,
    // HTML, path-like and 150-digit bodies all fail and leave memberId empty.
    const std::vector<std::tuple<FakeSite::Answer, bool, std::string>> cases = {
        {{200, "4711"}, true, "4711"},
        {{200, "-999999"}, false, ""},
        {{200, ""}, false, ""},
        {{404, "4711"}, false, ""},
        {{200, "<html>error</html>"}, false, ""},
        {{200, "../4711"}, false, ""},
        {{200, std::string(150, '1')}, false, ""},
    };
    for (const auto& [answer, found, id] : cases) {
        site.Respond(answer);
        std::string memberId;
        EXPECT_EQ(LookUpMemberId("a+b@x.com", memberId), found) << answer.body;
        EXPECT_EQ(memberId, id) << answer.body;
    }
    const auto requests = site.Requests();
    ASSERT_EQ(requests.size(), cases.size());
    EXPECT_EQ(requests[0].path, "/messenger/client/client_api_get_id.php");
    // The decoded parameter still holds the +, so the address reaches the site unchanged.
    EXPECT_EQ(requests[0].params.find("email")->second, "a+b@x.com");

    std::string memberId;
    EXPECT_FALSE(LookUpMemberId("", memberId));
    // An empty address fails before any request is made, since the request count stays the same.
    EXPECT_EQ(site.Requests().size(), cases.size());
    site.PointHostsAt(1);
    // With the hosts pointed elsewhere, a lookup with a non-empty address also fails.
    EXPECT_FALSE(LookUpMemberId("13800000000", memberId));
}

}  // namespace
