#include "im/CIM.h"

#include <gloox/connectionhttpproxy.h>
#include <gloox/connectionsocks5proxy.h>
#include <gloox/connectiontcpclient.h>
#include <gloox/disco.h>
#include <gloox/error.h>
#include <gloox/event.h>
#include <gloox/message.h>
#include <gloox/vcard.h>

#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/Base64.h"
#include "common/Hosts.h"
#include "common/Jid.h"
#include "common/Md5Hex.h"
#include "common/TextConv.h"
#include "im/ConnectedTcpClient.h"
#include "im/ErrorText.h"
#include "im/GlooxCodes.h"
#include "im/LazyTls.h"
#include "im/LogRedaction.h"
#include "im/TcpConnectProbe.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/HostMap.h"
#include "platform/Network.h"

namespace {

constexpr int kXmppPort = 5222;
constexpr int kReachPort = 80;  // the reachability check asks for "http://" + IM_LOGIN_HOST
constexpr int kAllLogAreas = 0xFFFFF;
constexpr const char* kResourcePrefix = "30-desktop_";

// The attempt whose login thread this is; library callbacks run on that thread only.
thread_local LoginAttempt* t_attempt = nullptr;

}  // namespace

CIM::CIM(ClientLoginSteps steps, const std::string& logFile, CimOptions options)
    : steps_(std::move(steps)), options_(std::move(options)) {
    if (!logFile.empty()) {
        log_.Open(logFile);  // a log that cannot be opened leaves logging off
    }
}

CIM::~CIM() {
    ui_ = nullptr;
    KillLoginThread();
    std::unique_lock lock(threadsMutex_);
    threadsChanged_.wait(lock, [this] { return liveThreads_ == 0; });
}

bool CIM::StartLogin(const std::string& userName, IUiWnd* ui, const std::string& password) {
    loginStartTick_ = TickCount();
    KillLoginThread();
    LoginInputs inputs = steps_.begin ? steps_.begin(userName, password) : LoginInputs{};
    ui_ = ui;

    // The login thread works on copies, so it never reads what the window may change.
    auto attempt = std::make_shared<LoginAttempt>(++generation_);
    attempt->userName = userName;
    attempt->password = password;
    attempt->memberId = std::move(inputs.memberId);
    attempt->proxy = std::move(inputs.proxy);
    {
        std::lock_guard lock(attemptMutex_);
        current_ = attempt;
    }
    {
        std::lock_guard lock(threadsMutex_);
        ++liveThreads_;
    }
    runningGeneration_ = attempt->generation;
    try {
        std::thread(&CIM::LoginThread, this, attempt).detach();
    } catch (const std::system_error&) {
        runningGeneration_ = 0;
        std::lock_guard lock(threadsMutex_);
        --liveThreads_;
        return false;
    }
    return true;
}

void CIM::KillLoginThread() {
    const uint64_t running = runningGeneration_.exchange(0);
    if (running == 0) {
        return;
    }
    // From here on the attempt reports nothing; its loop disconnects at its next pass.
    ++generation_;
    const std::shared_ptr<LoginAttempt> attempt = Current();
    if (attempt && attempt->generation == running) {
        attempt->stopRequested = true;
        attempt->disconnectRequested = true;
    }
}

bool CIM::CancelLogin() {
    const uint64_t now = TickCount();
    if (now - loginStartTick_ <= static_cast<uint64_t>(options_.cancelGraceMs)) {
        return false;
    }
    const std::shared_ptr<LoginAttempt> attempt = Current();
    if (attempt && attempt->hasClient && !attempt->stopRequested.exchange(true)) {
        attempt->disconnectRequested = true;
    }
    const bool stop = !cancelledBefore_ ||
                      now - lastCancelTick_ >= static_cast<uint64_t>(options_.cancelRepeatMs);
    cancelledBefore_ = true;
    lastCancelTick_ = now;
    if (stop) {
        KillLoginThread();
    }
    return stop;
}

bool CIM::Logout() {
    const std::shared_ptr<LoginAttempt> attempt = Current();
    if (!attempt || !attempt->hasClient || attempt->stopRequested.exchange(true)) {
        return false;
    }
    attempt->disconnectRequested = true;
    return true;
}

bool CIM::SendPresence(int presence, const std::string& /*status*/) {
    const std::shared_ptr<LoginAttempt> attempt = Current();
    if (attempt && attempt->hasClient && attempt->connected) {
        attempt->presenceRequested = presence;
    }
    return true;
}

void CIM::SetUi(IUiWnd* ui) {
    ui_ = ui;
}

void CIM::SetMessageIntake(IMessageIntake* intake) {
    intake_ = intake;
}

