/*
 * Folds only the letters A to Z, so every other byte, including the bytes of two-byte characters,
 * compares exactly.
 */
#include "common/AsciiCase.h"

#include <algorithm>

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char l, char r) { return AsciiLower(l) == AsciiLower(r); });
}
