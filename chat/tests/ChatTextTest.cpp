// The chat text conversions on GBK bytes, the HTML of a message and the sanitizer.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/ChatHtml.h"
#include "chat/ChatTextConversions.h"
#include "chat/HtmlSanitizer.h"
#include "common/TextConv.h"

namespace {

std::string Gbk(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

TEST(ChatTextTest, NormalizeForLinkCheck) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Gbk("ＡＢＣ ａｂｃ ０１９"), "abcabc019"},
        {Gbk("ｗｗｗ。ｓｉｎａ、ｃｎ"), "www.sina.cn"},
        {Gbk("a　b\r\nC"), "abc"},
        {Gbk("你好 WWW"), Gbk("你好") + "www"},
        {"\x80x\xFF", "x\x7F"},  // a last lead byte alone only loses its top bit
    };
    for (const auto& [text, normalised] : cases) {
        EXPECT_EQ(NormalizeForLinkCheck(text), normalised) << text;
    }
}

TEST(ChatTextTest, NamesForeignDomain) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"www.sina.cn", true},
        {"a.net", true},
        {"x.cc", true},
        {"hello", false},
        {"www.other.com", true},
        {"www.veloria.com", false},
        {"www.veloria.com/a.com", true},
        {"www.veloria.comx.com", true},
        {"veloria.com", true},  // the site's suffix needs its leading dot
    };
    for (const auto& [text, foreign] : cases) {
        EXPECT_EQ(NamesForeignDomain(text), foreign) << text;
    }
}

TEST(ChatTextTest, MaskForeignLinks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Gbk("看 www.Sina.cn 吧"), Gbk("看***.****.**吧")},
        {Gbk("ｗｗｗ。ｓｉｎａ。ｃｎ 123"), "***.****.**123"},
        {Gbk("来 www.veloria.com 吧"), Gbk("来 www.veloria.com 吧")},
        {"www.veloria.com and x.com", "***.*******.*******.***"},
        {"no link here", "no link here"},
    };
    for (const auto& [text, masked] : cases) {
        std::string converted = text;
        MaskForeignLinks(converted);
        EXPECT_EQ(converted, masked) << text;
    }
}

TEST(ChatTextTest, HtmlEscapedTextEscapesEveryMarkupCharacter) {
    EXPECT_EQ(HtmlEscapedText("<b>\"A&B\"</b>"), "&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;");
    EXPECT_EQ(HtmlEscapedText(Gbk("小红")), Gbk("小红"));
}

TEST(ChatTextTest, LinkifySiteUrls) {
    const auto link = [](const std::string& url) {
        return "<a href=\"" + url + "\" target=\"_blank\">" + url + "</a>";
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Gbk("请访问WWW.veloria.com/Home?a=1&b=2吧"),
         Gbk("请访问") + link("http://www.veloria.com/home?a=1&b=2") + Gbk("吧")},
        {"http://Www.veloria.com", link("http://www.veloria.com")},
        {"a.veloria.com b.veloria.com", link("http://a.veloria.com") + " b.veloria.com"},
        // A two-byte character whose second byte is "w" is not part of the address.
        {"\x81wwww.veloria.com", "\x81w" + link("http://www.veloria.com")},
        {"www.Veloria.com", "www.Veloria.com"},
    };
    for (const auto& [text, linked] : cases) {
        std::string converted = text;
        LinkifySiteUrls(converted);
        EXPECT_EQ(converted, linked) << text;
    }
}

TEST(ChatTextTest, EscapeHtml) {
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"<b>&x</b>", true, "&lt;b&gt;&amp;x&lt;/b&gt;"},
        {"a < b", false, "a < b"},
        {"a > b & c", false, "a > b & c"},
        {Gbk("你<好>"), true, Gbk("你") + "&lt;" + Gbk("好") + "&gt;"},
    };
    for (const auto& [text, changed, escaped] : cases) {
        std::string converted = text;
        EXPECT_EQ(EscapeHtml(converted), changed) << text;
        EXPECT_EQ(converted, escaped);
    }
}

