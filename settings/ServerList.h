#pragma once
// The IM server list: the built-in login host first, then the servers that the updater
// left in "update.ini". Login attempts walk it in turn and wrap around.
#include <mutex>
#include <string>
#include <vector>

struct ServerEntry {
    std::string host;
    int port = 0;
    bool operator==(const ServerEntry&) const = default;
};

class ServerList {
public:
    // The process-wide list: one per process because every login attempt, on its own
    // thread, takes the next server of the same walk.
    static ServerList& Instance();

    // The built-in entry, then [newserver] server0, server1, … of the file up to the
    // first missing or empty one (at most server99). "host:port" gives that port, a host
    // without a port (or with nothing after ":") 5222. A missing file adds nothing.
    void Load(const std::string& updateIniPath);
    // The next entry in turn, wrapping around; false when the list is empty.
    bool Pick(std::string& host, int& port);

    std::vector<ServerEntry> Entries() const;

private:
    // Login attempts of different threads may pick while the list is read.
    mutable std::mutex mutex_;
    std::vector<ServerEntry> entries_;
    size_t next_ = 0;
};

// The process-wide list from "update.ini" in the data folder, where the updater leaves it.
// The file is consumed: start-up deletes it once the list is built (RemoveUpdateIni).
void LoadServerList(const std::string& dataFolder);
bool RemoveUpdateIni(const std::string& dataFolder);
bool PickServer(std::string& host, int& port);
