#include "platform/StoredSecret.h"

#include "common/LegacyScramble.h"
#include "platform/SecretBox.h"

std::string EncodeStoredSecret(std::string_view plain) {
    if (plain.empty()) {
        return {};
    }
    // Without a usable key nothing is stored rather than the secret in the clear.
    const std::string sealed = ProtectSecret(plain);
    return sealed.empty() ? std::string() : kProtectedPrefix + sealed;
}

std::string DecodeStoredSecret(std::string_view stored) {
    const std::string_view prefix = kProtectedPrefix;
    if (stored.substr(0, prefix.size()) != prefix) {
        return LegacyScramble(stored);
    }
    return UnprotectSecret(stored.substr(prefix.size())).value_or("");
}
