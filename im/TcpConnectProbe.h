#pragma once
// A TCP connect that is bounded and can be stopped. The XMPP library's own connect is a
// plain blocking one: against a host that drops the handshake it waits until the system
// gives up, about two minutes, and nothing can end it sooner. The login thread connects
// with this first and hands the connected socket over.
#include <atomic>
#include <string>

class TcpConnectProbe {
public:
    enum class Outcome {
        Connected,  // the socket is ready for Release
        Failed,     // no address, or every address answered with an error
        TimedOut,
        Stopped,  // stop became true
    };

    TcpConnectProbe() = default;
    ~TcpConnectProbe();
    TcpConnectProbe(const TcpConnectProbe&) = delete;
    TcpConnectProbe& operator=(const TcpConnectProbe&) = delete;

    // Connects to host:port (tried address by address), waiting in slices of sliceUs and
    // checking stop between two slices, for at most timeoutMs in all. A host name is
    // looked up first; that lookup is not bounded (the host map normally gives an address).
    Outcome Connect(const std::string& host, int port, int timeoutMs, int sliceUs,
                    const std::atomic<bool>& stop);
    // The connected socket, in blocking mode, now owned by the caller; -1 when none.
    int Release();

private:
    int socket_ = -1;
};
