#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/TextConv.h"

namespace {

// 中文 and 😀: GBK bytes for the first two, a four-byte GB18030 code for the emoji.
const std::string kUtf8 = "abc \xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80";
const std::string kAnsi = "abc \xD6\xD0\xCE\xC4\x94\x39\xFC\x36";
const std::u16string kWide = u"abc \u4E2D\u6587\U0001F600";

TEST(TextConv, ConvertsChineseAndEmojiEveryWay) {
    EXPECT_EQ(Utf8ToAnsi(kUtf8), kAnsi);
    EXPECT_EQ(AnsiToUtf8(kAnsi), kUtf8);
    EXPECT_EQ(AnsiToWide(kAnsi), kWide);
    EXPECT_EQ(WideToAnsi(kWide), kAnsi);
    EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(kUtf8)), kUtf8);
    EXPECT_EQ(WideToAnsi(AnsiToWide(kAnsi)), kAnsi);
}

TEST(TextConv, KeepsEmbeddedZeroBytesAndEmptyText) {
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(Utf8ToAnsi(withZero), withZero);
    EXPECT_EQ(AnsiToWide(withZero), std::u16string(u"a\0b", 3));
    EXPECT_EQ(Utf8ToAnsi(""), "");
    EXPECT_EQ(WideToAnsi(u""), "");
}

TEST(TextConv, EachInvalidUtf8SequenceBecomesOneQuestionMark) {
    const struct {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"a\xFF"
         "b",
         "a?b"},  // byte that never starts a character
        {"a\x80\x80"
         "b",
         "a?b"},  // stray continuation bytes
        {"\xE4\xB8"
         "A",
         "?A"},                             // cut-off character before ASCII
        {"\xC0\xAF", "?"},                  // overlong form of "/"
        {"\xED\xA0\x80", "?"},              // encoded surrogate
        {"x\xE4\xB8", "x?"},                // incomplete at the end
        {"\xFF\xE4\xB8\xAD", "?\xD6\xD0"},  // bad byte, then a good character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << testing::PrintToString(c.utf8);
    }
}

TEST(TextConv, EachInvalidAnsiSequenceBecomesOneQuestionMark) {
    const struct {
        std::string ansi;
        std::string utf8;
    } cases[] = {
        {"a\x80"
         "b",
         "a?b"},  // 0x80 is no character
        {"a\xFF"
         "b",
         "a?b"},  // nor is 0xFF
        {"\xD6"
         " x",
         "? x"},                  // lead byte followed by a space
        {"x\xD6", "x?"},          // lead byte at the end
        {"\x81\x30\x81", "?0?"},  // cut-off four-byte code
        {"\xD6\xD0\x80\xCE\xC4", "\xE4\xB8\xAD?\xE6\x96\x87"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << testing::PrintToString(c.ansi);
        EXPECT_EQ(WideToAnsi(AnsiToWide(c.ansi)), Utf8ToAnsi(c.utf8));
    }
}

TEST(TextConv, LoneSurrogatesBecomeQuestionMarks) {
    const std::u16string wide = {u'a', char16_t(0xD83D), u'b', char16_t(0xDE00), char16_t(0xD83D)};
    EXPECT_EQ(WideToAnsi(wide), "a?b??");
}

TEST(TextConv, WorksOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                wrong += AnsiToUtf8(Utf8ToAnsi(kUtf8)) != kUtf8;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
