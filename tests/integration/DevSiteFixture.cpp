/*
 * Starts a DevSite in a fresh temporary program folder, and logs members into it over XMPP. Start
 * copies three shared files from the repository's dist folder, points the site's options at that
 * folder, and starts the site. Only once the site is up does it aim LUMORA_HOST_MAP at the
 * folder's hosts.map and reload the host map, so a failed start leaves name resolution as it was.
 * Stop undoes that environment change only when a site exists, then drops the folder. LoginMember
 * reads the site's XMPP port, so it needs a started site.
 */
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
    folder_ = std::make_unique<TempFolder>();
    std::error_code failed;
    // Copying stops at the first file that fails, and the error names the source path that could
    // not be copied.
    for (const char* name : {"site.ini", "states.dat", "cities.dat"}) {
        std::filesystem::copy_file(DistFolder() + name, Folder() + name, failed);
        if (failed) {
            *error = "cannot copy " + DistFolder() + name;
            return false;
        }
    }
    DevSiteOptions options;
    options.xmpp = config.xmpp;
    options.siteIni = Folder() + "site.ini";
    options.regionDir = Folder();
    options.updateDir = config.updateDir;
    options.programFolder = Folder();
    options.saveDemoAccount = config.saveDemoAccount;
    options.logRequests = false;
    options.faults = config.faults;
    site_ = std::make_unique<DevSite>(options);
    // On failure the site's own message is already in error, and the host map is left untouched.
    if (!site_->Start(error)) {
        return false;
    }
    setenv("LUMORA_HOST_MAP", (Folder() + "hosts.map").c_str(), 1);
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
    folder_.reset();
}

std::unique_ptr<XmppSession> DevSiteFixture::LoginMember(int uid, const std::string& sitePassword,
                                                         std::chrono::milliseconds timeout) const {
    // The account password is the MD5 hex digest of the site password, the same form the seeded
    // accounts hold.
    auto session = std::make_unique<XmppSession>(site_->XmppPort(), std::to_string(uid),
                                                 Md5Hex(sitePassword), "test");
    if (!session->Start(timeout)) {
        return nullptr;
    }
    return session;
}
