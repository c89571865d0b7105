#pragma once
// The site stand-in for integration tests: a DevSite in this process on free loopback
// ports with its prosody child, a temporary program folder holding hosts.map, site.ini,
// states.dat and cities.dat, and LUMORA_HOST_MAP pointing at that hosts.map so every
// CHttpClient and XMPP connection of the test reaches the stand-in. Start one per test
// program (in SetUpTestSuite or a gtest Environment), not one per test: prosody takes a
// few tenths of a second to start.
//
//   static DevSiteFixture site;            // e.g. a static member of the test suite
//   ASSERT_TRUE(site.Start(&error)) << error;
//   site.Folder()                           // the program folder, with a trailing "/"
//   site.LoginMember(10002, "123456")       // an XMPP session of a seeded member
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"
#include "devsite/XmppSession.h"
#include "tests/support/TempFolder.h"

class DevSiteFixture {
public:
    struct Config {
        bool xmpp = true;
        std::string updateDir;
        std::vector<std::pair<std::string, std::string>> faults;  // endpoint, spec
        // setup.ini with the demo account; its password is protected with the key that
        // LUMORA_SECRET_KEY_FILE names (set it, or the user's own key is used).
        bool saveDemoAccount = false;
    };

    DevSiteFixture() = default;
    ~DevSiteFixture() { Stop(); }
    DevSiteFixture(const DevSiteFixture&) = delete;
    DevSiteFixture& operator=(const DevSiteFixture&) = delete;

    bool Start(std::string* error) { return Start(Config{}, error); }
    bool Start(const Config& config, std::string* error);
    // Stops the stand-in and prosody, removes the folder, unsets LUMORA_HOST_MAP.
    void Stop();

    DevSite& Site() { return *site_; }
    const std::string& Folder() const { return folder_->Path(); }
    int HttpPort() const { return site_->HttpPort(); }
    int XmppPort() const { return site_->XmppPort(); }

    // A member logged in over XMPP with the digest of the site password; null on failure.
    std::unique_ptr<XmppSession> LoginMember(
        int uid, const std::string& sitePassword,
        std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    std::unique_ptr<DevSite> site_;
    std::unique_ptr<TempFolder> folder_;
};
