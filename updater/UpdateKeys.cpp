/*
 * Converts update keys between libsodium byte arrays and one-line hex key files. Reading takes the
 * first line, trims trailing CR and spaces, and decodes it with FromHex. FromHex demands exactly
 * twice the key's byte count in hex digits. Writing encodes with ToHex and writes the line through
 * a raw descriptor, so the file's mode is set when it is created.
 */
#include "updater/UpdateKeys.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A missing file leaves line empty, which FromHex then refuses for its length.
    std::getline(in, line);
    // Trimming lets a key file saved with CRLF line ends or a trailing space still decode.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool WriteKeyText(const std::string& path, const std::string& hex, mode_t mode) {
    // The mode applies only when the file is created, and the process umask can narrow it further.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const std::string line = hex + "\n";
    // A short write counts as failure, and close is still called and checked.
    const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return close(fd) == 0 && ok;
}

}  // namespace

std::string ToHex(const unsigned char* data, size_t size) {
    // sodium_bin2hex writes a terminating NUL, hence the extra byte that pop_back removes; 32
    // bytes give 64 characters.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

template <size_t N>
std::optional<std::array<unsigned char, N>> FromHex(std::string_view hex) {
    std::array<unsigned char, N> bytes{};
    size_t length = 0;
    const char* end = nullptr;
    // The length test comes first, so 'ab' fails for N = 32 before any decoding; end must reach
    // the last character, so no trailing text is accepted.
    if (hex.size() != N * 2 ||
        sodium_hex2bin(bytes.data(), N, hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != N || end != hex.data() + hex.size()) {
        return std::nullopt;
    }
    return bytes;
}

// The template is defined in this file, so only these two sizes link: 32 for public keys, 64 for
// secret keys and signatures.
template std::optional<std::array<unsigned char, 32>> FromHex<32>(std::string_view);
template std::optional<std::array<unsigned char, 64>> FromHex<64>(std::string_view);

bool GenerateUpdateKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey) {
    return sodium_init() >= 0 && crypto_sign_keypair(publicKey.data(), secretKey.data()) == 0;
}

std::optional<UpdatePublicKey> ReadPublicKeyFile(const std::string& path) {
    return FromHex<32>(ReadFirstLine(path));
}

std::optional<UpdateSecretKey> ReadSecretKeyFile(const std::string& path) {
    return FromHex<64>(ReadFirstLine(path));
}

bool WritePublicKeyFile(const std::string& path, const UpdatePublicKey& key) {
    return WriteKeyText(path, ToHex(key.data(), key.size()), 0644);
}

bool WriteSecretKeyFile(const std::string& path, const UpdateSecretKey& key) {
    unlink(path.c_str());  // a new file gets mode 0600 whatever was there before
    return WriteKeyText(path, ToHex(key.data(), key.size()), 0600);
}
