/*
 * Fills SiteSettings from the [site] section through ProfileFile and fails with one message if
 * ApiKey, SignKey or AuthSalt comes back empty. The fields are written even when it fails.
 */
#include "devsite/SiteSettings.h"

#include "platform/ProfileFile.h"

bool LoadSiteSettings(const std::string& path, SiteSettings* settings, std::string* error) {
    ProfileFile file(path);
    settings->apiKey = file.GetString("site", "ApiKey");
    settings->signKey = file.GetString("site", "SignKey");
    settings->authSalt = file.GetString("site", "AuthSalt");
    if (settings->apiKey.empty() || settings->signKey.empty() || settings->authSalt.empty()) {
        *error = path + ": [site] ApiKey, SignKey and AuthSalt are all needed";
        return false;
    }
    return true;
}
