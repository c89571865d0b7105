#pragma once
#include <string_view>

// Current local calendar year minus the year before the first "-"; 0 when the text is
// empty or has no "-". No month or day adjustment.
int AgeFromBirthDate(std::string_view birthDate);
// The same with the current year given (for tests and callers that already know it).
int AgeFromBirthDate(std::string_view birthDate, int currentYear);
