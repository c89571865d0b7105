// The chat window's rules without a window: names, the first line, the refusals, and the
// text as it is cut, trimmed and converted for sending.
#include <gtest/gtest.h>

#include "chat/ContentFilter.h"
#include "chat/MessageTime.h"
#include "common/TextConv.h"
#include "controllers/ChatWindowRules.h"

namespace {

TEST(ChatWindowRulesTest, DisplayNameAndTitle) {
    const std::string jid = "20002@veloria.com";
    EXPECT_EQ(ChatDisplayName("Annie", jid, "Ann(f,20)"), "Annie");
    EXPECT_EQ(ChatDisplayName("", jid, "Ann(f,20)"), "Ann");
    EXPECT_EQ(ChatDisplayName(jid, jid, jid), jid);
    EXPECT_EQ(ChatDisplayName("", jid, "Ann"), "Ann");
    EXPECT_EQ(ChatWindowTitle("Ann", "20002"), "Ann(20002)");
}

TEST(ChatWindowRulesTest, FirstLineAndRefusals) {
    struct Case {
        ChatPeerState state;
        ChatNote first;
        ChatNote refusal;
    };
    const Case cases[] = {
        {{false, 1, 0, true, 1}, ChatNote::Verify, ChatNote::Verify},
        {{true, 1, 1, true, 1}, ChatNote::Blocked, ChatNote::SameSex},
        {{true, 0, 1, true, 1}, ChatNote::Blocked, ChatNote::Blocked},
        {{true, 1, 1, false, 1}, ChatNote::SameSex, ChatNote::SameSex},
        {{true, -1, -1, false, 5}, ChatNote::OnlineHint, ChatNote::None},
        {{true, 0, 1, false, 6}, ChatNote::OfflineHint, ChatNote::None},
        {{true, 0, 1, false, 0}, ChatNote::OfflineHint, ChatNote::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstLine(c.state), c.first);
        EXPECT_EQ(SendRefusal(c.state), c.refusal);
    }
}

TEST(ChatWindowRulesTest, VerificationPromptLinksTheCertificatePage) {
    EXPECT_EQ(AnsiToUtf8(VerificationPrompt("http://www.veloria.com/?page=cert")),
              "hi，为了你们能够顺利沟通，请先进行<a href=\"http://www.veloria.com/?page=cert\" "
              "target=\"_blank\">邮箱认证或手机认证</a>!<br/>");
}

// Typed line breaks go out as "\r\n"; trailing spaces go, line breaks stay; a text of
// spaces and line breaks alone sends nothing.
TEST(ChatWindowRulesTest, TrimSendsLineBreaksAsCrLfAndNothingForBlankText) {
    const std::pair<std::string, std::string> cases[] = {
        {"hello  ", "hello"},
        {"hello\n", "hello\r\n"},
        {"hello\n  ", "hello\r\n"},
        {"a\nb\n\nc", "a\r\nb\r\n\r\nc"},
        {"a\r\nb", "a\r\nb"},
        {"    ", ""},
        {"", ""},
        {"\n", ""},
        {" \n \n ", ""},
        {"\r\n\r\n", ""},
    };
    for (const auto& [typed, sent] : cases) {
        EXPECT_EQ(TrimChatText(typed), sent) << typed;
    }
    // The cut at 1023 bytes keeps a line break whole.
    EXPECT_EQ(TrimChatText(std::string(1022, 'a') + "\nb"), std::string(1022, 'a'));
    EXPECT_EQ(TrimChatText(std::string(1021, 'a') + "\nb"), std::string(1021, 'a') + "\r\n");
}

// How much of a typed text fits into the room a message has left: whole characters, a
// line break counted as the "\r\n" it is sent as and never split.
TEST(ChatWindowRulesTest, FitTypedTextCountsBytesAsSent) {
    const std::string ni = Utf8ToAnsi("你");
    const std::string four = "\x81\x30\x81\x30";
    struct Case {
        std::string typed;
        size_t room;
        size_t length;
        size_t sentBytes;
    };
    const Case cases[] = {
        {"abc", 10, 3, 3},     {"abc", 2, 2, 2},     {"a\nb", 3, 2, 3},  {"a\nb", 2, 1, 1},
        {"a\r\nb", 2, 1, 1},   {"a\r\nb", 3, 3, 3},  {ni + ni, 3, 2, 2}, {"a" + four, 4, 1, 1},
        {"a" + four, 5, 5, 5}, {"ab\xC4", 10, 2, 2},  // a lead byte at the very end is no character
        {"", 5, 0, 0},
    };
    for (const Case& c : cases) {
        const TypedFit fit = FitTypedText(c.typed, c.room);
        EXPECT_EQ(fit.length, c.length) << c.typed << " " << c.room;
        EXPECT_EQ(fit.sentBytes, c.sentBytes) << c.typed << " " << c.room;
    }
}

TEST(ChatWindowRulesTest, CutKeepsWholeCharacters) {
    // 550 two-byte characters after one ASCII byte: 1,101 bytes, the 1,023rd a lead byte.
    std::string text = "a";
    for (int i = 0; i < 550; ++i) {
        text += Utf8ToAnsi("你");
    }
    const std::string cut = TrimChatText(text);
    EXPECT_EQ(cut.size(), 1023u);
    EXPECT_EQ(AnsiToUtf8(cut).size(), 1 + 511 * 3u);

    const std::string even(text.begin() + 1, text.end());
    EXPECT_EQ(TrimChatText(even).size(), 1022u);

    // A four-byte character that would end past the limit is left out whole.
    const std::string four = "\x81\x30\x81\x30";
    EXPECT_EQ(CutAtCharacter("ab" + four, 5), "ab");
    EXPECT_EQ(CutAtCharacter("ab" + four, 6), "ab" + four);
    // A lead byte at the very end is no character.
    EXPECT_EQ(CutAtCharacter("ab\xC4", 10), "ab");
}

TEST(ChatWindowRulesTest, SentTextIsEscapedAndMaskedShownTextLinked) {
    const ContentFilter filter;
    const OutgoingText site = ConvertForSending("<b> http://www.veloria.com/u/5", filter, 1);
    EXPECT_EQ(site.sent, "&lt;b&gt; http://www.veloria.com/u/5");
    EXPECT_EQ(site.shown,
              "&lt;b&gt; <a href=\"http://www.veloria.com/u/5\" "
              "target=\"_blank\">http://www.veloria.com/u/5</a>");

    EXPECT_EQ(ConvertForSending("see www.other.com", filter, 1).sent.find("other"),
              std::string::npos);
    EXPECT_EQ(ConvertForSending("see www.other.com", filter, 4).sent, "see www.other.com");
}

TEST(ChatWindowRulesTest, ReceivedHeaders) {
    const std::string peer = "20002@veloria.com";
    const std::int64_t now = 1'790'000'000;
    EXPECT_EQ(AnsiToUtf8(ReceivedHeader(true, peer, peer, "Ann", 0, now)), "提醒:<br/>");
    const std::string own = ReceivedHeader(false, peer, peer, "Ann", now, now);
    EXPECT_EQ(own, "Ann " + MessageTimeText(now, now) + "<br/>");
    EXPECT_EQ(ReceivedHeader(false, "30003@veloria.com", peer, "Ann", now, now).rfind(peer, 0), 0u);
    // Mail fetched days later carries its day.
    EXPECT_EQ(ReceivedHeader(false, peer, peer, "Ann", now - 5 * 86400, now),
              "Ann " + MessageTimeText(now - 5 * 86400, now) + "<br/>");
    // A member's name is text, never markup.
    EXPECT_EQ(
        ReceivedHeader(false, peer, peer, "<b>A&B\"", 0, now).rfind("&lt;b&gt;A&amp;B&quot; ", 0),
        0u);
}

}  // namespace