TEST(ChatTextTest, TextToChatHtml) {
    const std::vector<EmoticonEntry> emoticons = {{"[a]", "/e/1.gif"}, {"/:)", "/e/2.gif"}};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"hi", "hi<br/>"},
        {"hi\r\n", "hi<br/>"},
        // Each break, however it was written, is one line break; a final one adds none.
        {"a\r\nb\nc\rd", "a<br/>b<br/>c<br/>d<br/>"},
        {"end\n", "end<br/>"},
        {"end\r", "end<br/>"},
        {"a\n\r\n\rb", "a<br/><br/><br/>b<br/>"},
        {"\n\n", "<br/><br/>"},
        {"x/:)y[a]", "x<img src=\"/e/2.gif\">y<img src=\"/e/1.gif\"><br/>"},
        // "\x81[" is one character: its second byte never starts an emoticon code.
        {"\x81[a]", "\x81[a]<br/>"},
        {"\x80\xC4", "\xC4\r"},  // a lone 0x80 vanishes; a last lead byte keeps the "\r"
    };
    for (const auto& [text, html] : cases) {
        EXPECT_EQ(TextToChatHtml(text, emoticons), html) << text;
    }
}

TEST(ChatTextTest, SanitizerKeepsTextBreaksLinksAndEmoticonsOnly) {
    const std::vector<EmoticonEntry> emoticons = {{"[a]", "/e/1.gif"}};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"hi<br/>there<BR>", "hi<br/>there<br/>"},
        {"<a href=\"http://x.com\" target=\"_blank\">x</a>",
         "<a href=\"http://x.com\" target=\"_blank\">x</a>"},
        {"<A HREF='https://v.com/a?b=1&c=2' onclick=\"evil()\">L</A>",
         "<a href=\"https://v.com/a?b=1&amp;c=2\" target=\"_blank\">L</a>"},
        {"<script>alert(1)</script>ok", "ok"},
        {"<SCRIPT type=x>a</script >b", "b"},
        {"<img src=x onerror=alert(1)>", ""},
        {"<a href=\"javascript:alert(1)\">c</a>", "c"},
        {"<a href=\" JavaScript:x\">c</a>", "c"},
        {"<a href=\"\n https://x/\">c</a>", "<a href=\"https://x/\" target=\"_blank\">c</a>"},
        {"<img src=\"http://evil/p.gif\">", ""},
        {"<img src=\"/e/1.gif\">", "<img src=\"/e/1.gif\">"},
        {"<p style=\"color:red\" onclick=\"y\">t</p>", "t"},
        {"<form action=x><input name=p></form>z", "z"},
        {"<iframe src=http://x></iframe><style>b{}</style>q", "q"},
        {"<svg onload=alert(1)>rest", ""},
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"&lt;&#60;&#x3c;&amp;", "&lt;&#60;&#x3c;&amp;"},
        {"<!-- hidden -->x", "x"},
        {"<a href=\"http://x\">open", "<a href=\"http://x\" target=\"_blank\">open</a>"},
        {"<a href=\"http://x/\"onmouseover=\"y\">z</a>",
         "<a href=\"http://x/\" target=\"_blank\">z</a>"},
        {"<img src=\"/e/1.gif\" onerror=\"y\">", "<img src=\"/e/1.gif\">"},
        {Gbk("你好<b>世界</b>"), Gbk("你好世界")},
        // A lead byte without a real second byte does not hide the "<" that follows it.
        {"\x81<img src=x onerror=y>", "\x81"},
        {"\x81<b", "\x81&lt;b"},
    };
    for (const auto& [html, safe] : cases) {
        EXPECT_EQ(SanitizeChatHtml(html, emoticons), safe) << html;
    }
}

TEST(ChatTextTest, ReceivedChatHtmlSanitizesAfterTheEmoticonsAreMade) {
    const std::vector<EmoticonEntry> emoticons = {{"[a]", "/e/1.gif"}};
    EXPECT_EQ(ReceivedChatHtml("hi[a]\r\n<script>x</script>", emoticons),
              "hi<img src=\"/e/1.gif\"><br/><br/>");
    // A code inside an attribute cannot open a way out of it: every tag left is one of ours.
    const std::string html =
        ReceivedChatHtml("<a href=\"http://x/[a]\" title=\"[a]\" onclick=\"[a]\">t</a>", emoticons);
    const std::vector<std::string> allowed = {"<a href=\"http", "</a>", "<br/>",
                                              "<img src=\"/e/1.gif\">"};
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const std::string& tag) {
            return html.compare(at, tag.size(), tag) == 0;
        })) << html;
    }
}

