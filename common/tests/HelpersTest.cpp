/*
 * Table tests for the small text helpers. They use fixed known answers for MD5, Base64, addresses,
 * ages from a given year, atoi-style parsing and the XOR scramble.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/AgeFromBirthDate.h"
#include "common/Base64.h"
#include "common/Jid.h"
#include "common/LeadingInt.h"
#include "common/LegacyScramble.h"
#include "common/Md5Hex.h"

namespace {

// These are reference digests of the empty text, "abc" and a million "a" bytes.
TEST(Md5Hex, MatchesKnownDigests) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Base64, EncodesWithPaddingAndRoundTrips) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
        EXPECT_EQ(Base64DecodeExact(c.text), c.bytes);
    }
}

TEST(Base64, ExactDecodingTakesOnlyWhatTheEncoderMakes) {
    // Each text breaks one rule of the exact decoder. "Zg" and "Zg===" are not whole groups. The
    // space, "-" and "\r\n" are outside the alphabet. "=Zm9" and "Z===" put "=" before the
    // padding. "Zh==" and "Zm9=" leave nonzero leftover bits.
    for (const char* text : {"Zm9v=Zm9v", "Zm\r\n9v", "Zm 9v", "Zg", "Zg=", "Zg===", "Z===", "=Zm9",
                             "Zh==", "Zm9=", "Zm-v", "../../etc", "\xFF\x80\x00A"}) {
        EXPECT_EQ(Base64DecodeExact(text), std::nullopt) << text;
    }
}

TEST(Base64, DecodingStopsAtPaddingAndSkipsForeignCharacters) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"Zm9v=Zm9v", "foo"},  // nothing after the first "="
        {"Zm\r\n9v", "foo"},   // line breaks are skipped
        {"Z m*9!v", "foo"},    // so is every other foreign character
        {"Zg", "f"},           // missing padding is fine
        {"Z", ""},             // a lone character holds no whole byte
        {"=Zm9v", ""},
        {"\xFF\x80\x00", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Jid, SplitsAndBuildsAddresses) {
    EXPECT_EQ(UserPart("12345@im.veloria.com/30-desktop_12345"), "12345");
    EXPECT_EQ(UserPart("a@b@c"), "a");
    EXPECT_EQ(UserPart("8888"), "8888");
    EXPECT_EQ(UserPart(""), "");
    EXPECT_EQ(MakeJid("12345"), "12345@im.veloria.com");
}

// Only the text before the first dash counts, read as LeadingInt does. Blanks and trailing junk
// are ignored, and text without digits is year 0, so "-05-06" gives 2012 - 0.
TEST(AgeFromBirthDate, SubtractsTheYearBeforeTheFirstDash) {
    const struct {
        std::string date;
        int age;
    } cases[] = {
        {"1985-01-01", 27}, {"1985-12-31", 27}, {" 1985-6", 27}, {"1985x-6", 27}, {"", 0},
        {"1985", 0},        {"-05-06", 2012},   {"abc-1", 2012},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgeFromBirthDate(c.date, 2012), c.age) << c.date;
    }
    // The clock form uses the current year, which is later than 2012.
    EXPECT_GT(AgeFromBirthDate("1985-01-01"), 27);
}

TEST(LeadingInt, FollowsAtoiAndClampsOverflow) {
    const struct {
        std::string text;
        int value;
    } cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"-5", -5},
        {"  +7 ", 7},
        {"\t42", 42},
        {"", 0},
        {"- 5", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
    }
}

TEST(LegacyScramble, IsItsOwnInverseAndStopsAtZero) {
    EXPECT_EQ(LegacyScramble(LegacyScramble("secret")), "secret");
    EXPECT_NE(LegacyScramble("secret"), "secret");
    // A byte equal to the mask scrambles to zero, so it stops the output just as a zero input byte
    // does.
    const std::string mask(1, static_cast<char>(kLegacyPasswordMask));
    EXPECT_EQ(LegacyScramble("ab" + mask + "cd"), LegacyScramble("ab"));
    EXPECT_EQ(LegacyScramble(std::string("ab\0cd", 5)), LegacyScramble("ab"));
}

}  // namespace
