/*
 * Runs one gloox client login on a private thread. Start builds and configures the client on the
 * caller's thread, then hands it to Run, which connects, polls the socket and sends whatever is
 * queued until Stop sets stop_. Send and the gloox callbacks share outgoing_, incoming_ and the
 * flags with other threads through mutex_ and changed_, so Start and NextMessage wait on a
 * condition instead of polling. The destructor stops and joins the thread before client_ is
 * destroyed.
 */
#include "devsite/XmppSession.h"

#include <gloox/client.h>
#include <gloox/message.h>

#include "common/Hosts.h"

XmppSession::XmppSession(int port, std::string user, std::string password, std::string resource)
    : port_(port),
      user_(std::move(user)),
      password_(std::move(password)),
      resource_(std::move(resource)) {}

XmppSession::~XmppSession() {
    Stop();
}

bool XmppSession::Start(std::chrono::milliseconds timeout) {
    gloox::JID jid;
    jid.setUsername(user_);
    jid.setServer(IM_HOST);
    jid.setResource(resource_);
    client_ = std::make_unique<gloox::Client>(jid, password_);
    // The JID carries IM_HOST as its domain while the socket goes to the loopback address.
    client_->setServer("127.0.0.1");
    client_->setPort(port_);
    client_->setTls(gloox::TLSDisabled);
    client_->setCompression(false);
    client_->disableRoster();
    client_->registerConnectionListener(this);
    client_->registerMessageHandler(this);
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(mutex_);
    // Waking on ended_ as well lets a failed connect return false at once instead of after the
    // whole timeout.
    changed_.wait_for(lock, timeout, [this] { return connected_ || ended_; });
    return connected_;
}

void XmppSession::Run() {
    if (!client_->connect(false)) {
        SetFlag(ended_, true);
        return;
    }
    while (!stop_) {
        // gloox takes this timeout in microseconds, so each turn waits at most 10 ms for input;
        // that bounds how long a queued Send waits and how soon stop_ is seen.
        if (client_->recv(10000) != gloox::ConnNoError) {
            break;
        }
        SendQueued();
    }
    client_->disconnect();
    SetFlag(ended_, true);
}

void XmppSession::SetFlag(std::atomic<bool>& flag, bool value) {
    {
        std::lock_guard lock(mutex_);
        flag = value;
    }
    changed_.notify_all();
}

void XmppSession::SendQueued() {
    std::deque<std::pair<std::string, std::string>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(outgoing_);
    }
    for (const auto& [member, body] : batch) {
        gloox::Message message(gloox::Message::Normal,
                               gloox::JID(member + "@" + std::string(IM_HOST)), body);
        client_->send(message);
    }
}

void XmppSession::Stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void XmppSession::Send(const std::string& member, const std::string& body) {
    std::lock_guard lock(mutex_);
    outgoing_.emplace_back(member, body);
}

std::optional<XmppMessage> XmppSession::NextMessage(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return !incoming_.empty(); })) {
        return std::nullopt;
    }
    XmppMessage message = incoming_.front();
    incoming_.pop_front();
    return message;
}

void XmppSession::onConnect() {
    SetFlag(connected_, true);
}

void XmppSession::onDisconnect(gloox::ConnectionError) {
    SetFlag(connected_, false);
}

bool XmppSession::onTLSConnect(const gloox::CertInfo&) {
    // TLS is switched off for these loopback sessions; nothing reaches this.
    return false;
}

void XmppSession::handleMessage(const gloox::Message& message, gloox::MessageSession*) {
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(XmppMessage{message.from().bare(), message.body(),
                                        static_cast<int>(message.subtype())});
    }
    changed_.notify_all();
}
