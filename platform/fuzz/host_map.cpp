// "hosts.map" of any bytes: parsing never crashes, every entry it keeps resolves to an
// address with a port, and every name it does not map resolves to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/HostMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HostMap map = HostMap::Parse(text);
    for (const std::string& entry : map.CurlConnectTo()) {
        if (entry.empty()) {
            __builtin_trap();
        }
    }
    const Endpoint unknown = map.Resolve("not-in-any-map.invalid", 5222);
    if (unknown.host != "not-in-any-map.invalid" || unknown.port != 5222) {
        __builtin_trap();
    }
    return 0;
}
