#pragma once
// 128-bit identities of classes, interfaces and type libraries in the COM layout, written
// and read in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    constexpr bool operator==(const GUID&) const = default;
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// The "no interface" identity that dispatch calls pass as their reserved argument.
inline constexpr IID IID_NULL{};

// The registry form, upper-case hexadecimal digits.
std::string GuidToString(const GUID& guid);
// Accepts the registry form with or without braces, either letter case.
std::optional<GUID> ParseGuid(std::string_view text);

namespace guid_detail {
// Deliberately not constexpr: reaching it while a constant is evaluated stops the build.
void InvalidGuidLiteral();

constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr uint64_t HexField(std::string_view text, size_t pos, size_t digits) {
    uint64_t value = 0;
    for (size_t i = pos; i < pos + digits; ++i) {
        int d = i < text.size() ? HexDigit(text[i]) : -1;
        if (d < 0)
            InvalidGuidLiteral();
        value = value * 16 + static_cast<uint64_t>(d);
    }
    return value;
}
}  // namespace guid_detail

// A GUID constant from its registry form; a malformed literal does not compile.
consteval GUID MakeGuid(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-' || text[37] != '}') {
        guid_detail::InvalidGuidLiteral();
    }
    GUID g;
    g.Data1 = static_cast<uint32_t>(guid_detail::HexField(text, 1, 8));
    g.Data2 = static_cast<uint16_t>(guid_detail::HexField(text, 10, 4));
    g.Data3 = static_cast<uint16_t>(guid_detail::HexField(text, 15, 4));
    g.Data4[0] = static_cast<uint8_t>(guid_detail::HexField(text, 20, 2));
    g.Data4[1] = static_cast<uint8_t>(guid_detail::HexField(text, 22, 2));
    for (size_t i = 0; i < 6; ++i) {
        g.Data4[2 + i] = static_cast<uint8_t>(guid_detail::HexField(text, 25 + 2 * i, 2));
    }
    return g;
}
