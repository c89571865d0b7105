#include "platform/ProcessLaunch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int StartProgram(const std::string& path) {
    pid_t pid = -1;
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // glibc's posix_spawn reports a failed exec as its result, so a file that cannot be
    // run is a failure here and not a child that dies at once.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

bool WaitProgram(int pid) {
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return true;
        if (errno != EINTR)
            return false;
    }
}
