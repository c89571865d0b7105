// The protocol log's redaction on any input: it never crashes, and a secret that shares
// nothing with the mark is never left in the line. Input: the secret, a newline, the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "im/LogRedaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    if (cut == std::string_view::npos) {
        RedactProtocolLine(input, {});
        return 0;
    }
    const std::string secret(input.substr(0, cut));
    const std::string line = RedactProtocolLine(input.substr(cut + 1), {secret});
    const bool sharesWithMark = secret.find_first_of("[]") != std::string::npos ||
                                kRedactedMark.find(secret) != std::string_view::npos;
    if (!secret.empty() && !sharesWithMark && line.find(secret) != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
