#pragma once
// The time in a message header, in local time. A message of today shows its time only; an
// older one (mail fetched days later, a stored conversation) shows its day as well, so it
// never looks current.
#include <cstdint>
#include <string>

// "21:05:07" today, "昨天 21:05" the day before, "12月1日 21:05" earlier this year and
// "2025年12月1日 21:05" in another year, judged by the local calendar day of now (a time
// after today counts as another day as well). ANSI text; empty when either time has no
// local form.
std::string MessageTimeText(std::int64_t time, std::int64_t now);
