/*
 * Forks the client from its folder with a screenshot directory, then waits for shots or for the
 * exit. End and EndsCleanly both reap the child, so only the first such call can return true.
 */
#include "ui/tests/RunningClient.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ui/tests/QtWait.h"

RunningClient::RunningClient(const std::string& folder, const std::vector<std::string>& args,
                             const Environment& environment)
    : shots_(folder + "shots") {
    // The child sets the variables, then execs. If execv fails it exits with 127, which
    // EndsCleanly reports as false.
    pid_ = fork();
    if (pid_ == 0) {
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        const std::string program = folder + "lumora_talk";
        std::vector<std::string> argv{program, "--screenshot-dir", shots_};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            // The pointers stay valid because argv is not changed between here and execv.
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        execv(program.c_str(), pointers.data());
        _exit(127);
    }
}

bool RunningClient::Saved(const std::string& name) const {
    return WaitUntil([&] { return std::filesystem::exists(Screenshot(name)); }, 15000);
}

bool RunningClient::End() const {
    kill(pid_, SIGTERM);
    return EndsCleanly();
}

bool RunningClient::EndsCleanly() const {
    int status = 0;
    return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
