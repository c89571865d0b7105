#pragma once
// Where the updater works and whom it talks to. Production values are the defaults;
// tests point the host at a loopback server and the folder at a temporary one.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Hosts.h"

// The version file and the download folder on the web server.
inline constexpr const char* kVersionFileUrlPath = "/messenger/client/lumora/lumora_version.txt";
inline constexpr const char* kUpdateUrlFolder = "/messenger/client/lumora/";
// Files of the data folder, which the updater writes.
inline constexpr const char* kLocalVersionFile = "version.ini";
inline constexpr const char* kUpdateFile = "update.ini";
// Files of the program folder.
inline constexpr const char* kUpdateKeyFile = "update_key.pub";
inline constexpr const char* kClientProgram = "lumora_talk";
// The updater's single-instance mutex.
inline constexpr const char* kUpdaterMutexName = "3DBB1881-380A-0053-E6CD-73B3135C2D52";

struct UpdaterContext {
    std::string programFolder;  // with a trailing "/"
    std::string dataFolder;     // with a trailing "/"
    // An installed program folder belongs to the system's package manager: the updater
    // then replaces nothing and hands a newer version to the desktop's package manager.
    bool programFolderWritable = true;
    // How long the package manager may stay silent (no progress, no answer) before the
    // updater gives up on it; a download or an authorisation dialog reports on the way.
    int packageSilenceLimitMs = 120000;
    // How long a client asked to end for a restart may take to save and go.
    int clientExitGraceMs = 10000;
    std::string webHost = WEB_HOST;
    int webPort = 80;
    uint32_t timeoutMs = 1000;
    // The version check from connecting to its last byte. A start is held up no longer
    // than this by a site that cannot be reached or answers slowly; the check then finds
    // no update and the client starts.
    long checkLimitMs = 3000;
    int retryWaitMs = 1000;   // between attempts to put a file in place
    int launchWaitMs = 3000;  // after the client was started, before the process ends
    int attempts = 5;
    // What the updater was started with ("?uid=", "/log"), handed to the client unchanged:
    // the updater has no options of its own.
    std::vector<std::string> clientArguments;
};
