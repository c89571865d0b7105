#include "chat/ChatHtml.h"

#include "chat/HtmlSanitizer.h"

namespace {

bool IsLineBreak(char byte) {
    return byte == '\r' || byte == '\n';
}

// The text ending in a line break, as the walk expects: every message ends with one break.
std::string WithFinalLineBreak(std::string_view text) {
    std::string ended(text);
    if (ended.empty() || !IsLineBreak(ended.back())) {
        ended += '\r';
    }
    return ended;
}

// The length of the line break at the start of `rest`, 0 when there is none: "\r\n" is
// one break (this client and the site's other clients send it), and so is a lone "\r" or
// "\n" (mail written elsewhere).
size_t LineBreakAt(std::string_view rest) {
    if (rest.starts_with("\r\n")) {
        return 2;
    }
    return !rest.empty() && IsLineBreak(rest.front()) ? 1 : 0;
}

const EmoticonEntry* EmoticonAt(std::string_view rest,
                                const std::vector<EmoticonEntry>& emoticons) {
    for (const EmoticonEntry& entry : emoticons) {
        if (!entry.code.empty() && rest.starts_with(entry.code)) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::string TextToChatHtml(std::string_view text, const std::vector<EmoticonEntry>& emoticons) {
    const std::string ended = WithFinalLineBreak(text);
    const std::string_view view(ended);
    std::string html;
    html.reserve(ended.size() + 16);
    // Mail written on the site is html whose tags may span lines: a break or a picture
    // inside a tag would break the tag, and the sanitizer would drop it (a link with it).
    size_t tagEnd = 0;
    for (size_t i = 0; i < view.size();) {
        const auto byte = static_cast<unsigned char>(view[i]);
        if (i >= tagEnd && byte == '<') {
            tagEnd = i + HtmlTagLength(view.substr(i));
        }
        const bool inTag = i < tagEnd;
        if (byte >= 0x81 && i + 1 < view.size()) {
            html.append(view.substr(i, 2));
            i += 2;
        } else if (const EmoticonEntry* emoticon =
                       inTag ? nullptr : EmoticonAt(view.substr(i), emoticons)) {
            html += "<img src=\"" + emoticon->path + "\">";
            i += emoticon->code.size();
        } else if (const size_t lineBreak = inTag ? 0 : LineBreakAt(view.substr(i))) {
            html += "<br/>";
            i += lineBreak;
        } else {
            if (byte != 0x80) {
                html += static_cast<char>(byte & 0x7F);
            }
            ++i;
        }
    }
    return html;
}

std::string TextToChatHtml(std::string_view text) {
    return TextToChatHtml(text, EmoticonList::Instance().Entries());
}

std::string ReceivedChatHtml(std::string_view text, const std::vector<EmoticonEntry>& emoticons) {
    return SanitizeChatHtml(TextToChatHtml(text, emoticons), emoticons);
}

std::string ReceivedChatHtml(std::string_view text) {
    return ReceivedChatHtml(text, EmoticonList::Instance().Entries());
}
