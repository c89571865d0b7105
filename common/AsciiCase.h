#pragma once
// Names that the system compares without regard to letter case (INI sections and keys,
// registry paths, file paths of the auto-start value) compare ASCII letters only: bytes of
// two-byte characters must never fold.
#include <string_view>

char AsciiLower(char c);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