bool CIM::WaitForLoginThread(int timeoutMs) {
    std::unique_lock lock(threadsMutex_);
    return threadsChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [this] { return liveThreads_ == 0; });
}

std::string CIM::OwnNickname() const {
    std::lock_guard lock(nicknameMutex_);
    return ownNickname_;
}

std::shared_ptr<LoginAttempt> CIM::Current() const {
    std::lock_guard lock(attemptMutex_);
    return current_;
}

bool CIM::Superseded(const LoginAttempt& attempt) const {
    return attempt.generation != generation_;
}

template <typename Call>
void CIM::Report(const LoginAttempt& attempt, Call call) const {
    if (Superseded(attempt)) {
        return;
    }
    if (IUiWnd* ui = ui_.load()) {
        call(*ui);
    }
}

void CIM::Status(const LoginAttempt& attempt, const char* utf8Text) const {
    const std::string text = Utf8ToAnsi(utf8Text);
    Report(attempt, [&text](IUiWnd& ui) { ui.ShowLoginStatus(text); });
}

void CIM::Result(const LoginAttempt& attempt, bool succeeded, int code) const {
    Report(attempt, [succeeded, code](IUiWnd& ui) { ui.OnLoginResult(succeeded, code); });
}

void CIM::LoginThread(std::shared_ptr<LoginAttempt> attempt) {
    t_attempt = attempt.get();
    RunLogin(*attempt);
    t_attempt = nullptr;
    uint64_t mine = attempt->generation;
    runningGeneration_.compare_exchange_strong(mine, 0);
    attempt.reset();  // a superseded attempt's connection goes with its thread
    std::lock_guard lock(threadsMutex_);
    --liveThreads_;
    threadsChanged_.notify_all();
}

void CIM::RunLogin(LoginAttempt& attempt) {
    if (!CanReach(IM_LOGIN_HOST, kReachPort, options_.reachTimeoutMs)) {
        Status(attempt, "无法连接,请确认是否被防火墙阻止!");
        Result(attempt, false, kConnUnreachable);
        return;
    }
    if (attempt.proxy.useProxy != 0) {
        Status(attempt, "正在检测代理服务器!");
        if (!TestProxy(attempt.proxy, options_.proxyTest)) {
            Status(attempt, "不能连接到代理服务器,请进行登录设置!");
            Result(attempt, false, kConnProxyUnreachable);
            return;
        }
        Status(attempt, "代理服务器工作正常!");
    }
    std::string id = attempt.memberId;
    if (id.empty()) {
        // The lookup answers only with a decimal id, so a found id is never empty.
        if (!steps_.lookUpMemberId || !steps_.lookUpMemberId(attempt.userName, id)) {
            Status(attempt, "无效的用户名!");
            Result(attempt, false, kConnAuthenticationFailed);
            return;
        }
        if (!Superseded(attempt) && steps_.memberIdFound) {
            steps_.memberIdFound(id);
        }
    }
    DebugOutput("login: member id " + id);
    if (Superseded(attempt)) {
        return;
    }
    if (steps_.openStore) {
        steps_.openStore(id);
    }
    attempt.ownJid = MakeJid(id);
    attempt.digest = Md5Hex(attempt.password);
    std::string host;
    int port = kXmppPort;
    // A newer attempt takes the next server itself; this one must not move the walk on.
    if (Superseded(attempt)) {
        return;
    }
    if (steps_.pickServer) {
        steps_.pickServer(host, port);
    }
    ConnectSession(attempt, id, attempt.digest, IM_HOST, host, port);
}

bool CIM::ConnectSession(LoginAttempt& attempt, const std::string& id, const std::string& digest,
                         const std::string& domain, const std::string& host, int port) {
    gloox::JID jid;
    jid.setUsername(id);
    jid.setServer(domain);
    jid.setResource(kResourcePrefix + id);
    auto client = std::make_unique<BoundedClient>(jid, digest);
    client->disableRoster();
    client->registerConnectionListener(this);
    client->registerMessageHandler(this);
    client->disco()->setVersion("gloox", gloox::GLOOX_VERSION, "");
    // The client's server stays the XMPP domain: it is the name the certificate must
    // carry. Where the stream actually goes is the picked server, through the host map.
    client->setTls(gloox::TLSOptional);
    UseVerifyingTls(*client, domain);
    client->logInstance().registerLogHandler(gloox::LogLevelDebug, kAllLogAreas, this);
    const bool picked = !host.empty();
    const int serverPort = picked && port != kXmppPort && port != 0 ? port : kXmppPort;

    attempt.startTick = TickCount();
    attempt.connected = false;
    attempt.timedOut = false;
    attempt.client = std::move(client);
    attempt.hasClient = true;
    gloox::ConnectionBase* connection =
        MakeConnection(attempt, domain, picked ? host : domain, serverPort);
    if (connection == nullptr) {
        return true;
    }
    attempt.client->setConnectionImpl(connection);
    if (attempt.client->connect(false)) {
        RunReceiveLoop(attempt);
    }
    attempt.connected = false;
    return true;
}

