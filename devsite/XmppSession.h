#pragma once
// One XMPP login on its own thread, driven by gloox: the stand-in's system account that
// pushes notices, and the member logins of the tests. Messages to send are queued and
// sent by the session's thread, which is the only thread that touches the gloox client.
#include <gloox/connectionlistener.h>
#include <gloox/messagehandler.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace gloox {
class Client;
}

struct XmppMessage {
    std::string from;  // bare address
    std::string body;
    int type = 0;  // gloox's sub-type number
};

class XmppSession : public gloox::ConnectionListener, public gloox::MessageHandler {
public:
    // Logs in as user@IM_HOST/resource at 127.0.0.1:port with a plain-text stream.
    XmppSession(int port, std::string user, std::string password, std::string resource);
    ~XmppSession() override;
    XmppSession(const XmppSession&) = delete;
    XmppSession& operator=(const XmppSession&) = delete;

    // Starts the thread; true once the login succeeded within the time.
    bool Start(std::chrono::milliseconds timeout);
    void Stop();
    bool Connected() const { return connected_; }

    // Queues a message of the normal type to member@IM_HOST.
    void Send(const std::string& member, const std::string& body);
    // The oldest received message, waiting up to timeout for one.
    std::optional<XmppMessage> NextMessage(std::chrono::milliseconds timeout);

    void onConnect() override;
    void onDisconnect(gloox::ConnectionError error) override;
    bool onTLSConnect(const gloox::CertInfo& info) override;
    void handleMessage(const gloox::Message& message, gloox::MessageSession* session) override;

private:
    void Run();
    void SendQueued();
    void SetFlag(std::atomic<bool>& flag, bool value);

    int port_;
    std::string user_;
    std::string password_;
    std::string resource_;
    std::unique_ptr<gloox::Client> client_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> ended_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::string, std::string>> outgoing_;
    std::deque<XmppMessage> incoming_;
};
