#include "platform/OpenUrl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

extern char** environ;

namespace {

bool AppendLine(const char* file, std::string line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    line += '\n';
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return written;
}

// xdg-open runs in a session of its own; a detached thread reaps it so no zombie stays.
bool SpawnOpener(const std::string& url) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        return false;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace

bool OpenUrl(std::string_view url) {
    // A line break would forge a second line; a leading "-" would be taken as an option.
    if (url.empty() || url.front() == '-' || url.find_first_of("\r\n") != std::string_view::npos ||
        url.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string address(url);
    if (const char* log = std::getenv("LUMORA_OPEN_URL_LOG"); log != nullptr && log[0] != '\0') {
        return AppendLine(log, address);
    }
    return SpawnOpener(address);
}
