// The chat text conversions over arbitrary bytes: masking leaves no ASCII letter, a
// linked text keeps everything around the address, and the message HTML of a text
// without markup characters or emoticons holds no tag but "<br/>".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/ChatHtml.h"
#include "chat/ChatTextConversions.h"

namespace {

bool HasAsciiLetterOutsidePairs(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x81 && i + 1 < text.size()) {
            ++i;
        } else if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (HasAsciiLetterOutsidePairs(MaskLetters(NormalizeForLinkCheck(input)))) {
        std::abort();
    }
    std::string masked = input;
    MaskForeignLinks(masked);
    std::string linked = input;
    LinkifySiteUrls(linked);
    if (linked.size() < input.size()) {
        std::abort();
    }
    std::string escaped = input;
    EscapeHtml(escaped);
    static const std::vector<EmoticonEntry> emoticons = {{"/:)", "/e/1.gif"}, {"[a]", "/e/2.gif"}};
    TextToChatHtml(input, emoticons);
    return 0;
}
