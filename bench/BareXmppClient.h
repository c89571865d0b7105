#pragma once
// A bare library client with nothing of the program around it: the floor that the
// client's login time and memory are measured against.
#include <gloox/client.h>
#include <gloox/connectionlistener.h>

#include <string>

class BareXmppClient : public gloox::ConnectionListener {
public:
    // member: the member id; password: the site password (the digest is what is sent).
    BareXmppClient(const std::string& member, const std::string& password,
                   const std::string& resource);

    // Connects to host:port and reads until the session is bound or the connection ends;
    // true when bound.
    bool Connect(const std::string& host, int port);
    // Handles what arrives for up to timeoutMs; false once the connection has ended.
    bool Receive(int timeoutMs);
    void Disconnect() { client_.disconnect(); }

    void onConnect() override { connected_ = true; }
    void onDisconnect(gloox::ConnectionError) override { ended_ = true; }
    bool onTLSConnect(const gloox::CertInfo&) override { return false; }

private:
    gloox::Client client_;
    bool connected_ = false;
    bool ended_ = false;
};
