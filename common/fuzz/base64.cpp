// Base64 decoding of arbitrary text, and encoding round trips of arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64Decode(bytes);
    if (decoded.size() > size || Base64Decode(Base64Encode(decoded)) != decoded ||
        Base64Decode(Base64Encode(bytes)) != bytes) {
        std::abort();
    }
    return 0;
}
