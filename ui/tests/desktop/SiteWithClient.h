#pragma once
// The stand-in with the demo account saved in its program folder, and the client's copy.
#include <string>

#include "tests/integration/DevSiteFixture.h"

class DevSite;

class SiteWithClient {
public:
    bool Start(std::string* error);
    const std::string& Folder() const { return site_.Folder(); }
    DevSite& Site() { return site_.Site(); }
    // A setting of the client's "setup.ini", before it starts.
    void Set(const char* key, int value);
    // The client of this machine has logged in (waits up to 15 s).
    static bool LoggedIn();

private:
    DevSiteFixture site_;
};
