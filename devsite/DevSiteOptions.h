#pragma once
// Everything the stand-in can be told at start, from the command line or by a test.
#include <string>
#include <utility>
#include <vector>

struct DevSiteOptions {
    int httpPort = 0;     // 0: a free port
    int xmppPort = 0;     // 0: a free port
    bool xmpp = true;     // start prosody and the system account
    std::string dataDir;  // prosody's files; empty: a new temporary folder, removed at stop
    std::string database = ":memory:";
    std::string siteIni;           // empty: site.ini of the program folder
    std::string regionDir;         // states.dat and cities.dat; empty: the program folder
    std::string updateDir;         // the update area's files; empty: no update area
    std::string programFolder;     // where hosts.map is written; empty: nowhere
    bool saveDemoAccount = false;  // also setup.ini with the demo account
    bool logRequests = true;
    std::vector<std::pair<std::string, std::string>> faults;  // endpoint, spec
};

// false with a message on a bad option; *help is set for --help.
bool ParseDevSiteOptions(int argc, char** argv, DevSiteOptions* options, bool* help,
                         std::string* error);
std::string DevSiteHelpText();
