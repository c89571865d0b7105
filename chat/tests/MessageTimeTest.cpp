// The time in message headers, in a fixed time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "chat/MessageTime.h"
#include "common/TextConv.h"

namespace {

// Runs the test in Asia/Shanghai (UTC+8, no daylight saving) and puts the zone back.
class MessageTimeTest : public testing::Test {
protected:
    // Remembers the caller's TZ before replacing it, so that TearDown can either restore it or
    // remove it again.
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) {
            saved_ = zone;
        }
        // tzset makes the C library reread TZ. Without it, mktime and localtime could keep the
        // zone they had before.
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Stays empty when TZ was not set at all, which TearDown handles by unsetting it.
    std::optional<std::string> saved_;
};

// Seconds since 1970 of a Shanghai wall-clock time.
std::int64_t Shanghai(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm wall{};
    wall.tm_year = year - 1900;
    wall.tm_mon = month - 1;
    wall.tm_mday = day;
    wall.tm_hour = hour;
    wall.tm_min = minute;
    wall.tm_sec = second;
    // With -1, mktime decides daylight saving itself; Shanghai has none.
    wall.tm_isdst = -1;
    return std::mktime(&wall);
}

TEST_F(MessageTimeTest, HeadersShowTheDayUnlessItIsToday) {
    // One minute past midnight, so only the first minute counts as today.
    const std::int64_t now = Shanghai(2026, 12, 13, 0, 1);
    struct Case {
        const char* what;
        std::int64_t time;
        const char* shown;
    };
    // Shows the rules in order: today gives the time with seconds; yesterday gives the word and
    // hours:minutes; other days of this year add month and day; other years add the year. A day
    // after now is never "today".
    const Case cases[] = {
        {"today", Shanghai(2026, 12, 13, 0, 0, 59), "00:00:59"},
        {"across midnight", Shanghai(2026, 12, 12, 23, 59, 30), "昨天 23:59"},
        {"yesterday morning", Shanghai(2026, 12, 12, 0, 0), "昨天 00:00"},
        {"two days ago", Shanghai(2026, 12, 11, 23, 59), "12月11日 23:59"},
        {"this year", Shanghai(2026, 1, 1, 9, 5), "1月1日 09:05"},
        {"last year", Shanghai(2025, 12, 1, 21, 5), "2025年12月1日 21:05"},
        {"a later day (a clock ahead)", Shanghai(2026, 12, 14, 8, 0), "12月14日 08:00"},
    };
    for (const Case& c : cases) {
        // MessageTimeText returns 8-bit text, which is converted to UTF-8 so it can be compared
        // with the literals.
        EXPECT_EQ(AnsiToUtf8(MessageTimeText(c.time, now)), c.shown) << c.what;
    }
}

// Yesterday is a calendar day, not 24 hours. For example, Feb 28 21:05 against Mar 1 08:00 is
// yesterday. Dec 31 counts as yesterday even though its year differs.
TEST_F(MessageTimeTest, YesterdayCrossesMonthAndYearEnds) {
    EXPECT_EQ(AnsiToUtf8(MessageTimeText(Shanghai(2026, 2, 28, 21, 5), Shanghai(2026, 3, 1, 8, 0))),
              "昨天 21:05");
    EXPECT_EQ(
        AnsiToUtf8(MessageTimeText(Shanghai(2025, 12, 31, 21, 5), Shanghai(2026, 1, 1, 8, 0))),
        "昨天 21:05");
}

TEST_F(MessageTimeTest, TimesWithoutALocalFormShowNothing) {
    // No struct tm can hold a year this far out, so either argument set to it gives empty text.
    const std::int64_t beyond = INT64_MAX;
    EXPECT_EQ(MessageTimeText(beyond, Shanghai(2026, 12, 13, 8, 0)), "");
    EXPECT_EQ(MessageTimeText(Shanghai(2026, 12, 13, 8, 0), beyond), "");
}

}  // namespace
