#include "chat/ChatHtml.h"

#include "chat/HtmlSanitizer.h"

namespace {

// The text with the ending the walk expects: every line end, the last included, is a "\r".
std::string WithFinalReturn(std::string_view text) {
    std::string ended(text);
    if (ended.size() >= 2 && ended.compare(ended.size() - 2, 2, "\r\n") == 0) {
        ended.pop_back();
    } else if (ended.empty() || (ended.back() != '\r' && ended.back() != '\n')) {
        ended += '\r';
    }
    return ended;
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
    const std::string ended = WithFinalReturn(text);
    const std::string_view view(ended);
    std::string html;
    html.reserve(ended.size() + 16);
    for (size_t i = 0; i < view.size();) {
        const auto byte = static_cast<unsigned char>(view[i]);
        if (byte >= 0x81 && i + 1 < view.size()) {
            html.append(view.substr(i, 2));
            i += 2;
        } else if (const EmoticonEntry* emoticon = EmoticonAt(view.substr(i), emoticons)) {
            html += "<img src=\"" + emoticon->path + "\">";
            i += emoticon->code.size();
        } else {
            if (byte == '\r') {
                html += "<br/>";
            } else if (byte != 0x80) {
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
