#include "platform/ProcessLaunch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int StartProgram(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Sockets and files the library opened without close-on-exec stay with the caller.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec as its result, so a file that cannot be
    // run is a failure here and not a child that dies at once.
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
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
