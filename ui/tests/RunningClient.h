#pragma once
// The real client of a program folder as a process of its own, saving its screenshots into
// the folder's "shots/", with the variables of the desktop it runs on; SIGTERM ends it.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class RunningClient {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    explicit RunningClient(const std::string& folder, const std::vector<std::string>& args = {},
                           const Environment& environment = {});
    pid_t Pid() const { return pid_; }
    std::string Screenshot(const std::string& name) const { return shots_ + "/" + name; }
    // Waits up to 15 s for the screenshot.
    bool Saved(const std::string& name) const;
    // SIGTERM: true when the client then ended cleanly.
    bool End() const;
    // Waits for the client to end by itself: true when it ended cleanly (status 0).
    bool EndsCleanly() const;

private:
    std::string shots_;
    pid_t pid_ = -1;
};
