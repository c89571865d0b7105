#include "im/ConnectedTcpClient.h"

#include <unistd.h>

#include <utility>

ConnectedTcpClient::ConnectedTcpClient(gloox::ConnectionDataHandler* handler,
                                       const gloox::LogSink& log, const std::string& server,
                                       int port, int socket)
    : gloox::ConnectionTCPClient(handler, log, server, port), adopted_(socket) {}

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
