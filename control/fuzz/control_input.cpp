// What pages and the browser hand the control: addresses to canonicalise and to check,
// and native-messaging requests (answered by a host whose library is not loaded, so only
// the parsing runs).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/CanonicalUrl.h"
#include "control/ShareLink.h"
#include "control/SiteOrigin.h"
#include "control/host/ControlHost.h"
#include "control/host/HostRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto canonical = CanonicalizeUrl(text, kShareUrlBufferChars);
    if (canonical && canonical->size() >= kShareUrlBufferChars)
        __builtin_trap();
    IsSiteOrigin(text);
    static ControlHost host;
    AnswerHostRequest(host, text);
    return 0;
}
