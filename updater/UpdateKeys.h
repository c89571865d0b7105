#pragma once
// The Ed25519 key pair that signs version files. Key files hold the key as one line of
// lowercase hex; the secret key file is written with mode 0600.
#include <array>
#include <optional>
#include <string>
#include <string_view>

using UpdatePublicKey = std::array<unsigned char, 32>;
using UpdateSecretKey = std::array<unsigned char, 64>;

bool GenerateUpdateKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey);
std::optional<UpdatePublicKey> ReadPublicKeyFile(const std::string& path);
std::optional<UpdateSecretKey> ReadSecretKeyFile(const std::string& path);
bool WritePublicKeyFile(const std::string& path, const UpdatePublicKey& key);
bool WriteSecretKeyFile(const std::string& path, const UpdateSecretKey& key);

// Lowercase hex of bytes, and back (nullopt unless exactly the expected length).
std::string ToHex(const unsigned char* data, size_t size);
template <size_t N>
std::optional<std::array<unsigned char, N>> FromHex(std::string_view hex);
