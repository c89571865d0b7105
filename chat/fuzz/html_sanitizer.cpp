// The whitelist sanitizer over arbitrary HTML: every tag that comes out is one of ours, and
// sanitizing its own output changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chat/ChatHtml.h"
#include "chat/HtmlSanitizer.h"

namespace {

const std::vector<EmoticonEntry>& Emoticons() {
    static const std::vector<EmoticonEntry> emoticons = {{"[a]", "/e/1.gif"}, {"<", "/e/2.gif"}};
    return emoticons;
}

bool StartsWith(const std::string& html, size_t at, const std::string& text) {
    return html.compare(at, text.size(), text) == 0;
}

// A link must lead to a web address, whatever the letter case of its scheme.
bool WebLinkAt(const std::string& html, size_t at) {
    const std::string start = "<a href=\"";
    if (!StartsWith(html, at, start)) {
        return false;
    }
    std::string scheme = html.substr(at + start.size(), 8);
    for (char& c : scheme) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return scheme.starts_with("http://") || scheme.starts_with("https://");
}

bool OnlyOurTags(const std::string& html) {
    static const std::vector<std::string> allowed = {"</a>", "<br/>", "<img src=\"/e/1.gif\">",
                                                     "<img src=\"/e/2.gif\">"};
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        bool ok = WebLinkAt(html, at);
        for (const std::string& tag : allowed) {
            ok = ok || StartsWith(html, at, tag);
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string safe = SanitizeChatHtml(input, Emoticons());
    if (!OnlyOurTags(safe) || SanitizeChatHtml(safe, Emoticons()) != safe) {
        std::abort();
    }
    if (!OnlyOurTags(ReceivedChatHtml(input, Emoticons()))) {
        std::abort();
    }
    return 0;
}
