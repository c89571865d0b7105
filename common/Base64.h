#pragma once
#include <optional>
#include <string>
#include <string_view>

// Standard alphabet with "=" padding.
std::string Base64Encode(std::string_view bytes);
// Decoding stops at the first "="; characters outside the alphabet are skipped.
std::string Base64Decode(std::string_view text);
// The bytes of `text` only when it is exactly what Base64Encode makes of them: whole groups
// of four, the alphabet alone, "=" only as the padding at the end, no bits left over.
std::optional<std::string> Base64DecodeExact(std::string_view text);
