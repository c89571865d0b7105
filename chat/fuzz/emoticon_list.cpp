// "emoticon.ini" of any bytes: loading never crashes, and every entry kept has a code and
// a picture path inside the emoticon folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat/EmoticonList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder =
        "/tmp/lumora-fuzz-emoticons-" + std::to_string(getpid()) + "/";
    static const std::string list = folder + "emoticon.ini";
    static const bool made = std::filesystem::create_directories(folder) || true;
    static_cast<void>(made);
    std::ofstream(list, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    EmoticonList emoticons;
    // Every picture counts, so the lines' own rules decide what is kept.
    emoticons.Load(list, folder, [](const std::string&) { return true; });
    for (const EmoticonEntry& entry : emoticons.Entries()) {
        if (entry.code.empty() || entry.path.rfind(folder, 0) != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
