#pragma once
// A signed version file is an ordinary INI text whose last section is
//
//   [signature]
//   ed25519=<128 lowercase hex digits>
//
// The signature is a detached Ed25519 signature of every byte before the "[signature]"
// line. Nothing may follow the signature line except one line end, so nothing can be
// added to a signed file, and the client, which reads the file as INI, never looks at
// the extra section.
#include <string>
#include <string_view>

#include "updater/UpdateKeys.h"

// Larger version files are refused unread.
inline constexpr size_t kMaxVersionFileBytes = 1u << 20;

// The body with a line end added when it has none, followed by the signature section.
std::string SignVersionText(std::string_view body, const UpdateSecretKey& key);
bool VerifyVersionText(std::string_view text, const UpdatePublicKey& key);
// Reads a file of at most kMaxVersionFileBytes and verifies it.
bool VerifyVersionFile(const std::string& path, const UpdatePublicKey& key);
