// The profile reader and writer over a file of arbitrary bytes: nothing crashes, and a
// value that was written reads back as written (first line, blanks trimmed).
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ProfileFile.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    // The blanks the profile reader trims, the zero byte included.
    constexpr std::string_view blanks(" \t\r\v\f\0", 6);
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/lumora-fuzz-profile-" + std::to_string(getpid()) + ".ini";
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(12);
    const std::string key = input.ConsumeRandomLengthString(12);
    const std::string value = input.ConsumeRandomLengthString(40);
    std::ofstream(path, std::ios::binary) << input.ConsumeRemainingBytesAsString();

    ProfileFile file(path);
    file.GetString(section, key, "fallback", 259);
    file.GetInt(section, key, 7);
    if (file.WriteString(section, key, value)) {
        const std::string_view firstLine =
            std::string_view(value).substr(0, value.find_first_of("\r\n"));
        if (file.GetString(section, key, "", std::string::npos) != Trimmed(firstLine)) {
            std::abort();
        }
        if (!file.DeleteKey(section, key) || file.GetString(section, key, "gone") != "gone") {
            std::abort();
        }
    }
    return 0;
}
