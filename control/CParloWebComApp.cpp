#include "control/CParloWebComApp.h"

#include "common/Md5Hex.h"
#include "control/ModulePath.h"
#include "platform/ProfileFile.h"
#include "platform/RuntimeDir.h"
#include "platform/StoredSecret.h"

namespace {
// The keys shared with the site's servers; the site reads the same file.
constexpr const char* kSiteKeysSection = "site";
constexpr const char* kSaltKey = "AuthSalt";
}  // namespace

CParloWebComApp::CParloWebComApp(const std::string& programFolder, const std::string& dataFolder) {
    const ProfileFile setup(dataFolder + "setup.ini");
    memberId_ = setup.GetString("user", "id");
    const std::string password =
        DecodeStoredSecret(setup.GetString("user", "password", "", kStoredSecretMaxChars));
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
