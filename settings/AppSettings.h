#pragma once
// The client's settings record: every path derived from the program folder, the values
// of "setup.ini" and, beside them, the account texts. One process-wide instance, filled
// at start-up by LoadSettings (SettingsFile.h); tests build their own.
#include <string>

#include "common/Hosts.h"

// Written as [im] version into "setup.ini" and "version.ini" ("%.2f" of 3.13).
inline constexpr const char* kClientVersion = "3.13";

class AppSettings {
public:
    // The process-wide record: one per process because the start-up, the login thread and
    // the exit sequence all read and write it, and none of them owns the others.
    static AppSettings& Instance();

    // The login panel connects by itself: automatic connection is on, or a reconnect is
    // wanted (also one the last run still wanted).
    bool ConnectsByItself() const;
    // … and at start there is a saved account to connect with.
    bool LogsInAtStart() const;

    // Paths, all with "/" separators; folders end in "/". Empty until LoadSettings. What
    // the client writes lies in the data folder, which is the program folder unless that
    // is read-only (an installed program).
    std::string programFolder;
    std::string dataFolder;
    std::string soundsFolder;
    std::string avatarFolder;
    std::string thumbnailHost = THUMB_HOST;
    std::string thumbnailPathPrefix = std::string("/") + MFS_HOST + "/test/sld/";
    std::string skinFile;
    std::string versionFile;
    std::string chatSoundFile;
    std::string sysMsgSoundFile;
    std::string filterFile;
    std::string emoticonFolder;
    std::string emoticonListFile;
    std::string logFile;

    // [im] run as read at start-up; afterwards the login panel's reconnect-wanted flag.
    int run = 0;
    int saveAccount = 1;
    int startAutoConnect = 0;
    int enterSend = 1;
    int chatSound = 1;
    int sysMsgSound = 1;
    int recvShow = 1;
    int closeHint = 1;
    int closeMode = 0;
    int onlineHint = 1;
    // Site notices through the desktop's notification service: 1 yes, 0 no, -1 as the
    // desktop suits (yes where the client may not place its own pop-ups).
    int sysNotify = -1;
    // Chat mail whose window is not the active one is announced by the desktop as well.
    int chatNotify = 1;
    // Whether the auto-start entry is set; never stored in "setup.ini".
    int autoStart = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int useProxy = 0;
    // 0 HTTP proxy, 1 SOCKS5 proxy.
    int proxyType = 0;
    int proxyPort = 0;
    std::string proxyServer;
    std::string proxyUserName;
    std::string proxyPassword;  // plain in memory, protected in the file
    unsigned mainWndHotKey = 0;

    // The account texts: the user name (e-mail or mobile number) last used, its password
    // (plain in memory, protected in the file) and the member id resolved at login.
    std::string userName;
    std::string password;
    std::string memberId;

    // The base in front of the site-page paths; "RegUrl" in the registry overrides it.
    std::string siteBase = IM_HOST;
};
