#include "platform/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "common/Base64.h"
#include "platform/FileBytes.h"
#include "platform/RuntimeDir.h"

namespace {

using SecretKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    SecretKey key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string KeyFilePath() {
    const char* file = std::getenv("LUMORA_SECRET_KEY_FILE");
    return file != nullptr && file[0] != '\0' ? file : ConfigDir() + "secret.key";
}

bool ReadKey(const std::string& path, SecretKey& key) {
    std::string bytes;
    if (ReadFileBytes(path, bytes) != ReadStatus::Ok || bytes.size() != key.size()) {
        sodium_memzero(bytes.data(), bytes.size());
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), key.begin());
    sodium_memzero(bytes.data(), bytes.size());
    return true;
}

// A new key is written to a temporary file and linked into place, so two processes
// starting at once agree on one key and nobody reads half a key.
bool CreateKey(const std::string& path, SecretKey& key) {
    randombytes_buf(key.data(), key.size());
    std::string temp = path + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = fchmod(fd, 0600) == 0 &&
                         write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    const bool linked = close(fd) == 0 && written && link(temp.c_str(), path.c_str()) == 0;
    unlink(temp.c_str());
    return linked || (errno == EEXIST && ReadKey(path, key));
}

// The user's key; created on first use. A key file that exists but does not hold a key
// is left alone (replacing it would lose whatever it protects).
bool LoadKey(SecretKey& key, bool create) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string path = KeyFilePath();
    if (ReadKey(path, key)) {
        return true;
    }
    if (!create) {
        return false;
    }
    // Another process may have linked its new key in since the read.
    return access(path.c_str(), F_OK) == 0 ? ReadKey(path, key) : CreateKey(path, key);
}

}  // namespace

std::string ProtectSecret(std::string_view plain) {
    KeyHolder holder;
    if (!SodiumReady() || !LoadKey(holder.key, true)) {
        return {};
    }
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                       '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          holder.key.data());
    return Base64Encode(sealed);
}

std::optional<std::string> UnprotectSecret(std::string_view protectedText) {
    const std::string sealed = Base64Decode(protectedText);
    constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Only the exact text ProtectSecret made is accepted, not one with stray characters.
    if (sealed.size() < kOverhead || Base64Encode(sealed) != protectedText) {
        return std::nullopt;
    }
    KeyHolder holder;
    if (!SodiumReady() || !LoadKey(holder.key, false)) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - kOverhead, '\0');
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            sealed.size() - crypto_secretbox_NONCEBYTES, nonce, holder.key.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}
