/*
 * Finds the folder of the running executable from /proc/self/exe once and keeps it for all later
 * calls, with "./" when the link cannot be read.
 */
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <climits>

std::string ProgramFolder() {
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) {
            return std::string("./");
        }
        const std::string exe(buffer, static_cast<size_t>(n));
        return exe.substr(0, exe.rfind('/') + 1);
    }();
    return folder;
}
