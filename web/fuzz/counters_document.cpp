// The counters poll document on arbitrary text: parse and apply without crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web/CountersDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto document =
        CountersDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (document) {
        SiteCounters counters;
        document->ApplyTo(counters);
    }
    return 0;
}
