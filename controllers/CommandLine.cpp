/*
 * Reads the command line as one text. The uid request and the log switch are found by plain
 * substring search, and the process's own line comes from procfs.
 */
#include "controllers/CommandLine.h"

#include <fstream>
#include <iterator>

int ParseUidArgument(std::string_view commandLine, std::string& memberId) {
    memberId.clear();
    constexpr std::string_view kUid = "?uid=";
    const size_t at = commandLine.find(kUid);
    // A "?uid=" at the very end gives 0, as if it were absent.
    if (at == std::string_view::npos || at + kUid.size() == commandLine.size()) {
        return 0;
    }
    const std::string_view rest = commandLine.substr(at + kUid.size());
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    // For example, "?uid=123abc" gives "123", and "?uid=x" gives an empty id with result 1.
    memberId.assign(rest.substr(0, digits));
    return 1;
}

bool LogArgumentGiven(std::string_view commandLine) {
    return commandLine.find("/log") != std::string_view::npos;
}

std::string ProcessCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Trailing zeros are dropped so the joined text has no trailing spaces.
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '\0' ? ' ' : c;
    }
    return text;
}
