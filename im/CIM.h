#pragma once
// The IM client: one XMPP connection to the site's IM service while a member is logged
// in, used to appear online, to receive the site's push notices and to learn the
// member's own nickname. A login thread checks the network, the proxy and the member id,
// then runs the connection until it ends; all library callbacks run on that thread and
// reach the window only through IUiWnd and received messages only through
// IMessageIntake.
//
// Threads are never killed. Stopping a login thread asks it to stop, has its receive loop
// disconnect, and moves the login generation on, so that a superseded attempt reports
// nothing; the thread winds down on its own. Other threads never touch the library's
// client: disconnects and presences are requests that the receive loop carries out.
#include <gloox/connectionlistener.h>
#include <gloox/eventhandler.h>
#include <gloox/loghandler.h>
#include <gloox/messagehandler.h>
#include <gloox/rosterlistener.h>
#include <gloox/vcardhandler.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "im/ClientLoginSteps.h"
#include "im/ILoginSession.h"
#include "im/IMessageIntake.h"
#include "im/IUiWnd.h"
#include "im/LoginAttempt.h"
#include "im/ProtocolLog.h"
#include "im/ProxySocket.h"
#include "platform/HostMap.h"

namespace gloox {
class ConnectionBase;
}

struct CimOptions {
    // A login that has not completed this long after the connection began ends with 100.
    int loginTimeoutMs = 20000;
    // CancelLogin does nothing this soon after StartLogin …
    int cancelGraceMs = 8000;
    // … and stops the login thread again only this long after the previous cancel.
    int cancelRepeatMs = 2001;
    // Longest wait of one pass of the receive loop.
    int receiveWaitUs = 5000;
    // Longest wait of the reachability check of the login host.
    int reachTimeoutMs = 5000;
    // A logged-in session pings the server this long after its last answer and counts the
    // connection as lost when no answer comes within pingDeadlineMs: a path that silently
    // drops packets is noticed within a minute. 0 turns the pings off.
    int pingPeriodMs = 30000;
    int pingDeadlineMs = 30000;
    // The trusted CAs for the server certificate when the server offers TLS.
    std::string caFile = "/etc/ssl/certs/ca-certificates.crt";
    ProxyTestOptions proxyTest;
};

