#pragma once
// Where a host name connects. The file hosts.map of the program folder, or the file
// named by LUMORA_HOST_MAP, holds lines "host:port = address:port" ("#" starts a
// comment). Names without an entry connect to themselves.
#include <string>
#include <string_view>
#include <vector>

struct Endpoint {
    std::string host;
    int port = 0;
    bool operator==(const Endpoint&) const = default;
};

class HostMap {
public:
    // Parses the text of a map file; lines that do not parse are skipped.
    static HostMap Parse(std::string_view text);
    // The process-wide map: LUMORA_HOST_MAP, else programFolder/hosts.map, read once.
    static const HostMap& Instance();
    // Reloads the process-wide map (after a test or the demo wrote a new file).
    static void Reload();

    // The endpoint to connect to for host:port.
    Endpoint Resolve(std::string_view host, int port) const;
    // "host:port:address:port" entries for CURLOPT_CONNECT_TO.
    std::vector<std::string> CurlConnectTo() const;
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        Endpoint from;
        Endpoint to;
    };
    std::vector<Entry> entries_;
};
