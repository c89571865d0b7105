#pragma once
// Secrets at rest (stands in for DPAPI): libsodium secretbox with a per-user key file
// (0600) in ConfigDir(). LUMORA_SECRET_KEY_FILE overrides the key file's path.
#include <optional>
#include <string>
#include <string_view>

// Printable text (Base64 of nonce + box).
std::string ProtectSecret(std::string_view plain);
// nullopt when the text was not made by ProtectSecret with this user's key.
std::optional<std::string> UnprotectSecret(std::string_view protectedText);
