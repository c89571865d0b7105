/*
 * Hashes a file with libsodium's streaming SHA-256, reading 64 KiB at a time until end of file.
 */
#include "updater/FileHash.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "updater/UpdateKeys.h"

namespace {
constexpr size_t kPieceBytes = 64 * 1024;
}

std::string Sha256FileHex(const std::string& path) {
    if (sodium_init() < 0)
        return {};
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> piece(kPieceBytes);
    ssize_t n = 0;
    while ((n = read(fd, piece.data(), piece.size())) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        crypto_hash_sha256_update(&state, piece.data(), static_cast<unsigned long long>(n));
    }
    close(fd);
    // A read error gives the empty failure string, while an empty but readable file still hashes
    // normally.
    if (n < 0)
        return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return ToHex(digest, sizeof digest);
}