void CIM::UseVerifyingTls(gloox::Client& client, const std::string& domain) const {
    // The library's own TLS set-up never hands the CA list to its GnuTLS client, so every
    // certificate would look unknown; this one loads it and checks the name against the
    // XMPP domain, and only once the server offers STARTTLS (the client's own CA list is
    // used only by that default set-up, so it is not given). Without STARTTLS the stream
    // stays plain, as TLSOptional allows.
    client.setEncryptionImpl(new LazyTls(&client, domain, options_.caFile));
}

gloox::ConnectionBase* CIM::MakeConnection(LoginAttempt& attempt, const std::string& domain,
                                           const std::string& server, int port) const {
    gloox::Client& client = *attempt.client;
    const ProxySettings& proxy = attempt.proxy;
    const bool http = proxy.type == kProxyTypeHttp;
    if (proxy.useProxy == 0 || (!http && proxy.type != kProxyTypeSocks5)) {
        const Endpoint target = HostMap::Instance().Resolve(server, port);
        const std::optional<int> socket = ConnectDirect(attempt, target);
        if (!socket) {
            return nullptr;
        }
        return new ConnectedTcpClient(&client, client.logInstance(), target.host, target.port,
                                      *socket);
    }
    // The proxy reaches the XMPP domain on the standard port; the library owns the chain.
    const Endpoint at = HostMap::Instance().Resolve(proxy.server, proxy.port);
    auto* tcp = new gloox::ConnectionTCPClient(client.logInstance(), at.host, at.port);
    if (http) {
        auto* wrapped =
            new gloox::ConnectionHTTPProxy(&client, tcp, client.logInstance(), domain, kXmppPort);
        wrapped->setProxyAuth(proxy.user, proxy.password);
        return wrapped;
    }
    auto* wrapped = new gloox::ConnectionSOCKS5Proxy(&client, tcp, client.logInstance(), domain,
                                                     kXmppPort, false);
    wrapped->setProxyAuth(proxy.user, proxy.password);
    return wrapped;
}

std::optional<int> CIM::ConnectDirect(LoginAttempt& attempt, const Endpoint& target) const {
    TcpConnectProbe probe;
    switch (probe.Connect(target.host, target.port, options_.loginTimeoutMs, options_.receiveWaitUs,
                          attempt.stopRequested)) {
        case TcpConnectProbe::Outcome::Connected:
            return probe.Release();
        case TcpConnectProbe::Outcome::Failed:
            // The library connects once more itself, so it reports its own code (9 refused).
            return -1;
        case TcpConnectProbe::Outcome::TimedOut:
            Result(attempt, false, kConnLoginTimeout);
            return std::nullopt;
        case TcpConnectProbe::Outcome::Stopped:
            // As the library reports a disconnect asked for; a superseded attempt is silent.
            Result(attempt, false, kConnUserDisconnected);
            return std::nullopt;
    }
    return std::nullopt;
}

void CIM::RunReceiveLoop(LoginAttempt& attempt) {
    gloox::Client& client = *attempt.client;
    const uint64_t timeout = static_cast<uint64_t>(options_.loginTimeoutMs);
    gloox::ConnectionError result = gloox::ConnNoError;
    do {
        CarryOutRequests(attempt);
        const gloox::ConnectionBase* connection = client.connectionImpl();
        result = connection != nullptr && connection->state() != gloox::StateDisconnected
                     ? client.recv(options_.receiveWaitUs)
                     : gloox::ConnNotConnected;
        KeepAlive(attempt);
        if (!attempt.connected && !attempt.stopRequested &&
            TickCount() - attempt.startTick > timeout && !attempt.timedOut) {
            attempt.timedOut = true;
            if (!attempt.stopRequested.exchange(true)) {
                client.disconnect();
            }
        }
    } while (result == gloox::ConnNoError);
}

void CIM::CarryOutRequests(LoginAttempt& attempt) {
    gloox::Client& client = *attempt.client;
    const int presence = attempt.presenceRequested.exchange(-1);
    if (presence >= 0 && client.state() == gloox::StateConnected) {
        client.setPresence(PresenceFromCode(presence), 0, "");
    }
    if (attempt.disconnectRequested.exchange(false)) {
        client.disconnect();
    }
}

