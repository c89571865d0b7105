#include "settings/SiteOverride.h"

#include "platform/Registry.h"

namespace {

constexpr const char* kSiteKey = "SOFTWARE\\lumora";
// A value that does not fit the 260-byte read buffer with its terminating zero is not read.
constexpr size_t kMaxValueBytes = 259;

}  // namespace

void ReadSiteOverride(AppSettings& settings) {
    const auto value = Registry::ReadString(RegistryRoot::LocalMachine, kSiteKey, "RegUrl");
    if (value && !value->empty() && value->size() <= kMaxValueBytes) {
        settings.siteBase = *value;
    }
}
