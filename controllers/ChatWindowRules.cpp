/*
 * Widget-free helpers the chat window calls: names and titles from contact data, the note that
 * refuses a send or opens a window, and the steps typed text goes through. FitTypedText walks the
 * text one character at a time, so TrimChatText and ChatDrafts cut at the same place. TrimChatText
 * then turns line breaks into "\r\n" and strips trailing spaces. ConvertForSending filters and
 * escapes the text, masks foreign links below level 4, and only then gives the shown copy its
 * links.
 */
#include "controllers/ChatWindowRules.h"

#include "chat/ChatTextConversions.h"
#include "chat/ContentFilter.h"
#include "chat/MessageTime.h"
#include "common/TextConv.h"

std::string NameBeforeParenthesis(std::string_view name) {
    return std::string(name.substr(0, name.find('(')));
}

std::string ChatDisplayName(const std::string& displayName, const std::string& jid,
                            const std::string& nameText) {
    // A display name equal to the jid carries no name, so the name text is used instead; for
    // example, "Ann(123)" gives "Ann".
    if (!displayName.empty() && displayName != jid) {
        return displayName;
    }
    return NameBeforeParenthesis(nameText);
}

std::string ChatWindowTitle(const std::string& displayName, const std::string& peerUid) {
    return displayName + "(" + peerUid + ")";
}

ChatNote SendRefusal(const ChatPeerState& state) {
    if (!state.allowed) {
        return ChatNote::Verify;
    }
    // -1 means not given, so two unknown sexes never count as the same.
    if (state.peerSex != -1 && state.peerSex == state.ownSex) {
        return ChatNote::SameSex;
    }
    return state.blocked ? ChatNote::Blocked : ChatNote::None;
}

ChatNote FirstLine(const ChatPeerState& state) {
    if (!state.allowed) {
        return ChatNote::Verify;
    }
    // Unlike SendRefusal, Blocked is checked before SameSex here, so a blocked peer of the same
    // sex opens with the block line but is refused with SameSex.
    if (state.blocked) {
        return ChatNote::Blocked;
    }
    if (state.peerSex != -1 && state.peerSex == state.ownSex) {
        return ChatNote::SameSex;
    }
    // Only presence 1 to 5 counts as online; 0 or any other value gives the offline hint.
    return state.presence >= 1 && state.presence <= 5 ? ChatNote::OnlineHint
                                                      : ChatNote::OfflineHint;
}

std::string ChatNoteHtml(ChatNote note) {
    switch (note) {
        case ChatNote::Blocked:
            return Utf8ToAnsi("您已经把TA加入了黑名单,如需联系请登录网站把TA从黑名单里删除!<br/>");
        case ChatNote::SameSex:
            return Utf8ToAnsi("※ 同性之间不允许聊天,您的消息将不能被发送。<br/>");
        case ChatNote::OnlineHint:
            return Utf8ToAnsi("※ 交谈中请勿轻信汇款、中奖信息，勿轻易拨打陌生电话。<br/>");
        case ChatNote::OfflineHint:
            return Utf8ToAnsi("※ 对方可能不在线，可能不能及时回复，您可以给ta留言或发邮件。<br/>");
        case ChatNote::SendFailed:
            return Utf8ToAnsi("消息发送失败，请重新发送。<br/>");
        // Verify has no fixed text here because its line needs the certificate url; None has no
        // line.
        case ChatNote::Verify:
        case ChatNote::None:
            break;
    }
    return {};
}

std::string VerificationPrompt(const std::string& certificateUrl) {
    return Utf8ToAnsi("hi，为了你们能够顺利沟通，请先进行<a href=\"") + certificateUrl +
           "\" target=\"_blank\">" + Utf8ToAnsi("邮箱认证或手机认证</a>!<br/>");
}

namespace {

// The edit gives a line break as "\n"; the site's other clients read and write "\r\n".
std::string WithCrLfLineBreaks(std::string_view typed) {
    std::string text;
    text.reserve(typed.size() + typed.size() / 8);
    for (const char c : typed) {
        // Only a lone "\n" gains a "\r"; a typed "\r\n" stays as it is and never becomes "\r\r\n".
        if (c == '\n' && (text.empty() || text.back() != '\r')) {
            text += '\r';
        }
        text += c;
    }
    return text;
}

// The length of the character of the code page at the start of text (1, 2 or 4 bytes), 0
// when it runs past the end: the shortest start that CutAtCharacter keeps whole.
size_t CharacterLength(std::string_view text) {
    const std::string_view head = text.substr(0, 4);
    // The first of 1, 2 and 4 that CutAtCharacter keeps whole is the character's length; if none
    // is kept whole, the text ends inside a character.
    for (const size_t length : {1, 2, 4}) {
        if (CutAtCharacter(head, length).size() == length) {
            return length;
        }
    }
    return 0;
}

}  // namespace

TypedFit FitTypedText(std::string_view typed, size_t room) {
    TypedFit fit;
    while (fit.length < typed.size()) {
        const std::string_view rest = typed.substr(fit.length);
        // A typed "\r\n" is one 2-byte step. A lone "\n" is 1 byte typed but 2 bytes sent. For
        // example, "a\nb" with room 3 keeps "a" (sent 1) and "\n" (sent 3), then stops at "b",
        // which would make 4; the result is length 2, sentBytes 3.
        const size_t length = rest.starts_with("\r\n") ? 2 : CharacterLength(rest);
        const size_t sent = rest.front() == '\n' ? 2 : length;
        // A character cut off at the end (length 0), or one that would pass room, stops the walk,
        // so the fit never ends inside a character.
        if (length == 0 || fit.sentBytes + sent > room) {
            break;
        }
        fit.length += length;
        fit.sentBytes += sent;
    }
    return fit;
}

std::string TrimChatText(std::string_view typed) {
    std::string text =
        WithCrLfLineBreaks(typed.substr(0, FitTypedText(typed, kMaxChatTextBytes).length));
    // For an all-space text, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
    // everything.
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.find_first_not_of(" \r\n") == std::string::npos) {
        return {};
    }
    return text;
}

OutgoingText ConvertForSending(std::string text, const ContentFilter& filter, int memberLevel) {
    filter.FilterText(text);
    EscapeHtml(text);
    // Levels 4 and above keep foreign links as typed.
    if (memberLevel < 4) {
        MaskForeignLinks(text);
    }
    // Both copies start from the same filtered, escaped text, and only shown is linkified.
    OutgoingText out{text, text};
    LinkifySiteUrls(out.shown);
    return out;
}

std::string ChatTimeSuffix(std::int64_t time, std::int64_t now) {
    const std::string shown = MessageTimeText(time, now);
    // When MessageTimeText gives nothing, no space is added, so the header gets no trailing blank.
    return shown.empty() ? shown : " " + shown;
}

std::string ReceivedHeader(bool notice, const std::string& from, const std::string& peerJid,
                           const std::string& displayName, std::int64_t time, std::int64_t now) {
    if (notice) {
        return Utf8ToAnsi("提醒:") + "<br/>";
    }
    return HtmlEscapedText(from == peerJid ? displayName : peerJid) + ChatTimeSuffix(time, now) +
           "<br/>";
}
