#pragma once
// The received-message pipeline of the session: the intake of the XMPP session's
// stanzas, the mail fetches of the login (RecvMessageManager) and the message-processing
// loop hosted by the GUI thread (CImMessageProc), with their login and logout.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "controllers/CImMessageProc.h"
#include "controllers/PipelineContext.h"
#include "controllers/RecvMessageManager.h"
#include "controllers/SystemMessageIntake.h"

class MessagePipeline {
public:
    explicit MessagePipeline(PipelineContext context);
    ~MessagePipeline();
    MessagePipeline(const MessagePipeline&) = delete;
    MessagePipeline& operator=(const MessagePipeline&) = delete;

    PipelineContext& Context() { return context_; }
    // What the IM session hands its message stanzas to.
    IMessageIntake& Intake() { return intake_; }
    // The requests of the windows and the session (focus, show, a closed window, the client
    // shown again) go to the loop itself.
    CImMessageProc& Processor() { return processor_; }

    // The session is ready (GUI thread): a fresh loop replaces any earlier one (and ends the
    // conversations with strangers it opened), the first fetch (offline messages) starts
    // and a pending open-chat request is served.
    void Login();
    // The fetches and the loop end, every conversation closes and the queue is emptied
    // (GUI thread).
    void Logout();

    // Queues a message, tells the main window about the peer and wakes the processor.
    void EnqueueAndAnnounce(const std::string& from, const std::string& body, std::int64_t time,
                            int type);

    // Posts the open-chat request to the running loop, or keeps the member id as the pending
    // open-chat request.
    void RequestOpenChat(const std::string& memberId);
    // The peer's mail is marked read on the site once the mail that reached it is fetched
    // (RecvMessageManager::RequestMarkRead); false when no login runs.
    bool RequestMarkRead(const std::string& uid);

    // The login's first-fetch-done flag; -1 when no login runs.
    int FirstFetchDone() const;

private:
    // A new-mail notice: the running login fetches.
    void FetchMail();
    // EnqueueAndAnnounce, for the parts.
    EnqueueMessage Enqueue();

    PipelineContext context_;
    SystemMessageIntake intake_{context_, [this] { FetchMail(); }, Enqueue()};
    CImMessageProc processor_{context_};
    // Guards the pointer; held while a fetch is started (which only makes its worker), never
    // while one runs or the manager ends.
    mutable std::mutex recvMutex_;
    std::unique_ptr<RecvMessageManager> recv_;
};