// Pictures past the limit, made from codes or written as tags, show as their codes.
TEST(ChatTextTest, AMessageShowsAtMostKMaxChatPicturesPictures) {
    const std::vector<EmoticonEntry> emoticons = {{"[a]", "/e/1.gif"}};
    const std::string picture = "<img src=\"/e/1.gif\">";
    std::string codes;
    std::string tags;
    for (size_t i = 0; i < kMaxChatPictures + 2; ++i) {
        codes += "[a]";
        tags += picture;
    }
    for (const std::string& html :
         {ReceivedChatHtml(codes, emoticons), SanitizeChatHtml(tags, emoticons)}) {
        size_t pictures = 0;
        for (size_t at = html.find(picture); at != std::string::npos;
             at = html.find(picture, at + 1)) {
            ++pictures;
        }
        EXPECT_EQ(pictures, kMaxChatPictures);
        EXPECT_EQ(html.substr(pictures * picture.size(), 6), "[a][a]");
    }
}

// bound(text) leaves shown, says whether it cut, and leaves what it cut as it is.
void ExpectBound(bool (*bound)(std::string&), const std::string& text, const std::string& shown) {
    std::string bounded = text;
    EXPECT_EQ(bound(bounded), text != shown);
    EXPECT_EQ(bounded, shown);
    EXPECT_LE(bounded.size(), kMaxShownBytes);
    EXPECT_FALSE(bound(bounded));
    EXPECT_EQ(bounded, shown);
}

// The view gets at most kMaxShownBytes of a received text: cut on a whole character, the
// note at its end; a text within the bound, or cut before, passes unchanged.
TEST(ChatTextTest, BoundForViewCutsLongTextOnAWholeCharacterWithTheNote) {
    EXPECT_EQ(AnsiToUtf8(CutNote()), "（消息过长，已截断）");
    const size_t keep = kMaxShownBytes - CutNote().size();
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string fits(kMaxShownBytes, 'a');
    // "a" and then characters "\xC4\xC4", which end on odd lengths: the one that would end
    // at `keep` (even) stays out whole.
    ASSERT_EQ(keep % 2, 0u);
    const std::string twoByte = "a" + std::string(kMaxShownBytes, '\xC4');
    const std::vector<Case> cases = {
        {"within the bound", fits, fits},
        {"one byte over", fits + "b", fits.substr(0, keep) + CutNote()},
        {"two-byte characters", twoByte, twoByte.substr(0, keep - 1) + CutNote()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBound(BoundForView, c.text, c.shown);
    }
}

// A site notice is cut like received mail, but not inside a tag: a tag cut open would take
// the note in as part of it.
TEST(ChatTextTest, BoundNoticeForViewCutsOutsideTags) {
    const size_t keep = kMaxShownBytes - CutNote().size();
    const std::string link = "<a href=\"http://www.veloria.com/visitor\">more</a></p>";
    const std::string text(keep - 3 - 10, 'a');
    struct Case {
        const char* name;
        std::string html;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"within the bound", "<p>" + std::string(kMaxShownBytes - 7, 'a') + "</p>",
         "<p>" + std::string(kMaxShownBytes - 7, 'a') + "</p>"},
        {"cut in the text", "<p>" + std::string(kMaxShownBytes, 'a') + "</p>",
         "<p>" + std::string(keep - 3, 'a') + CutNote()},
        {"cut inside a tag", "<p>" + text + link, "<p>" + text + CutNote()},
        {"cut after a whole tag", "<p>" + text + "<br>" + std::string(100, 'b'),
         "<p>" + text + "<br>" + "bbbbbb" + CutNote()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBound(BoundNoticeForView, c.html, c.shown);
    }
}

}  // namespace