class CIM : public ILoginSession,
            public gloox::RosterListener,
            public gloox::MessageHandler,
            public gloox::ConnectionListener,
            public gloox::VCardHandler,
            public gloox::LogHandler,
            public gloox::EventHandler {
public:
    // steps: the client's part of every login. logFile: the protocol log to write
    // ("log.txt" of the data folder when the client was started with "/log"); empty
    // for none.
    explicit CIM(ClientLoginSteps steps = {}, const std::string& logFile = {},
                 CimOptions options = {});
    // Stops the login thread and waits until every login thread has ended.
    ~CIM() override;
    CIM(const CIM&) = delete;
    CIM& operator=(const CIM&) = delete;

    // Stops a running login thread and starts a new one; true when it was started.
    bool StartLogin(const std::string& userName, IUiWnd* ui, const std::string& password) override;
    // The login panel's cancel: nothing in the first cancelGraceMs of a login; then asks
    // the connection to end and, at most once per cancelRepeatMs, stops the login thread
    // (true).
    bool CancelLogin() override;
    // Asks the connection to end (reported with 17); false when there is nothing to end.
    bool Logout() override;
    // Stops the login thread, if one is recorded: it reports nothing any more.
    void KillLoginThread();
    // Sends the presence (kPresenceChat …) on the connection when it is logged in. The
    // status text is not sent. Always true.
    bool SendPresence(int presence, const std::string& status);

    // Where the session reports; the login flow clears it at exit.
    void SetUi(IUiWnd* ui) override;
    void SetMessageIntake(IMessageIntake* intake);
    // Waits at most timeoutMs for the login threads to end; true when none runs.
    bool WaitForLoginThread(int timeoutMs) override;
    // The member's vCard nickname, in the program's 8-bit text.
    std::string OwnNickname() const;

    // gloox::RosterListener: never reached, the roster is off for every connection.
    void handleItemAdded(const gloox::JID&) override {}
    void handleItemSubscribed(const gloox::JID&) override {}
    void handleItemRemoved(const gloox::JID&) override {}
    void handleItemUpdated(const gloox::JID&) override {}
    void handleItemUnsubscribed(const gloox::JID&) override {}
    void handleRoster(const gloox::Roster&) override {}
    void handleRosterPresence(const gloox::RosterItem&, const std::string&,
                              gloox::Presence::PresenceType, const std::string&) override {}
    void handleSelfPresence(const gloox::RosterItem&, const std::string&,
                            gloox::Presence::PresenceType, const std::string&) override {}
    bool handleSubscriptionRequest(const gloox::JID&, const std::string&) override { return false; }
    bool handleUnsubscriptionRequest(const gloox::JID&, const std::string&) override {
        return false;
    }
    void handleNonrosterPresence(const gloox::Presence&) override {}
    void handleRosterError(const gloox::IQ&) override {}

    // gloox::MessageHandler: hands every stanza with a body to the intake.
    void handleMessage(const gloox::Message& message, gloox::MessageSession* session) override;

    // gloox::ConnectionListener
    void onConnect() override;
    void onDisconnect(gloox::ConnectionError error) override;
    void onResourceBind(const std::string&) override {}
    void onResourceBindError(const gloox::Error*) override {}
    // Accepts only a certificate the library verified for the XMPP domain.
    bool onTLSConnect(const gloox::CertInfo& info) override;
    void onStreamEvent(gloox::StreamEvent) override {}

    // gloox::VCardHandler: the member's own nickname; other addresses are ignored.
    void handleVCard(const gloox::JID& jid, const gloox::VCard* vcard) override;
    void handleVCardResult(gloox::VCardHandler::VCardContext, const gloox::JID&,
                           gloox::StanzaError) override {}

    // gloox::LogHandler: one block of the protocol log per library line, secrets removed.
    void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;

    // gloox::EventHandler: the server's answer to a keep-alive ping.
    void handleEvent(const gloox::Event& event) override;

private:
    void LoginThread(std::shared_ptr<LoginAttempt> attempt);
    void RunLogin(LoginAttempt& attempt);
    // Builds one connection and runs it to its end.
    bool ConnectSession(LoginAttempt& attempt, const std::string& id, const std::string& digest,
                        const std::string& domain, const std::string& host, int port);
    void UseVerifyingTls(gloox::Client& client, const std::string& domain) const;
    // The connection to the server, direct or through the proxy; nullptr when the attempt
    // ended (and was reported) while connecting.
    gloox::ConnectionBase* MakeConnection(LoginAttempt& attempt, const std::string& domain,
                                          const std::string& server, int port) const;
    // Connects to the server within the login time-out, stoppable: the connected socket,
    // -1 when the connect failed at once (the library then tries and reports it), nothing
    // when the attempt timed out or was stopped.
    std::optional<int> ConnectDirect(LoginAttempt& attempt, const Endpoint& target) const;
    void RunReceiveLoop(LoginAttempt& attempt);
    void CarryOutRequests(LoginAttempt& attempt);
    // Pings a logged-in session's server in turn; ends a session whose server fell silent.
    void KeepAlive(LoginAttempt& attempt);
    std::shared_ptr<LoginAttempt> Current() const;
    bool Superseded(const LoginAttempt& attempt) const;
    template <typename Call>
    void Report(const LoginAttempt& attempt, Call call) const;
    void Status(const LoginAttempt& attempt, const char* utf8Text) const;
    void Result(const LoginAttempt& attempt, bool succeeded, int code) const;

    const ClientLoginSteps steps_;
    const CimOptions options_;
    ProtocolLog log_;
    mutable std::mutex nicknameMutex_;
    std::string ownNickname_;
    std::atomic<IUiWnd*> ui_{nullptr};
    std::atomic<IMessageIntake*> intake_{nullptr};

    // The login generation: every report of an attempt of an older one is dropped.
    std::atomic<uint64_t> generation_{0};
    // The generation of the recorded login thread, 0 when none (the design's thread id).
    std::atomic<uint64_t> runningGeneration_{0};
    std::atomic<uint64_t> loginStartTick_{0};
    // When CancelLogin last ran; main thread only.
    uint64_t lastCancelTick_ = 0;
    bool cancelledBefore_ = false;

    mutable std::mutex attemptMutex_;
    std::shared_ptr<LoginAttempt> current_;

    std::mutex threadsMutex_;
    std::condition_variable threadsChanged_;
    int liveThreads_ = 0;
};
