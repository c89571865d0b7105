/*
 * Converts GUIDs to and from the 36-digit registry text at run time, alongside the compile-time
 * MakeGuid.
 */
#include "platform/com/Guid.h"

#include <cstdio>

std::string GuidToString(const GUID& g) {
    // The buffer holds 38 characters plus the terminating zero, and every field is printed at a
    // fixed width, so the text always fills exactly 38.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> ParseGuid(std::string_view text) {
    // Braces are removed only as a matching pair, so "(...)" keeps all 38 characters and fails the
    // length check.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return std::nullopt;
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        // Positions 8, 13, 18 and 23 must be dashes and no other position may be one; the other 32
        // characters must be hex digits and are collected in order.
        bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (dashPlace != (text[i] == '-'))
            return std::nullopt;
        if (!dashPlace) {
            if (guid_detail::HexDigit(text[i]) < 0)
                return std::nullopt;
            digits += text[i];
        }
    }
    // Reads count of the collected digits as one big-endian number; Data4 takes digits 16 to 31,
    // two per byte.
    auto field = [&](size_t pos, size_t count) {
        uint64_t value = 0;
        for (size_t i = pos; i < pos + count; ++i) {
            value = value * 16 + static_cast<uint64_t>(guid_detail::HexDigit(digits[i]));
        }
        return value;
    };
    GUID g;
    g.Data1 = static_cast<uint32_t>(field(0, 8));
    g.Data2 = static_cast<uint16_t>(field(8, 4));
    g.Data3 = static_cast<uint16_t>(field(12, 4));
    for (size_t i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
    return g;
}
