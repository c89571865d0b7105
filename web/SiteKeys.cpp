/*
 * Loads the site keys lazily under a mutex. The first Current without a prior Install reads
 * site.ini from the program folder and keeps the result, and later calls return copies of it.
 */
#include "web/SiteKeys.h"

#include <mutex>
#include <optional>

#include "platform/DebugOutput.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr const char* kSection = "site";

std::mutex& KeysMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<SiteKeys>& InstalledKeys() {
    static std::optional<SiteKeys> keys;
    return keys;
}

}  // namespace

SiteKeys SiteKeys::Load(const std::string& path) {
    ProfileFile file(path);
    // A missing file is only logged, and loading goes on.
    if (!file.Exists()) {
        DebugOutput("site.ini missing: " + path);
    }
    SiteKeys keys;
    keys.apiKey = file.GetString(kSection, "ApiKey");
    keys.signKey = file.GetString(kSection, "SignKey");
    keys.authSalt = file.GetString(kSection, "AuthSalt");
    return keys;
}

SiteKeys SiteKeys::Current() {
    std::lock_guard lock(KeysMutex());
    auto& keys = InstalledKeys();
    if (!keys) {
        // The file is read while the lock is held, so callers that arrive together read it only
        // once.
        keys = Load(ProgramFolder() + kFileName);
    }
    return *keys;
}

void SiteKeys::Install(SiteKeys keys) {
    std::lock_guard lock(KeysMutex());
    InstalledKeys() = std::move(keys);
}
