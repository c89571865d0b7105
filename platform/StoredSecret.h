#pragma once
// How a password is kept in setup.ini: "enc:" followed by ProtectSecret's text. A value
// without the prefix is a legacy value scrambled with the one-byte mask.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr const char* kProtectedPrefix = "enc:";
// The protected form is longer than the secret, so it is read with a larger limit than
// other values: a cut value could never be opened.
inline constexpr size_t kStoredSecretMaxChars = 4095;

std::string EncodeStoredSecret(std::string_view plain);
// The plain secret; "" for a protected value this user cannot open.
std::string DecodeStoredSecret(std::string_view stored);
