/*
 * Encodes bytes as Base64 and decodes them in two ways. The lenient decoder skips foreign
 * characters and stops at "=". The exact decoder first checks length and alphabet, then decodes
 * leniently, then re-encodes and compares the result with the input.
 */
#include "common/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte starts at -1, meaning not in the alphabet. Each of the 64 alphabet characters then
// gets its index, and the decoders reject negatives.
constexpr std::array<signed char, 256> MakeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
    return table;
}

constexpr std::array<signed char, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes gives four characters; for example, 4 bytes reserve
    // (4+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // The one or two leftover bytes are padded with zero bits. For example, "f" (0x66) gives the
    // 6-bit values 25 and 32, so "Zg", followed by "==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    // Each character adds six bits. Once eight bits are held, the top byte is written out. The
    // mask to 24 bits keeps the shift from growing without bound. Fewer than eight bits left at
    // the end are dropped, so a lone "Z" gives nothing.
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const int value = kDecode[static_cast<unsigned char>(c)];
        if (value < 0) {
            continue;
        }
        bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

std::optional<std::string> Base64DecodeExact(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    // Only the trailing padding is cut off, so an "=" anywhere else stays in digits and fails the
    // alphabet check; for example, "=Zm9".
    const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    const std::string_view digits = text.substr(0, text.size() - padding);
    for (char c : digits) {
        if (kDecode[static_cast<unsigned char>(c)] < 0) {
            return std::nullopt;
        }
    }
    std::string bytes = Base64Decode(digits);
    // Encoding the bytes again gives the text back only when no stray bits were set.
    if (Base64Encode(bytes) != text) {
        return std::nullopt;
    }
    return bytes;
}
