/*
 * Builds an unused path beside a file for keeping it aside, stamped with the UTC time to the
 * second.
 */
#include "store/AsideName.h"

#include <ctime>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

fs::path AsideName(const fs::path& file, std::string_view why) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string name = file.string() + "." + std::string(why) + "-" + stamp;
    std::error_code error;
    fs::path aside = name;
    // symlink_status counts a dangling link as taken; numbered suffixes start at -2.
    for (int n = 2; fs::exists(fs::symlink_status(aside, error)); ++n) {
        aside = name + "-" + std::to_string(n);
    }
    return aside;
}
