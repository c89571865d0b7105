#pragma once
// The library's TCP connection, started from a socket that is already connected, so its
// own blocking connect (which nothing can stop) is skipped. Without a socket it connects
// as the library always does.
#include <gloox/connectiontcpclient.h>

#include <string>

class ConnectedTcpClient : public gloox::ConnectionTCPClient {
public:
    // socket: a connected blocking socket it takes over, or -1.
    ConnectedTcpClient(gloox::ConnectionDataHandler* handler, const gloox::LogSink& log,
                       const std::string& server, int port, int socket);
    ~ConnectedTcpClient() override;
    ConnectedTcpClient(const ConnectedTcpClient&) = delete;
    ConnectedTcpClient& operator=(const ConnectedTcpClient&) = delete;

    gloox::ConnectionError connect() override;

private:
    int adopted_;
};
