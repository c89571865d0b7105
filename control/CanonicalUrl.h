#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The canonical form of an address: trailing white space removed, "." and ".." segments of
// the path resolved, and every byte outside the letters, the digits, "%" and
// ! ' ( ) * - . / : _ ~ written as "%" and two lower-case hexadecimal digits (each byte of
// a multi-byte character on its own). nullopt when the result with its terminator needs
// more than bufferChars characters.
std::optional<std::string> CanonicalizeUrl(std::string_view url, size_t bufferChars);
