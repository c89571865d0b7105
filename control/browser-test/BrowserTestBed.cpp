#include "control/browser-test/BrowserTestBed.h"

#include <stdlib.h>

#include <filesystem>

#include "devsite/DevSite.h"
#include "platform/RuntimeDir.h"

namespace fs = std::filesystem;

BrowserTestBed::BrowserTestBed() {
    const std::string folder = programFolder_.Path();
    for (const char* file :
         {"parlo-host", "ParloWebCom.so", "parlo-host.json", "parlo-host-firefox.json"}) {
        // This overload of copy_file throws when the source is missing or the target already
        // exists.
        fs::copy_file(fs::path(LUMORA_PROGRAM_DIR) / file, folder + file);
    }
    fs::copy_file(std::string(LUMORA_SOURCE_DIR) + "/dist/site.ini", folder + "site.ini");
    DevSiteOptions options;
    options.xmpp = false;
    options.logRequests = false;
    options.siteIni = folder + "site.ini";
    options.regionDir = std::string(LUMORA_SOURCE_DIR) + "/dist";
    options.programFolder = folder;
    options.saveDemoAccount = true;
    site_ = std::make_unique<DevSite>(options);
    if (!site_->Start(&problem_))
        problem_ = "the site stand-in did not start: " + problem_;
}

BrowserTestBed::~BrowserTestBed() = default;

bool BrowserTestBed::InstallHost() const {
    const std::string command = programFolder_.Path() + "parlo-host --install >/dev/null";
    // system returns 0 only when the shell ran the command and it exited with 0.
    return system(command.c_str()) == 0;
}

std::string BrowserTestBed::SiteUrl(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(site_->HttpPort()) + path;
}

std::string BrowserTestBed::ProfileFolder(Browser browser) {
    // Chromium's profile is its folder under the XDG config home, the same one whose
    // NativeMessagingHosts folder the install step writes.
    return browser == Browser::Firefox ? HomeDir() + "/parlo-test-firefox"
                                       : XdgConfigHome() + "chromium";
}
