#include "tests/integration/DevSiteFixture.h"

#include <stdlib.h>

#include <filesystem>

#include "common/Md5Hex.h"
#include "platform/HostMap.h"

namespace {

// The repository's dist/ holds the files the stand-in and the client share.
std::string DistFolder() {
    return std::string(LUMORA_SOURCE_DIR) + "/dist/";
}

}  // namespace

bool DevSiteFixture::Start(const Config& config, std::string* error) {
    std::string pattern = std::filesystem::temp_directory_path() / "veloria-site-test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a temporary program folder";
        return false;
    }
    folder_ = pattern + "/";
    std::error_code failed;
    for (const char* name : {"site.ini", "states.dat", "cities.dat"}) {
        std::filesystem::copy_file(DistFolder() + name, folder_ + name, failed);
        if (failed) {
            *error = "cannot copy " + DistFolder() + name;
            return false;
        }
    }
    DevSiteOptions options;
    options.xmpp = config.xmpp;
    options.siteIni = folder_ + "site.ini";
    options.regionDir = folder_;
    options.updateDir = config.updateDir;
    options.programFolder = folder_;
    options.saveDemoAccount = config.saveDemoAccount;
    options.logRequests = false;
    options.faults = config.faults;
    site_ = std::make_unique<DevSite>(options);
    if (!site_->Start(error)) {
        return false;
    }
    setenv("LUMORA_HOST_MAP", (folder_ + "hosts.map").c_str(), 1);
    HostMap::Reload();
    return true;
}

void DevSiteFixture::Stop() {
    if (site_) {
        site_->Stop();
        site_.reset();
        unsetenv("LUMORA_HOST_MAP");
        HostMap::Reload();
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

std::unique_ptr<XmppSession> DevSiteFixture::LoginMember(int uid, const std::string& sitePassword,
                                                         std::chrono::milliseconds timeout) const {
    auto session = std::make_unique<XmppSession>(site_->XmppPort(), std::to_string(uid),
                                                 Md5Hex(sitePassword), "test");
    if (!session->Start(timeout)) {
        return nullptr;
    }
    return session;
}
