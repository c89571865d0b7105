// The control against the site stand-in: the share link it signs and the machine check it
// keys are accepted by a site that reads the same site.ini.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include "common/LegacyScramble.h"
#include "control/tests/ControlTestSupport.h"
#include "control/tests/HostProcess.h"
#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"
#include "platform/Registry.h"

namespace {
constexpr const char* kSitePage = "https://www.veloria.com/member/10001";

class ControlAgainstSite : public ::testing::Test {
protected:
    void SetUp() override {
        // The site reads the same site.ini that the host is given. It serves pages without XMPP or
        // request logging and takes the map folder as its program folder.
        DevSiteOptions options;
        options.xmpp = false;
        options.logRequests = false;
        options.siteIni = siteIni_;
        options.regionDir = std::string(LUMORA_SOURCE_DIR) + "/dist";
        options.programFolder = mapFolder_.Path();
        site_ = std::make_unique<DevSite>(options);
        std::string error;
        ASSERT_TRUE(site_->Start(&error)) << error;
        // The host resolves addresses through hosts.map in that folder; overwrite is on, so an
        // earlier value of the variable cannot win.
        setenv("LUMORA_HOST_MAP", (mapFolder_.Path() + "hosts.map").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("LUMORA_HOST_MAP");
        if (site_)
            site_->Stop();
    }

    // A host beside a client that saved the demo member's account.
    std::unique_ptr<HostProcess> StartHost() {
        // The client config holds the demo member's id and scrambled password, and the host also
        // receives the text of site.ini.
        return std::make_unique<HostProcess>(
            "[user]\nid=" + std::to_string(DemoAccount::kUid) +
                "\npassword=" + LegacyScramble(DemoAccount::kPassword) + "\n",
            ReadText(siteIni_));
    }

    const std::string siteIni_ = std::string(LUMORA_SOURCE_DIR) + "/dist/site.ini";
    TempFolder mapFolder_;
    std::unique_ptr<DevSite> site_;
};
}  // namespace

TEST_F(ControlAgainstSite, MachineCheckIsAcceptedAndRemembered) {
    // Removing the key first makes any remembered value come from this run alone.
    Registry::DeleteKey(RegistryRoot::LocalMachine, "SOFTWARE\\lumora");
    // A fixed disk whose serial has leading spaces, plus one adapter, make up the machine
    // identity.
    FakeDeviceTree devices("  12WD-SER 1", "02:fc:00:00:00:09");
    auto host = StartHost();
    // SafeCheck answers with a null result while the check itself may still be running.
    EXPECT_TRUE(host->Call(kSitePage, "SafeCheck", R"(["10001"])")["result"].isNull());
    // Closing stdin ends the host's read loop. The host then waits for the unfinished check before
    // exiting with 0, and only after that is the member id expected in the registry.
    host->CloseInput();
    EXPECT_EQ(host->Wait(), 0);
    EXPECT_EQ(Registry::ReadString(RegistryRoot::LocalMachine, "SOFTWARE\\lumora", "nFlagS"),
              "10001");
}

TEST_F(ControlAgainstSite, SharedAddressCarriesASignOnTheSiteAccepts) {
    // The old log is removed so that only this run's address is read.
    std::remove(OpenUrlLogPath().c_str());
    auto host = StartHost();
    EXPECT_TRUE(host->Call(kSitePage, "ShareTolumora", R"(["http://www.veloria.com/x"])")
                    .isMember("result"));
    host.reset();
    std::string opened = ReadText(OpenUrlLogPath());
    const std::string prefix = "http://www.veloria.com/?page=share_create_url";
    // rfind at position 0 checks that the logged address begins with the prefix.
    ASSERT_EQ(opened.rfind(prefix, 0), 0u) << opened;
    // The stand-in has no share page; its member home checks the same sign-on fields.
    const std::string path =
        "/?page=my_home" + opened.substr(prefix.size(), opened.size() - prefix.size() - 1);
    // The path keeps everything after the prefix except the log's closing newline, so
    // "...share_create_url&client_usr_id=..." becomes "/?page=my_home&client_usr_id=...".
    httplib::Client client("127.0.0.1", site_->HttpPort());
    // The Host header selects the site's virtual host on the loopback server.
    const auto answer = client.Get(path.c_str(), {{"Host", "www.veloria.com"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // Finding the member id in the page is taken as the site accepting the sign-on fields.
    EXPECT_NE(answer->body.find("10001"), std::string::npos) << answer->body;
}
