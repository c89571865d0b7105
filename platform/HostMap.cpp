/*
 * Parses host-map text into endpoint pairs and keeps one process-wide map, which Instance loads
 * lazily and Reload replaces. Each load reads the file, parses it and publishes the result through
 * an atomic pointer. Earlier maps stay in a static list so that references to them remain valid.
 * Resolve picks the first entry matching the port and the host name, ignoring ASCII case.
 * CurlConnectTo renders every entry in curl's connect-to form.
 */
#include "platform/HostMap.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/FileBytes.h"
#include "platform/ProgramFolder.h"

namespace {

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\v\f");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\v\f") - first + 1);
}

bool SameHost(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// "host:port" or "[v6 address]:port" with a port of 1 to 65535.
std::optional<Endpoint> ParseEndpoint(std::string_view text) {
    text = Trim(text);
    // The last colon separates the port, so "[::1]:443" keeps the colons inside the brackets.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') {
            return std::nullopt;
        }
        host = host.substr(1, host.size() - 2);
    } else if (host.find_first_of(":[] \t") != std::string_view::npos) {
        return std::nullopt;
    }
    int port = 0;
    for (char c : text.substr(colon + 1)) {
        // Only digits are accepted, and the check fails as soon as the value exceeds 65535:
        // "70000" fails at its fifth digit, before int could overflow.
        if (c < '0' || c > '9' || (port = port * 10 + (c - '0')) > 65535) {
            return std::nullopt;
        }
    }
    if (port == 0) {
        return std::nullopt;
    }
    return Endpoint{std::string(host), port};
}

std::string ConnectToHost(const std::string& host) {
    // Hosts containing a colon are bracketed for curl, e.g. "::1" becomes "[::1]".
    return host.find(':') == std::string::npos ? host : '[' + host + ']';
}

std::string MapFilePath() {
    const char* file = std::getenv("LUMORA_HOST_MAP");
    return file != nullptr && file[0] != '\0' ? file : ProgramFolder() + "hosts.map";
}

// Maps replaced by Reload stay alive: callers may still hold a reference to them.
std::mutex mapMutex;
std::atomic<const HostMap*> currentMap{nullptr};

const HostMap* LoadMapLocked() {
    static std::vector<std::unique_ptr<HostMap>> maps;
    std::string text;
    // The read status is ignored. A missing or unreadable file leaves text empty, which gives an
    // empty map.
    ReadFileBytes(MapFilePath(), text);
    maps.push_back(std::make_unique<HostMap>(HostMap::Parse(text)));
    currentMap = maps.back().get();
    return maps.back().get();
}

}  // namespace

HostMap HostMap::Parse(std::string_view text) {
    HostMap map;
    size_t begin = 0;
    while (begin < text.size()) {
        // A last line without a newline ends at the end of the text.
        const size_t newline = std::min(text.find('\n', begin), text.size());
        std::string_view line = text.substr(begin, newline - begin);
        begin = newline + 1;
        // The comment is cut off before searching for '=', so an '=' after '#' does not count.
        line = line.substr(0, line.find('#'));
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const auto from = ParseEndpoint(line.substr(0, equals));
        const auto to = ParseEndpoint(line.substr(equals + 1));
        if (from && to) {
            map.entries_.push_back({*from, *to});
        }
    }
    return map;
}

const HostMap& HostMap::Instance() {
    // Once a map is published, readers skip the lock. The second check under the lock makes two
    // first callers load the file only once.
    if (const HostMap* map = currentMap.load()) {
        return *map;
    }
    std::lock_guard lock(mapMutex);
    if (const HostMap* map = currentMap.load()) {
        return *map;
    }
    return *LoadMapLocked();
}

void HostMap::Reload() {
    std::lock_guard lock(mapMutex);
    LoadMapLocked();
}

Endpoint HostMap::Resolve(std::string_view host, int port) const {
    for (const Entry& entry : entries_) {
        // With duplicate entries the earliest one in the file wins.
        if (entry.from.port == port && SameHost(entry.from.host, host)) {
            return entry.to;
        }
    }
    return Endpoint{std::string(host), port};
}

std::vector<std::string> HostMap::CurlConnectTo() const {
    std::vector<std::string> lines;
    for (const Entry& entry : entries_) {
        lines.push_back(ConnectToHost(entry.from.host) + ':' + std::to_string(entry.from.port) +
                        ':' + ConnectToHost(entry.to.host) + ':' + std::to_string(entry.to.port));
    }
    return lines;
}
