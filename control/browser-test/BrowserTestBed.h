#pragma once
// What the browser tests and the benchmark stand on: the site stand-in (no XMPP) on a free
// port, and a program folder with the host, the control library, the host manifests, the
// site's keys, the stand-in's host map and the demo member's saved account. The host's
// manifest is installed with `parlo-host --install` into the user folders of the calling
// process: Chromium's is the profile ProfileFolder(Chromium), Firefox's is HOME's.
#include <memory>
#include <string>

#include "control/browser-test/BrowserSession.h"
#include "tests/support/TempFolder.h"

class DevSite;

class BrowserTestBed {
public:
    BrowserTestBed();
    ~BrowserTestBed();
    BrowserTestBed(const BrowserTestBed&) = delete;
    BrowserTestBed& operator=(const BrowserTestBed&) = delete;

    // Empty when everything started, else what did not.
    const std::string& Problem() const { return problem_; }

    bool InstallHost() const;
    // With a trailing "/".
    std::string ProgramFolder() const { return programFolder_.Path(); }
    DevSite& Site() { return *site_; }
    // "http://<host>:<stand-in port>" + path.
    std::string SiteUrl(const std::string& host, const std::string& path) const;
    // The browser's profile in the user folders of the calling process; for Chromium the
    // one whose NativeMessagingHosts folder the install step writes.
    static std::string ProfileFolder(Browser browser);

private:
    TempFolder programFolder_;
    std::unique_ptr<DevSite> site_;
    std::string problem_;
};
