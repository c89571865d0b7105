#include "im/ConnectedTcpClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

// The system notices a peer that vanished without a word after about 90 s of silence
// (60 s idle, then three probes 10 s apart), besides the session's own pings.
void KeepAlive(int socket) {
    const int on = 1;
    const int idle = 60;
    const int interval = 10;
    const int probes = 3;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

}  // namespace

ConnectedTcpClient::ConnectedTcpClient(gloox::ConnectionDataHandler* handler,
                                       const gloox::LogSink& log, const std::string& server,
                                       int port, int socket)
    : gloox::ConnectionTCPClient(handler, log, server, port), adopted_(socket) {
    if (adopted_ >= 0) {
        KeepAlive(adopted_);
    }
}

ConnectedTcpClient::~ConnectedTcpClient() {
    if (adopted_ >= 0) {
        close(adopted_);
    }
}

gloox::ConnectionError ConnectedTcpClient::connect() {
    // With a socket in place and the state still disconnected, the library's connect
    // skips its own connect and goes straight on to announce the connection. (The
    // library's setSocket marks the state connected, which makes the client skip the
    // start of the stream.)
    if (adopted_ >= 0 && m_socket < 0 && m_state == gloox::StateDisconnected) {
        m_socket = std::exchange(adopted_, -1);
    }
    return gloox::ConnectionTCPClient::connect();
}
