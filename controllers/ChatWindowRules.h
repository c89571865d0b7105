#pragma once
// The chat window's rules that need no widget: the names it shows, the line it opens
// with, whether a message may go out, and how the typed text is trimmed, cut and
// converted before it is sent, shown and stored. Texts are in the ANSI code page.
#include <cstdint>
#include <string>
#include <string_view>

class ContentFilter;

// The text up to its first "(" (all of it when it has none).
std::string NameBeforeParenthesis(std::string_view name);
// The given display name unless it is empty or the jid itself; otherwise the name text
// before its first "(".
std::string ChatDisplayName(const std::string& displayName, const std::string& jid,
                            const std::string& nameText);
// "%s(%s)": the display name and the peer's member id.
std::string ChatWindowTitle(const std::string& displayName, const std::string& peerUid);

// Why a message cannot go out, or the first line of an opened window.
enum class ChatNote {
    None,
    Verify,       // the member must verify first
    Blocked,      // the peer is on the block list
    SameSex,      // members of the same sex cannot write to each other
    OnlineHint,   // the peer is online: a caution
    OfflineHint,  // the peer may not answer soon
    SendFailed,   // the site refused a sent message or never answered
};

struct ChatPeerState {
    bool allowed = true;
    int peerSex = -1;  // -1: not given
    int ownSex = -1;
    bool blocked = false;
    int presence = 0;  // 1 to 5 online
};

// Verify, SameSex, Blocked or None, checked in that order.
ChatNote SendRefusal(const ChatPeerState& state);
// The line an opened window starts with (never None).
ChatNote FirstLine(const ChatPeerState& state);
// The html of a note line (Verify takes the prompt built by VerificationPrompt).
std::string ChatNoteHtml(ChatNote note);
// The line asking the member to verify, linked to the certificate page.
std::string VerificationPrompt(const std::string& certificateUrl);

// The most a message holds, in bytes of the code page as it is sent; the chat input takes
// no more.
inline constexpr size_t kMaxChatTextBytes = 1023;

// How much of a typed text (line breaks as typed) fits into `room` bytes as it is sent:
// the byte length of that start (never inside a character or a "\r\n") and what it takes
// when sent (each line break as "\r\n").
struct TypedFit {
    size_t length = 0;
    size_t sentBytes = 0;
};
TypedFit FitTypedText(std::string_view typed, size_t room);
// The typed text as it is sent: its line breaks as "\r\n", cut to kMaxChatTextBytes (never
// inside a character or a line break), without trailing spaces (line breaks stay); empty
// when nothing is left to send, and when only spaces and line breaks are left.
std::string TrimChatText(std::string_view typed);

struct OutgoingText {
    std::string sent;   // what the site gets: filtered, escaped, masked below level 4
    std::string shown;  // the same with the site's address as a link: view and history
};
OutgoingText ConvertForSending(std::string text, const ContentFilter& filter, int memberLevel);

// A space and the message's time as MessageTimeText gives it against now; empty when the
// time cannot be converted.
std::string ChatTimeSuffix(std::int64_t time, std::int64_t now);
// The header of a received message: "提醒:" for a notice, the display name for the peer,
// the peer's jid for anyone else (escaped: names are the members' own), then the time.
std::string ReceivedHeader(bool notice, const std::string& from, const std::string& peerJid,
                           const std::string& displayName, std::int64_t time, std::int64_t now);
