/*
 * Forks a child that sends its output to /dev/null, applies the given environment, replaces
 * "{ready}" in its arguments with the pipe's write-end number and execs the server. The parent
 * reads one line from that pipe only when some argument held "{ready}". If no line arrives, it
 * stops the server. Stop sends SIGTERM and reaps the child, so a second Stop does nothing.
 */
#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

constexpr const char* kReadyArgument = "{ready}";

std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    char c = 0;
    pollfd ready{fd, POLLIN, 0};
    // Each byte gets its own timeoutMs, so a slow trickle can take longer in total. A pipe closed
    // or timed out before "\n" gives "".
    while (poll(&ready, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return c == '\n' ? line : std::string();
}

[[noreturn]] void RunServer(std::vector<std::string> argv, const ServerProcess::Environment& env,
                            int readyFd) {
    // A test that crashes takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Servers report every step on their error output; the test reads what it needs.
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);
    dup2(devNull, STDOUT_FILENO);
    for (const auto& [name, value] : env) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    const std::string_view ready = kReadyArgument;
    for (std::string& arg : argv) {
        // Only the first occurrence in an argument is replaced; for example,
        // "--print-address={ready}" with pipe 5 becomes "--print-address=5".
        if (const size_t at = arg.find(ready); at != std::string::npos) {
            arg.replace(at, ready.size(), std::to_string(readyFd));
        }
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    // execv does not search PATH, which is why argv[0] is checked to exist as a path; exit status
    // 127 means exec failed.
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> argv, const Environment& environment,
                             int readyTimeoutMs) {
    const bool reports = std::any_of(argv.begin(), argv.end(), [](const std::string& arg) {
        return arg.find(kReadyArgument) != std::string::npos;
    });
    // The pipe has no close-on-exec flag, so the write end survives exec and the server can write
    // its ready line to it.
    int fds[2];
    // On any of these failures pid_ stays -1, Running() is false and ReadyLine() is empty.
    if (argv.empty() || !std::filesystem::exists(argv[0]) || pipe(fds) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        RunServer(std::move(argv), environment, fds[1]);
    }
    close(fds[1]);
    if (pid_ > 0 && reports) {
        readyLine_ = ReadLine(fds[0], readyTimeoutMs);
        if (readyLine_.empty()) {
            Stop();
        }
    }
    close(fds[0]);
}

ServerProcess::~ServerProcess() {
    Stop();
}

void ServerProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}
