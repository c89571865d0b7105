#pragma once
// A server program that a test starts for itself (an X server, a Wayland compositor, a
// session bus): it dies with the test and is stopped (SIGTERM, waited for) when the object
// goes. "{ready}" in an argument is replaced by the number of a pipe on which the server
// writes one line once it serves (a display number, a bus address); ReadyLine() holds it,
// or is empty when none came within the time allowed.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class ServerProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    explicit ServerProcess(std::vector<std::string> argv, const Environment& environment = {},
                           int readyTimeoutMs = 5000);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    const std::string& ReadyLine() const { return readyLine_; }
    void Stop();

private:
    pid_t pid_ = -1;
    std::string readyLine_;
};
