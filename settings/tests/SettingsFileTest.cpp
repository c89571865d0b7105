/*
 * Checks how the settings record passes through setup.ini. It covers what a load reads from a
 * fresh, partial, older or unwritable folder, what SaveSettings writes and in which order, how the
 * two passwords are stored protected, and when the account is blanked. Most tests build a record
 * with NonDefaultRecord and save it. They then load the file into a second record and compare the
 * two with ExpectSameSavedValues. Each test works in its own SettingsTestFolder, whose environment
 * overrides keep the secret key and the autostart entry inside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/LegacyScramble.h"
#include "platform/ProfileFile.h"
#include "settings/AutoStart.h"
#include "settings/SettingsFile.h"
#include "settings/tests/SettingsTestFolder.h"
#include "tests/support/ScopedUmask.h"

namespace {

// A record with a value different from its default in every field that is saved.
AppSettings NonDefaultRecord(const std::string& folder) {
    // Loading first gives the record this folder's paths; SaveSettings is given no folder of its
    // own, yet the tests find its output in this folder.
    AppSettings s;
    LoadSettings(s, folder);
    s.userName = "member@example.com";
    // A space, ';' and '=' in the password check that the stored value does not break its line.
    s.password = "pa ss;word=1";
    s.memberId = "1357";
    s.saveAccount = 0;
    s.startAutoConnect = 1;
    s.enterSend = 0;
    s.chatSound = 0;
    s.sysMsgSound = 0;
    s.recvShow = 0;
    s.closeHint = 0;
    s.closeMode = 2;
    s.onlineHint = 0;
    s.sysNotify = 0;
    s.chatNotify = 0;
    s.x = -20;
    s.y = 30;
    s.width = 640;
    s.height = 480;
    s.useProxy = 1;
    s.proxyType = 1;
    s.proxyServer = "proxy.example.com";
    s.proxyPort = 1080;
    s.proxyUserName = "puser";
    s.proxyPassword = "ppass";
    s.chatSoundFile = "/sounds/a.wav";
    s.sysMsgSoundFile = "/sounds/b.wav";
    // Written to the file in decimal: 0x11120041 = 286392385.
    s.mainWndHotKey = 0x11120041u;
    return s;
}

// Compares only the fields that SaveSettings writes; folder-derived paths, run and autoStart are
// left out.
void ExpectSameSavedValues(const AppSettings& a, const AppSettings& b) {
    EXPECT_EQ(a.userName, b.userName);
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(a.memberId, b.memberId);
    EXPECT_EQ(a.saveAccount, b.saveAccount);
    EXPECT_EQ(a.startAutoConnect, b.startAutoConnect);
    EXPECT_EQ(a.enterSend, b.enterSend);
    EXPECT_EQ(a.chatSound, b.chatSound);
    EXPECT_EQ(a.sysMsgSound, b.sysMsgSound);
    EXPECT_EQ(a.recvShow, b.recvShow);
    EXPECT_EQ(a.closeHint, b.closeHint);
    EXPECT_EQ(a.closeMode, b.closeMode);
    EXPECT_EQ(a.onlineHint, b.onlineHint);
    EXPECT_EQ(a.sysNotify, b.sysNotify);
    EXPECT_EQ(a.chatNotify, b.chatNotify);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.useProxy, b.useProxy);
    EXPECT_EQ(a.proxyType, b.proxyType);
    EXPECT_EQ(a.proxyServer, b.proxyServer);
    EXPECT_EQ(a.proxyPort, b.proxyPort);
    EXPECT_EQ(a.proxyUserName, b.proxyUserName);
    EXPECT_EQ(a.proxyPassword, b.proxyPassword);
    EXPECT_EQ(a.chatSoundFile, b.chatSoundFile);
    EXPECT_EQ(a.sysMsgSoundFile, b.sysMsgSoundFile);
    EXPECT_EQ(a.mainWndHotKey, b.mainWndHotKey);
}

}  // namespace

TEST(SettingsFile, FreshFolderKeepsDefaultsAndWritesOnlyTheRunFlag) {
    SettingsTestFolder dir;
    AppSettings s;

    ASSERT_TRUE(LoadSettings(s, dir.Folder()));

    // A load on a fresh folder writes just the run flag; no setup or user key appears until a
    // save.
    EXPECT_EQ(dir.Lines("setup.ini"), (std::vector<std::string>{"[im]", "run=1"}));
    const std::string f = dir.Folder();
    EXPECT_EQ(s.programFolder, f);
    EXPECT_EQ(s.soundsFolder, f + "Sounds/");
    EXPECT_EQ(s.avatarFolder, f + "Avatar/");
    EXPECT_EQ(s.skinFile, f + "face/lumora_talk.urf");
    EXPECT_EQ(s.versionFile, f + "version.ini");
    EXPECT_EQ(s.chatSoundFile, f + "Sounds/msg.wav");
    EXPECT_EQ(s.sysMsgSoundFile, f + "Sounds/notify.wav");
    EXPECT_EQ(s.filterFile, f + "filter.dat");
    EXPECT_EQ(s.emoticonFolder, f + "emoticon/");
    EXPECT_EQ(s.emoticonListFile, f + "emoticon/emoticon.ini");
    EXPECT_EQ(s.logFile, f + "log.txt");
    EXPECT_EQ(s.thumbnailHost, THUMB_HOST);
    EXPECT_EQ(s.thumbnailPathPrefix, std::string("/") + MFS_HOST + "/test/sld/");
    // The load creates the Avatar folder but leaves Sounds absent.
    EXPECT_TRUE(std::filesystem::is_directory(s.avatarFolder));
    EXPECT_FALSE(std::filesystem::exists(s.soundsFolder));

    EXPECT_EQ(s.saveAccount, 1);
    EXPECT_EQ(s.enterSend, 1);
    EXPECT_EQ(s.closeHint, 1);
    // The record holds the flag found before the load, which is 0 with no file, while the file now
    // holds 1 for this run.
    EXPECT_EQ(s.run, 0);
    EXPECT_EQ(s.autoStart, 0);
    EXPECT_TRUE(s.userName.empty());
}

TEST(SettingsFile, TheAvatarFolderIsTheUsersAloneWhateverTheUmask) {
    namespace fs = std::filesystem;
    // With umask 0 a new folder would get every permission, so owner_all alone shows that the load
    // sets the mode itself. The existing case shows it also narrows a folder already open to all.
    const ScopedUmask permissive(0);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "made by an earlier version" : "new");
        SettingsTestFolder dir;
        if (existing) {
            fs::create_directory(dir.Folder() + "Avatar");
            fs::permissions(dir.Folder() + "Avatar", fs::perms::all);
        }
        AppSettings s;
        ASSERT_TRUE(LoadSettings(s, dir.Folder()));
        EXPECT_EQ(fs::status(s.avatarFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

TEST(SettingsFile, FolderWithoutTrailingSlashGetsOne) {
    SettingsTestFolder dir;
    AppSettings s;
    std::string folder = dir.Folder();
    // Drops the trailing '/' so the load must add it back.
    folder.pop_back();
    ASSERT_TRUE(LoadSettings(s, folder));
    EXPECT_EQ(s.programFolder, dir.Folder());
}

TEST(SettingsFile, MissingKeysOfAnExistingFileReadTheirOwnDefaults) {
    SettingsTestFolder dir;
    dir.Write("setup.ini", "[setup]\nEnterSend=0\nChatSoundFile=\n[im]\nrun=1\n");
    AppSettings s;
    ASSERT_TRUE(LoadSettings(s, dir.Folder()));
    // In an existing file a missing SaveAccount reads 0, unlike the fresh-folder default of 1.
    // ChatSound, OnlineHint and CloseHint read 1, and an empty ChatSoundFile falls back to the
    // default sound path.
    EXPECT_EQ(s.saveAccount, 0);
    EXPECT_EQ(s.enterSend, 0);
    EXPECT_EQ(s.chatSound, 1);
    EXPECT_EQ(s.onlineHint, 1);
    EXPECT_EQ(s.closeHint, 1);
    EXPECT_EQ(s.proxyPort, 0);
    EXPECT_EQ(s.chatSoundFile, dir.Folder() + "Sounds/msg.wav");
    EXPECT_EQ(s.run, 1) << "an unclean end of the last run must be seen";
}

TEST(SettingsFile, SavedRecordLoadsBackWithSecretsProtected) {
    SettingsTestFolder dir;
    AppSettings saved = NonDefaultRecord(dir.Folder());
    ASSERT_TRUE(SaveSettings(saved, false));

    const ProfileFile ini(dir.PathOf("setup.ini"));
    for (const auto& [section, key, plain] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"user", "password", saved.password},
             {"setup", "ProxyPassword", saved.proxyPassword}}) {
        // Reads up to 4095 characters, the limit the loader keeps for ProxyPassword. Each stored
        // secret must carry the enc: prefix and hold no plain copy.
        const std::string stored = ini.GetString(section, key, "", 4095);
        EXPECT_TRUE(stored.starts_with("enc:")) << key;
        EXPECT_EQ(stored.find(plain), std::string::npos) << key;
    }
    EXPECT_EQ(ini.GetString("setup", "MainWndHotKey"), "286392385");

    AppSettings loaded;
    ASSERT_TRUE(LoadSettings(loaded, dir.Folder()));
    ExpectSameSavedValues(saved, loaded);
}

// The file a client writes keeps its keys, their order and their spelling, which the
// browser control, the updater and earlier versions read.
TEST(SettingsFile, SavedFileHoldsEveryKeyInItsOrder) {
    SettingsTestFolder dir;
    ASSERT_TRUE(SaveSettings(NonDefaultRecord(dir.Folder()), false));
    std::vector<std::string> lines = dir.Lines("setup.ini");
    // Protected values are masked, so the comparison checks only that the key is present with the
    // enc: prefix.
    for (std::string& line : lines) {
        if (line.find("=enc:") != std::string::npos) {
            line = line.substr(0, line.find("=enc:")) + "=<protected>";
        }
    }
    const std::string f = dir.Folder();
    // The list fixes key spelling and order: [im] first, then [setup], with the account keys last
    // in [user].
    EXPECT_EQ(lines, (std::vector<std::string>{"[im]",
                                               "run=1",
                                               "version=3.13",
                                               "[setup]",
                                               "SaveAccount=0",
                                               "EnterSend=0",
                                               "ChatSound=0",
                                               "SysMsgSound=0",
                                               "RecvShow=0",
                                               "CloseHint=0",
                                               "CloseMode=2",
                                               "OnlineHint=0",
                                               "SysNotify=0",
                                               "ChatNotify=0",
                                               "x=-20",
                                               "y=30",
                                               "width=640",
                                               "height=480",
                                               "StartAutoConnect=1",
                                               "UseProxy=1",
                                               "ProxyType=1",
                                               "ProxyServer=proxy.example.com",
                                               "ProxyPort=1080",
                                               "ProxyUserName=puser",
                                               "ProxyPassword=<protected>",
                                               "ChatSoundFile=/sounds/a.wav",
                                               "SysMsgSoundFile=/sounds/b.wav",
                                               "MainWndHotKey=286392385",
                                               "[user]",
                                               "name=member@example.com",
                                               "password=<protected>",
                                               "id=1357"}));
}

TEST(SettingsFile, LongPasswordIsKeptWhole) {
    SettingsTestFolder dir;
    AppSettings saved = NonDefaultRecord(dir.Folder());
    // 150 ASCII bytes plus two bytes above 0x7F, so neither the length nor the non-ASCII bytes may
    // be lost on the round trip.
    saved.password = std::string(150, 'p') + "\xb2\xbf";
    ASSERT_TRUE(SaveSettings(saved, false));
    AppSettings loaded;
    LoadSettings(loaded, dir.Folder());
    EXPECT_EQ(loaded.password, saved.password);
}

TEST(SettingsFile, OlderFilesKeepTheirPasswords) {
    SettingsTestFolder dir;
    // An older file: the password in LegacyScramble form without the enc: prefix and the proxy
    // password in plain text, both still read.
    dir.Write("setup.ini", "[user]\nname=m@example.com\npassword=" + LegacyScramble("old:pw") +
                               "\n[setup]\nProxyPassword=plain proxy\n");
    AppSettings s;
    LoadSettings(s, dir.Folder());
    EXPECT_EQ(s.password, "old:pw");
    EXPECT_EQ(s.proxyPassword, "plain proxy");
}

TEST(SettingsFile, ProtectedValueOfAnotherUserReadsEmpty) {
    SettingsTestFolder dir;
    AppSettings saved = NonDefaultRecord(dir.Folder());
    ASSERT_TRUE(SaveSettings(saved, false));
    // Removing config/lumora under XDG_CONFIG_HOME drops the key, as if another user had written
    // the file. Protected values then read empty while plain keys still load.
    std::filesystem::remove_all(dir.ConfigHome() + "/lumora");  // this user's key is gone
    AppSettings loaded;
    LoadSettings(loaded, dir.Folder());
    EXPECT_EQ(loaded.password, "");
    EXPECT_EQ(loaded.proxyPassword, "");
    EXPECT_EQ(loaded.userName, saved.userName);
}

TEST(SettingsFile, SecretThatCannotBeProtectedIsNotWrittenInTheClear) {
    SettingsTestFolder dir;
    AppSettings s = NonDefaultRecord(dir.Folder());
    // Points the key file into a folder that does not exist, so the secrets cannot be protected.
    dir.Override("LUMORA_SECRET_KEY_FILE", dir.Folder() + "missing/secret.key");
    // The save reports failure but still writes the rest: the name is there and neither password
    // appears in plain form.
    EXPECT_FALSE(SaveSettings(s, false));
    const std::string file = dir.Read("setup.ini");
    EXPECT_EQ(file.find(s.password), std::string::npos);
    EXPECT_EQ(file.find(s.proxyPassword), std::string::npos);
    EXPECT_EQ(ProfileFile(dir.PathOf("setup.ini")).GetString("user", "name"), s.userName);
}

TEST(SettingsFile, AccountIsBlankedOnlyWhenExitingWithoutSaveAccount) {
    struct Case {
        int saveAccount;
        bool exiting;
        bool accountKept;
    };
    for (const Case& c :
         std::vector<Case>{{0, true, false}, {0, false, true}, {1, true, true}, {1, false, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "SaveAccount " << c.saveAccount << " exiting " << c.exiting);
        SettingsTestFolder dir;
        AppSettings s = NonDefaultRecord(dir.Folder());
        s.saveAccount = c.saveAccount;
        ASSERT_TRUE(SaveSettings(s, c.exiting));

        const ProfileFile ini(dir.PathOf("setup.ini"));
        EXPECT_EQ(ini.GetString("user", "name"), c.accountKept ? s.userName : "");
        EXPECT_EQ(ini.GetString("user", "id"), c.accountKept ? s.memberId : "");
        // The default "missing" tells a blanked password, present but empty, apart from a kept
        // one, which reads non-empty.
        EXPECT_EQ(ini.GetString("user", "password", "missing").empty(), !c.accountKept);
        // An exit writes run=0; a save during the run keeps 1, which a later load reads as an
        // unclean end.
        EXPECT_EQ(ini.GetString("im", "run"), c.exiting ? "0" : "1");
        EXPECT_EQ(ini.GetString("im", "version"), "3.13");
        // The version is written to both setup.ini and version.ini.
        EXPECT_EQ(ProfileFile(dir.PathOf("version.ini")).GetString("im", "version"), "3.13");
    }
}

TEST(SettingsFile, SaveKeepsTheUpdatersPartOfTheVersionFile) {
    SettingsTestFolder dir;
    // version.ini starts with an older [im] version and a [files] section that the save must leave
    // alone.
    dir.Write("version.ini", "[im]\nversion=3.10\n[files]\nlumora_talk=3.10\n");
    AppSettings s;
    LoadSettings(s, dir.Folder());
    ASSERT_TRUE(SaveSettings(s, true));
    const ProfileFile version(dir.PathOf("version.ini"));
    EXPECT_EQ(version.GetString("im", "version"), "3.13");
    EXPECT_EQ(version.GetString("files", "lumora_talk"), "3.10");
}

TEST(SettingsFile, UnwritableDataFolderFailsButKeepsDefaults) {
    SettingsTestFolder dir;
    dir.Write("plain-file", "");
    // LUMORA_DATA_DIR points below a plain file, so the folder cannot be created and both load and
    // save fail.
    dir.Override("LUMORA_DATA_DIR", dir.PathOf("plain-file/data"));
    AppSettings s;
    EXPECT_FALSE(LoadSettings(s, dir.Folder()));
    // Defaults still fill the record after the failed load.
    EXPECT_EQ(s.saveAccount, 1);
    EXPECT_EQ(s.chatSoundFile, dir.Folder() + "Sounds/msg.wav");
    EXPECT_FALSE(SaveSettings(s, true));
}

TEST(SettingsFile, AutoStartIsReadWithTheSettings) {
    SettingsTestFolder dir;
    // The autostart entry is set before any setup.ini exists. The second pass adds a file without
    // an autostart key, so the value read comes from the entry.
    SetAutoStart(dir.Folder(), true);
    for (const bool withFile : {false, true}) {
        if (withFile) {
            dir.Write("setup.ini", "[setup]\nSaveAccount=1\n");
        }
        AppSettings s;
        LoadSettings(s, dir.Folder());
        EXPECT_EQ(s.autoStart, 1) << "setup.ini present: " << withFile;
    }
}

TEST(AppSettings, LogsInAtStartWithAReasonAndASavedAccount) {
    struct Case {
        int autoConnect;
        int run;
        const char* user;
        const char* password;
        bool logsIn;
    };
    // A login at start needs auto-connect or an unclean last run (run=1), plus both a user name
    // and a password; each false case drops one of these.
    const Case cases[] = {
        {1, 0, "demo@veloria.com", "secret", true},  {0, 1, "demo@veloria.com", "secret", true},
        {0, 0, "demo@veloria.com", "secret", false}, {1, 0, "", "secret", false},
        {1, 1, "demo@veloria.com", "", false},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.startAutoConnect = c.autoConnect;
        s.run = c.run;
        s.userName = c.user;
        s.password = c.password;
        EXPECT_EQ(s.LogsInAtStart(), c.logsIn) << c.autoConnect << c.run << c.user << c.password;
    }
}
