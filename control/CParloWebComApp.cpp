#include "control/CParloWebComApp.h"

#include "common/Md5Hex.h"
#include "common/TextConv.h"
#include "control/ModulePath.h"
#include "platform/ProfileFile.h"
#include "platform/RuntimeDir.h"
#include "platform/StoredSecret.h"
#include "settings/PasswordItems.h"

namespace {
// The keys shared with the site's servers; the site reads the same file.
constexpr const char* kSiteKeysSection = "site";
constexpr const char* kSaltKey = "AuthSalt";
// The page that asked waits for the control meanwhile.
constexpr std::chrono::seconds kKeyringLimit{3};

// The client's saved password: in the file, or in the desktop's keyring where the file
// marks it so.
std::string SavedPassword(const ProfileFile& setup) {
    const std::string stored = setup.GetString("user", "password", "", kStoredSecretMaxChars);
    if (!stored.empty() || setup.GetInt("user", kAccountPasswordMark, 0) != 1) {
        return DecodeStoredSecret(stored);
    }
    const KeyringLookup found = MakePasswordKeyring()->Lookup(
        AccountPasswordItem(setup.GetString("user", "name")).attributes, kKeyringLimit);
    return found.status == KeyringStatus::Ok ? Utf8ToAnsi(found.secret) : std::string();
}

}  // namespace

CParloWebComApp::CParloWebComApp(const std::string& programFolder, const std::string& dataFolder) {
    const ProfileFile setup(dataFolder + "setup.ini");
    memberId_ = setup.GetString("user", "id");
    const std::string password = SavedPassword(setup);
    salt_ = ProfileFile(programFolder + "site.ini").GetString(kSiteKeysSection, kSaltKey);
    if (!memberId_.empty() && !password.empty()) {
        passwordDigest_ = Md5Hex(password);
        authMac_ = Md5Hex(memberId_ + passwordDigest_ + salt_);
    }
}

const CParloWebComApp& CParloWebComApp::Instance() {
    static const CParloWebComApp app(ModuleFolder(), DataFolderFor(ModuleFolder()));
    return app;
}
