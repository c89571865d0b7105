/*
 * Keeps the list of login servers and hands them out in turn. The built-in host on port 80 comes
 * first, then up to 100 entries server0, server1 and so on from [newserver] in update.ini of the
 * data folder. Load replaces the list and Pick rotates through it. Both go through one mutex, so
 * the process-wide instance can be shared across threads.
 */
#include "settings/ServerList.h"

#include <cstdio>
#include <cstdlib>

#include "common/Hosts.h"
#include "platform/ProfileFile.h"

namespace {

constexpr int kBuiltInPort = 80;
constexpr int kDefaultXmppPort = 5222;
constexpr int kMaxServers = 100;

std::string UpdateIniPath(const std::string& dataFolder) {
    return dataFolder + "update.ini";
}

ServerEntry ParseServer(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return {text, kDefaultXmppPort};
    }
    const std::string port = text.substr(colon + 1);
    // For example, "host:6000" gives port 6000; "host" or "host:" give 5222; a port that is not
    // numeric gives 0 from atoi.
    return {text.substr(0, colon), port.empty() ? kDefaultXmppPort : std::atoi(port.c_str())};
}

}  // namespace

ServerList& ServerList::Instance() {
    static ServerList instance;
    return instance;
}

void ServerList::Load(const std::string& updateIniPath) {
    std::vector<ServerEntry> entries{ServerEntry{IM_LOGIN_HOST, kBuiltInPort}};
    const ProfileFile ini(updateIniPath);
    for (int i = 0; i < kMaxServers; ++i) {
        const std::string text = ini.GetString("newserver", "server" + std::to_string(i));
        // The list ends at the first missing or empty key, so a gap drops every later entry.
        if (text.empty()) {
            break;
        }
        entries.push_back(ParseServer(text));
    }
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    // A reload restarts the rotation at the built-in host.
    next_ = 0;
}

std::vector<ServerEntry> ServerList::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool ServerList::Pick(std::string& host, int& port) {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) {
        return false;
    }
    // After the last entry, the first comes again.
    if (next_ >= entries_.size()) {
        next_ = 0;
    }
    host = entries_[next_].host;
    port = entries_[next_].port;
    ++next_;
    return true;
}

void LoadServerList(const std::string& dataFolder) {
    ServerList::Instance().Load(UpdateIniPath(dataFolder));
}

bool RemoveUpdateIni(const std::string& dataFolder) {
    const std::string path = UpdateIniPath(dataFolder);
    // Also counts as success when the file was already absent.
    return std::remove(path.c_str()) == 0 || !ProfileFile(path).Exists();
}

bool PickServer(std::string& host, int& port) {
    return ServerList::Instance().Pick(host, port);
}
