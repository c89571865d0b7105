#include "settings/SettingsFile.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/ProfileFile.h"
#include "platform/RuntimeDir.h"
#include "platform/StoredSecret.h"
#include "settings/AutoStart.h"

namespace {

// A protected secret is much longer than the plain text, so it is read without the usual
// 259-byte limit; cutting it would make it unreadable.

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

void DerivePaths(AppSettings& s, const std::string& programFolder) {
    s.programFolder = WithTrailingSlash(programFolder);
    s.dataFolder = DataFolderFor(s.programFolder);
    s.soundsFolder = s.programFolder + "Sounds/";
    s.avatarFolder = s.dataFolder + "Avatar/";
    s.skinFile = s.programFolder + "face/lumora_talk.urf";
    s.versionFile = s.dataFolder + "version.ini";
    s.chatSoundFile = s.soundsFolder + "msg.wav";
    s.sysMsgSoundFile = s.soundsFolder + "notify.wav";
    s.filterFile = s.programFolder + "filter.dat";
    s.emoticonFolder = s.programFolder + "emoticon/";
    s.emoticonListFile = s.emoticonFolder + "emoticon.ini";
    s.logFile = s.dataFolder + "log.txt";
}

std::string SetupFilePath(const AppSettings& s) {
    return s.dataFolder + "setup.ini";
}

std::string ReadRawSecret(const ProfileFile& ini, std::string_view section, std::string_view key) {
    return ini.GetString(section, key, "", kStoredSecretMaxChars);
}

void KeepIfSet(std::string& target, std::string value) {
    if (!value.empty()) {
        target = std::move(value);
    }
}

void ReadSetupFile(AppSettings& s, const ProfileFile& ini) {
    s.userName = ini.GetString("user", "name");
    // Older files hold the password scrambled; DecodeStoredSecret reads both forms.
    s.password = DecodeStoredSecret(ReadRawSecret(ini, "user", "password"));
    s.memberId = ini.GetString("user", "id");
    s.saveAccount = ini.GetInt("setup", "SaveAccount", 0);
    s.startAutoConnect = ini.GetInt("setup", "StartAutoConnect", 0);
    s.enterSend = ini.GetInt("setup", "EnterSend", 1);
    s.chatSound = ini.GetInt("setup", "ChatSound", 1);
    s.sysMsgSound = ini.GetInt("setup", "SysMsgSound", 1);
    s.recvShow = ini.GetInt("setup", "RecvShow", 1);
    s.onlineHint = ini.GetInt("setup", "OnlineHint", 1);
    s.sysNotify = ini.GetInt("setup", "SysNotify", -1);
    s.chatNotify = ini.GetInt("setup", "ChatNotify", 1);
    s.closeHint = ini.GetInt("setup", "CloseHint", 1);
    s.closeMode = ini.GetInt("setup", "CloseMode", 0);
    s.autoStart = IsAutoStart(s.programFolder);
    s.x = ini.GetInt("setup", "x", 0);
    s.y = ini.GetInt("setup", "y", 0);
    s.width = ini.GetInt("setup", "width", 0);
    s.height = ini.GetInt("setup", "height", 0);
    s.useProxy = ini.GetInt("setup", "UseProxy", 0);
    s.proxyType = ini.GetInt("setup", "ProxyType", 0);
    s.proxyServer = ini.GetString("setup", "ProxyServer");
    s.proxyPort = ini.GetInt("setup", "ProxyPort", 0);
    s.proxyUserName = ini.GetString("setup", "ProxyUserName");
    // Older files hold the proxy password in plain text, which is taken as it stands.
    const std::string proxyPassword = ReadRawSecret(ini, "setup", "ProxyPassword");
    s.proxyPassword = proxyPassword.starts_with(kProtectedPrefix)
                          ? DecodeStoredSecret(proxyPassword)
                          : proxyPassword;
    KeepIfSet(s.chatSoundFile, ini.GetString("setup", "ChatSoundFile"));
    KeepIfSet(s.sysMsgSoundFile, ini.GetString("setup", "SysMsgSoundFile"));
    s.mainWndHotKey = static_cast<unsigned>(ini.GetInt("setup", "MainWndHotKey", 0));
    s.run = ini.GetInt("im", "run", 0);
}

// Collects the result of a run of writes: every write is attempted, one failure fails all.
class IniWriter {
public:
    explicit IniWriter(std::string path) : ini_(std::move(path)) {}
    IniWriter& Text(std::string_view section, std::string_view key, std::string_view value) {
        ok_ = ini_.WriteString(section, key, value) && ok_;
        return *this;
    }
    // A secret that cannot be protected is not written in the clear, and that fails.
    IniWriter& Secret(std::string_view section, std::string_view key, std::string_view plain) {
        const std::string stored = EncodeStoredSecret(plain);
        ok_ = !(stored.empty() && !plain.empty()) && ok_;
        return Text(section, key, stored);
    }
    IniWriter& Int(std::string_view section, std::string_view key, int value) {
        ok_ = ini_.WriteInt(section, key, value) && ok_;
        return *this;
    }
    bool Ok() const { return ok_; }

private:
    ProfileFile ini_;
    bool ok_ = true;
};

}  // namespace

