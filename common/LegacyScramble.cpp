/*
 * Scrambling twice gives the text back, because XOR with the same mask undoes itself.
 */
#include "common/LegacyScramble.h"

std::string LegacyScramble(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const char scrambled =
            static_cast<char>(static_cast<unsigned char>(c) ^ kLegacyPasswordMask);
        // A byte equal to the mask would scramble to zero, so it ends the output just as a zero
        // input byte does.
        if (c == '\0' || scrambled == '\0') {
            break;
        }
        out += scrambled;
    }
    return out;
}
