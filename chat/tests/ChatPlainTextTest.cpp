/*
 * Checks ChatHtmlToText through a round trip: each UTF-8 case goes to ANSI, is turned into text,
 * and comes back.
 */
#include <gtest/gtest.h>

#include "chat/ChatPlainText.h"
#include "common/TextConv.h"

TEST(ChatPlainTextTest, StoredHtmlReadsAsItsTextOnOneLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain 文字", "plain 文字"},
        {"<a href=\"http://x.com\" target=\"_blank\">x.com</a> 见", "x.com 见"},
        {"一<br/>二<BR>三\r\n四", "一 二 三 四"},
        {"&lt;b&gt; &amp;amp; &quot;&#39;&#x597D;&#22909;", "<b> &amp; \"'好好"},
        {"&unknown; & &#0; &#xD800; 1<2 a < b", "&unknown; & &#0; &#xD800; 1<2 a < b"},
        {"<p>段落</p><div>块</div>  ", "段落 块"},
    };
    // Breaks of any spelling become one space and tags vanish. Entities are decoded once
    // ("&amp;amp;" gives "&amp;"). Unknown, zero or surrogate entities and stray "<" stay as
    // written.
    for (const auto& [html, text] : cases) {
        EXPECT_EQ(AnsiToUtf8(ChatHtmlToText(Utf8ToAnsi(html))), text) << html;
    }
}