bool LoadSettings(AppSettings& settings, const std::string& programFolder) {
    DerivePaths(settings, programFolder);
    // The pictures of the members one talks to are the user's alone, like the histories.
    std::error_code ignored;
    std::filesystem::create_directory(settings.avatarFolder, ignored);
    std::filesystem::permissions(settings.avatarFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
    ProfileFile setup(SetupFilePath(settings));
    if (setup.Exists()) {
        ReadSetupFile(settings, setup);
    } else {
        settings.autoStart = IsAutoStart(settings.programFolder);
    }
    return setup.WriteString("im", "run", "1");
}

bool SaveSettings(const AppSettings& s, bool exiting) {
    IniWriter version(s.versionFile);
    IniWriter setup(SetupFilePath(s));
    setup.Text("im", "version", kClientVersion);
    version.Text("im", "version", kClientVersion);
    setup.Int("setup", "SaveAccount", s.saveAccount);
    const bool keepAccount = s.saveAccount == 1 || !exiting;
    setup.Text("user", "name", keepAccount ? s.userName : "")
        .Secret("user", "password", keepAccount ? s.password : "")
        .Text("user", "id", keepAccount ? s.memberId : "");
    setup.Int("setup", "EnterSend", s.enterSend)
        .Int("setup", "ChatSound", s.chatSound)
        .Int("setup", "SysMsgSound", s.sysMsgSound)
        .Int("setup", "RecvShow", s.recvShow)
        .Int("setup", "CloseHint", s.closeHint)
        .Int("setup", "CloseMode", s.closeMode)
        .Int("setup", "OnlineHint", s.onlineHint)
        .Int("setup", "SysNotify", s.sysNotify)
        .Int("setup", "ChatNotify", s.chatNotify)
        .Int("setup", "x", s.x)
        .Int("setup", "y", s.y)
        .Int("setup", "width", s.width)
        .Int("setup", "height", s.height)
        .Int("setup", "StartAutoConnect", s.startAutoConnect)
        .Int("setup", "UseProxy", s.useProxy)
        .Int("setup", "ProxyType", s.proxyType)
        .Text("setup", "ProxyServer", s.proxyServer)
        .Int("setup", "ProxyPort", s.proxyPort)
        .Text("setup", "ProxyUserName", s.proxyUserName)
        .Secret("setup", "ProxyPassword", s.proxyPassword)
        .Text("setup", "ChatSoundFile", s.chatSoundFile)
        .Text("setup", "SysMsgSoundFile", s.sysMsgSoundFile)
        .Text("setup", "MainWndHotKey", std::to_string(s.mainWndHotKey));
    if (exiting) {
        setup.Text("im", "run", "0");
    }
    return setup.Ok() && version.Ok();
}
