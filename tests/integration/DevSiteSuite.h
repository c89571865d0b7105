#pragma once
// A test suite that shares one site stand-in: started before the suite's first test with
// its site keys installed, stopped after the last one once the site calls still running
// have ended. A suite that needs another configuration starts it in its own
// SetUpTestSuite with StartSite(config).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/integration/DevSiteFixture.h"
#include "web/RestCall.h"
#include "web/SiteKeys.h"

class DevSiteSuite : public testing::Test {
protected:
    static void StartSite(const DevSiteFixture::Config& config = {}) {
        site_ = new DevSiteFixture;
        std::string error;
        ASSERT_TRUE(site_->Start(config, &error)) << error;
        SiteKeys::Install(SiteKeys::Load(site_->Folder() + SiteKeys::kFileName));
    }
    static void StartSiteWithoutXmpp() {
        DevSiteFixture::Config config;
        config.xmpp = false;
        StartSite(config);
    }
    static void SetUpTestSuite() { StartSite(); }
    static void TearDownTestSuite() {
        RestCall::WaitUntilIdle(std::chrono::seconds(5));
        delete site_;
        site_ = nullptr;
    }

    static inline DevSiteFixture* site_ = nullptr;
};
