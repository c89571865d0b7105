/*
 * Builds the time shown in a message header by breaking both times into local calendar fields and
 * picking the shortest form that still names the day: the clock alone for today, the day-before
 * label, month and day within the same year, or the full date otherwise. Each form is written as
 * UTF-8 and converted to ANSI.
 */
#include "chat/MessageTime.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "common/TextConv.h"

namespace {

std::optional<std::tm> LocalTime(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A null result means the time has no local form, which makes MessageTimeText return an empty
    // string.
    if (localtime_r(&time, &local) == nullptr) {
        return std::nullopt;
    }
    return local;
}

bool SameDay(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

// The calendar day before `day`, through mktime so that month and year ends and daylight
// saving changes are the C library's concern.
std::tm DayBefore(std::tm day) {
    day.tm_mday -= 1;
    day.tm_hour = 12;  // far from any daylight saving change
    day.tm_isdst = -1;
    // mktime normalises day 0 into the last day of the month before, so 1 January becomes 31
    // December of the year before, with tm_year and tm_yday recomputed for SameDay.
    std::mktime(&day);
    return day;
}

std::string Format(const char* utf8Format, auto... values) {
    char text[64];
    // snprintf cuts at the 64-byte buffer rather than writing past it.
    std::snprintf(text, sizeof text, utf8Format, values...);
    return Utf8ToAnsi(text);
}

}  // namespace

std::string MessageTimeText(std::int64_t time, std::int64_t now) {
    const std::optional<std::tm> message = LocalTime(time);
    const std::optional<std::tm> today = LocalTime(now);
    if (!message || !today) {
        return {};
    }
    const std::tm& m = *message;
    if (SameDay(m, *today)) {
        return Format("%02d:%02d:%02d", m.tm_hour, m.tm_min, m.tm_sec);
    }
    if (SameDay(m, DayBefore(*today))) {
        return Format("昨天 %02d:%02d", m.tm_hour, m.tm_min);
    }
    // Neither today nor yesterday, so a message time later than now also ends up here or below.
    if (m.tm_year == today->tm_year) {
        return Format("%d月%d日 %02d:%02d", m.tm_mon + 1, m.tm_mday, m.tm_hour, m.tm_min);
    }
    return Format("%d年%d月%d日 %02d:%02d", m.tm_year + 1900, m.tm_mon + 1, m.tm_mday, m.tm_hour,
                  m.tm_min);
}