void CIM::KeepAlive(LoginAttempt& attempt) {
    if (!attempt.connected || options_.pingPeriodMs <= 0) {
        return;
    }
    const uint64_t now = TickCount();
    if (attempt.pingSentTick != 0) {
        if (now - attempt.pingSentTick > static_cast<uint64_t>(options_.pingDeadlineMs)) {
            DebugOutput("login: no answer to the keep-alive ping, connection lost");
            attempt.pingSentTick = 0;
            attempt.client->Drop(gloox::ConnIoError);
        }
        return;
    }
    if (now - attempt.lastPongTick >= static_cast<uint64_t>(options_.pingPeriodMs)) {
        attempt.pingSentTick = now;
        attempt.client->xmppPing(gloox::JID(attempt.client->jid().server()), this);
    }
}

void CIM::handleEvent(const gloox::Event& event) {
    LoginAttempt* attempt = t_attempt;
    // An error answer is an answer too: the server is there.
    if (attempt != nullptr && event.eventType() != gloox::Event::PingPing) {
        attempt->lastPongTick = TickCount();
        attempt->pingSentTick = 0;
    }
}

void CIM::onConnect() {
    LoginAttempt* attempt = t_attempt;
    if (attempt == nullptr || attempt->connected) {
        return;
    }
    attempt->lastPongTick = TickCount();
    attempt->pingSentTick = 0;
    Result(*attempt, true, kConnLoggedIn);
    attempt->vcards = std::make_unique<gloox::VCardManager>(attempt->client.get());
    attempt->vcards->fetchVCard(gloox::JID(attempt->ownJid), this);
    attempt->connected = true;
}

void CIM::onDisconnect(gloox::ConnectionError error) {
    LoginAttempt* attempt = t_attempt;
    if (attempt == nullptr) {
        return;
    }
    attempt->connected = false;
    int code = attempt->timedOut ? kConnLoginTimeout : static_cast<int>(error);
    // Another login of the account with the same resource took the session over; told
    // apart from other stream errors, so that this side does not take it back by itself.
    if (error == gloox::ConnStreamError &&
        attempt->client->streamError() == gloox::StreamErrorConflict) {
        code = kConnReplaced;
    }
    attempt->vcards.reset();
    Result(*attempt, false, code);
}

bool CIM::onTLSConnect(const gloox::CertInfo& info) {
    // The library checked the chain against caFile, the dates and the name against the
    // XMPP domain. (Its "chain" field is never set for a trusted chain, so it is not used.)
    const bool trusted = info.status == gloox::CertOk;
    if (!trusted) {
        DebugOutput("login: server certificate refused, status " + std::to_string(info.status) +
                    ", issued for " + info.server);
    }
    return trusted;
}

void CIM::handleVCard(const gloox::JID& jid, const gloox::VCard* vcard) {
    const LoginAttempt* attempt = t_attempt;
    if (vcard == nullptr || attempt == nullptr) {
        return;
    }
    // A result without a sender comes from the member's own account (the server answers
    // the own vCard that way).
    const std::string owner = jid ? jid.bare() : attempt->ownJid;
    if (owner != attempt->ownJid) {
        return;
    }
    const std::string nickname = Utf8ToAnsi(vcard->nickname());
    {
        std::lock_guard lock(nicknameMutex_);
        ownNickname_ = nickname;
    }
    Report(*attempt, [&nickname](IUiWnd& ui) { ui.OnOwnProfile(nickname); });
}

void CIM::handleMessage(const gloox::Message& message, gloox::MessageSession* /*session*/) {
    const std::string& body = message.body();
    if (body.empty()) {
        return;
    }
    std::string text = body;
    if (message.subtype() == gloox::Message::Error) {
        const gloox::Error* error = message.error();
        text = error != nullptr ? error->text() : std::string();
    }
    // Messages of a superseded attempt are handed over too: the notice would be lost.
    if (IMessageIntake* intake = intake_.load()) {
        intake->OnSystemMessage(Utf8ToAnsi(text), MessageTypeCode(message.subtype()),
                                message.from().bare());
    }
}

void CIM::handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) {
    if (!log_.IsOpen()) {
        return;
    }
    std::vector<std::string> secrets;
    if (const LoginAttempt* attempt = t_attempt) {
        secrets = {attempt->digest, attempt->password};
        if (!attempt->proxy.password.empty()) {
            secrets.push_back(attempt->proxy.password);
            secrets.push_back(Base64Encode(attempt->proxy.user + ":" + attempt->proxy.password));
        }
    }
    log_.Write(static_cast<int>(level), static_cast<int>(area),
               RedactProtocolLine(message, secrets));
}
