// FilterText over arbitrary bytes: a masked text ends in the note and has no spaces and no
// trace of the words that nothing later in the list can bring back; an unmasked text is
// left as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/ContentFilter.h"

namespace {

const ContentFilter& Filter() {
    static const ContentFilter filter(
        {"bad", "x*", "****", "*", "\xd6\xc3", "a", "", "ab c", "\xb2\xbf\xb7\xd6"});
    return filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input;
    const bool filtered = Filter().FilterText(text);
    if (!filtered) {
        // "a" is listed, so a text that passes unchanged cannot hold it.
        if (text != input || input.find('a') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    const std::string& note = FilterNote();
    if (text.size() < note.size() || text.compare(text.size() - note.size(), note.size(), note)) {
        std::abort();
    }
    const std::string body = text.substr(0, text.size() - note.size());
    if (body.find(' ') != std::string::npos || body.find("bad") != std::string::npos ||
        body.find('a') != std::string::npos) {
        std::abort();
    }
    return 0;
}
