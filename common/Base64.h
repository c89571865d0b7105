#pragma once
#include <string>
#include <string_view>

// Standard alphabet with "=" padding.
std::string Base64Encode(std::string_view bytes);
// Decoding stops at the first "="; characters outside the alphabet are skipped.
std::string Base64Decode(std::string_view text);
