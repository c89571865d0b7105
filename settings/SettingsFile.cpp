/*
 * Loads and saves the settings record: the user's settings in "setup.ini" in the data folder, and
 * the version line in "version.ini". LoadSettings derives every path from the program folder and
 * makes the avatar folder owner-only. It then reads each row of the SetupKeys table through
 * ReadKey, reads the run mark, and rewrites that mark as 1. SaveSettings walks the same table
 * through WriteKey into an IniWriter, which attempts every write and remembers any failure, so one
 * result covers the whole save. When a SavedPasswords object is given, it takes the secret rows;
 * otherwise they are encoded into the file.
 */
#include "settings/SettingsFile.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "platform/ProfileFile.h"
#include "platform/RuntimeDir.h"
#include "platform/StoredSecret.h"
#include "settings/AutoStart.h"
#include "settings/SavedPasswords.h"
#include "settings/SettingsKeys.h"

namespace {

// A protected secret is much longer than the plain text, so it is read without the usual
// 259-byte limit; cutting it would make it unreadable.

std::string WithTrailingSlash(std::string folder) {
    // An empty folder stays empty rather than becoming "/", which would root every derived path;
    // "/opt/app" becomes "/opt/app/" and "/opt/app/" is left as it is.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Every path is plain concatenation, so each folder must end in "/"; soundsFolder and
// emoticonFolder are set before the files built from them.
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

bool IsSecret(const SettingKey& key) {
    return key.form == TextForm::Secret || key.form == TextForm::SecretOrPlain;
}

std::string ReadRawSecret(const ProfileFile& ini, std::string_view section, std::string_view key) {
    return ini.GetString(section, key, "", kStoredSecretMaxChars);
}

// current is the value the record already holds; only PathIfSet uses it, keeping the path
// DerivePaths set when the file leaves the key empty. Plain leaves the switch for the ordinary
// read below.
std::string ReadText(const ProfileFile& ini, const SettingKey& k, const std::string& current) {
    switch (k.form) {
        case TextForm::Secret:
            // Older files hold the password scrambled; DecodeStoredSecret reads both forms.
            return DecodeStoredSecret(ReadRawSecret(ini, k.section, k.key));
        case TextForm::SecretOrPlain: {
            // Older files hold the proxy password in plain text, which is taken as it stands.
            const std::string raw = ReadRawSecret(ini, k.section, k.key);
            // Only a value starting with kProtectedPrefix is decoded; anything else, an empty
            // value included, is returned unchanged.
            return raw.starts_with(kProtectedPrefix) ? DecodeStoredSecret(raw) : raw;
        }
        case TextForm::PathIfSet: {
            std::string path = ini.GetString(k.section, k.key);
            return path.empty() ? current : path;
        }
        case TextForm::Plain:
            break;
    }
    return ini.GetString(k.section, k.key);
}

void ReadKey(AppSettings& s, const ProfileFile& ini, const SettingKey& k) {
    // std::visit hands over the member pointer itself, and the type it points to picks the branch
    // at compile time: strings go through ReadText, int and unsigned fields through GetInt with
    // the row's missing value as default, cast back to the field's type.
    std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(s.*field)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                s.*field = ReadText(ini, k, s.*field);
            } else {
                s.*field = static_cast<Value>(ini.GetInt(k.section, k.key, k.missing));
            }
        },
        k.field);
}

void ReadSetupFile(AppSettings& s, const ProfileFile& ini) {
    for (const SettingKey& key : SetupKeys()) {
        ReadKey(s, ini, key);
    }
    // autoStart is not taken from the file; it is asked of the autostart entry on every load.
    s.autoStart = IsAutoStart(s.programFolder);
    // Defaults to 0, so a file without the key reads as a clean exit; LoadSettings overwrites it
    // with 1 right after.
    s.run = ini.GetInt(kRunSection, kRunKey, 0);
}

// Collects the result of a run of writes: every write is attempted, one failure fails all.
class IniWriter {
public:
    explicit IniWriter(std::string path) : ini_(std::move(path)) {}
    IniWriter& Text(std::string_view section, std::string_view key, std::string_view value) {
        // The write comes before "&& ok_" so an earlier failure does not short-circuit later
        // writes.
        ok_ = ini_.WriteString(section, key, value) && ok_;
        return *this;
    }
    // A secret that cannot be protected is not written in the clear, and that fails.
    IniWriter& Secret(std::string_view section, std::string_view key, std::string_view plain) {
        const std::string stored = EncodeStoredSecret(plain);
        // Fails only when a non-empty plain text encodes to nothing; the key is then written
        // empty. An empty plain text encoding to empty is no failure.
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

void WriteKey(IniWriter& ini, const AppSettings& s, const SettingKey& k, bool keepAccount) {
    std::visit(
        [&](auto field) {
            const auto& value = s.*field;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                // Account rows are written as an empty string when keepAccount is false; other
                // rows always get their value.
                const std::string& text = k.account && !keepAccount ? std::string() : value;
                if (IsSecret(k)) {
                    ini.Secret(k.section, k.key, text);
                } else {
                    ini.Text(k.section, k.key, text);
                }
            } else if constexpr (std::is_same_v<Value, unsigned>) {
                // unsigned fields are written as their unsigned decimal text rather than through
                // WriteInt, which takes an int.
                ini.Text(k.section, k.key, std::to_string(value));  // "%u"
            } else {
                ini.Int(k.section, k.key, value);
            }
        },
        k.field);
}

}  // namespace

std::string SetupFilePath(const AppSettings& settings) {
    return settings.dataFolder + "setup.ini";
}

// Folder errors are ignored; an existing avatar folder is no error, and its permissions are reset
// to owner-only (0700) on every load. The result reflects only the final run=1 write.
bool LoadSettings(AppSettings& settings, const std::string& programFolder) {
    DerivePaths(settings, programFolder);
    // The pictures of the members one talks to are the user's alone, like the histories.
    std::error_code ignored;
    std::filesystem::create_directory(settings.avatarFolder, ignored);
    std::filesystem::permissions(settings.avatarFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
    ProfileFile setup(SetupFilePath(settings));
    // Without a file, every field but autoStart keeps whatever the caller's record already held.
    if (setup.Exists()) {
        ReadSetupFile(settings, setup);
    } else {
        settings.autoStart = IsAutoStart(settings.programFolder);
    }
    return setup.WriteString(kRunSection, kRunKey, "1");
}

bool SaveSettings(const AppSettings& s, bool exiting, SavedPasswords* passwords) {
    IniWriter version(s.versionFile);
    IniWriter setup(SetupFilePath(s));
    // The version line goes into both files, setup first.
    for (IniWriter* file : {&setup, &version}) {
        file->Text("im", "version", kClientVersion);
    }
    // Only an exit with saveAccount other than 1 blanks the account; any save while running keeps
    // it. For example, saveAccount=0 with exiting=false still keeps it.
    const bool keepAccount = s.saveAccount == 1 || !exiting;
    for (const SettingKey& key : SetupKeys()) {
        // With a SavedPasswords, the two secret rows (account password and proxy password) are
        // skipped here and left to passwords->Save below.
        if (passwords == nullptr || !IsSecret(key)) {
            WriteKey(setup, s, key, keepAccount);
        }
    }
    const bool passwordsSaved = passwords == nullptr || passwords->Save(s, keepAccount, exiting);
    if (exiting) {
        // The clean-exit mark is written last, after every other write was attempted.
        setup.Text(kRunSection, kRunKey, "0");
    }
    return setup.Ok() && version.Ok() && passwordsSaved;
}
