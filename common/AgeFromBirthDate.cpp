/*
 * Turns a birth date text into an age by subtracting its leading year from the current local year.
 * The one-argument form reads the clock and then calls the two-argument form.
 */
#include "common/AgeFromBirthDate.h"

#include <climits>
#include <ctime>

#include "common/LeadingInt.h"

int AgeFromBirthDate(std::string_view birthDate) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return AgeFromBirthDate(birthDate, local.tm_year + 1900);
}

int AgeFromBirthDate(std::string_view birthDate, int currentYear) {
    const size_t dash = birthDate.find('-');
    if (dash == std::string_view::npos) {
        return 0;
    }
    // The subtraction is done in long long because LeadingInt may return INT_MIN, and 2012 -
    // INT_MIN would overflow int.
    const long long age =
        static_cast<long long>(currentYear) - LeadingInt(birthDate.substr(0, dash));
    if (age > INT_MAX) {
        return INT_MAX;
    }
    return age < INT_MIN ? INT_MIN : static_cast<int>(age);
}
