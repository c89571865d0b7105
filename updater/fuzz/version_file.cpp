// Version files and listed names come from the network: neither may crash the updater, and
// no name it accepts may lead out of the program folder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/SignedVersionFile.h"
#include "updater/UpdateTargetPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const UpdatePublicKey key{};
    VerifyVersionText(text, key);

    const std::string_view name = text.substr(0, text.find('\n'));
    if (const auto target = UpdateTargetPath("/tmp/", name)) {
        if (!target->starts_with("/tmp/") || target->find("..") != std::string::npos)
            std::abort();
    }
    return 0;
}
