#pragma once
// The one-byte XOR scramble of passwords in older setup.ini files. The client and the
// browser control both read it, so the mask lives here and only here.
#include <string>
#include <string_view>

inline constexpr unsigned char kLegacyPasswordMask = 0x5A;

// XOR every byte with the mask, stopping at the first zero byte (of input or output).
std::string LegacyScramble(std::string_view text);
