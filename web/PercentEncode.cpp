/*
 * Percent-encodes a value byte by byte: unreserved characters are copied and every other byte
 * becomes % plus two upper-case hex digits.
 */
#include "web/PercentEncode.h"

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first, so a space (0x20) becomes "%20" and "+" becomes "%2B".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}
