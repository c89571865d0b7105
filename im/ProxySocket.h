#pragma once
// The TCP connection of a proxy test: IPv4 only, the proxy given as a dotted address
// (names are not resolved), a bounded wait for the connection, and bounded sends and
// receives.
#include <cstddef>
#include <string>
#include <string_view>

struct ProxyTestOptions {
    // Longest wait for the connection to the proxy.
    int connectWaitMs = 8000;
    // Send and receive time-out once connected.
    int ioTimeoutMs = 5000;
};

class ProxySocket {
public:
    explicit ProxySocket(const ProxyTestOptions& options) : options_(options) {}
    ~ProxySocket();
    ProxySocket(const ProxySocket&) = delete;
    ProxySocket& operator=(const ProxySocket&) = delete;

    // Connects to server:port (after the host map); false when the server is not a dotted
    // IPv4 address or the connection is not up within the wait.
    bool Open(std::string_view server, int port);
    bool SendAll(std::string_view bytes);
    // One receive of at most `max` bytes; empty when it failed or the peer closed.
    std::string ReceiveOnce(size_t max);

private:
    bool ConnectWithin(const void* address, unsigned length);

    ProxyTestOptions options_;
    int fd_ = -1;
};
