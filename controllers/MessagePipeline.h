#pragma once
// The received-message pipeline of the session: the intake of the XMPP session's
// stanzas, the mail-fetch loop (RecvMessageManager) and the message-processing loop
// hosted by the GUI thread (CImMessageProc), with their login, logout and exit.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "controllers/CImMessageProc.h"
#include "controllers/PipelineContext.h"
#include "controllers/QueuedMessage.h"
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
    CImMessageProc& Processor() { return processor_; }

    // The session is ready (GUI thread): fresh loops replace any earlier ones, the first
    // fetch (offline messages) starts and a pending open-chat request is served.
    void Login();
    // Both loops end and the queue is emptied (GUI thread). Own chat windows close.
    void Logout();
    // The exit command's part: the queue is emptied.
    void Exit();
    // A chat window was closed (GUI thread): the pipeline's own closed windows are freed.
    void ChatWindowClosed();
    // The client is shown again after the boss key hid it: the notices that waited meanwhile
    // come out.
    void ClientShown();

    // Queues a message, tells the main window about the peer and wakes the processor.
    void EnqueueAndAnnounce(const std::string& from, const std::string& body, std::int64_t time,
                            int type);

    // Each does nothing when its loop is not running (false), except RequestOpenChat,
    // which keeps the member id as the pending open-chat request instead.
    bool RequestFocusChat(const std::string& jid, bool flag);
    void RequestOpenChat(const std::string& memberId);
    bool RequestShowMessage(const QueuedMessage& message);
    bool RequestMailFetch();
    // The peer's mail is marked read on the site once the mail that reached it is fetched
    // (RecvMessageManager::RequestMarkRead); false when no login runs.
    bool RequestMarkRead(const std::string& uid);

    // The mail-fetch loop's first-fetch-done flag; -1 when it does not run.
    int FirstFetchDone() const;

private:
    PipelineContext context_;
    SystemMessageIntake intake_{*this};
    CImMessageProc processor_{context_};
    mutable std::mutex recvMutex_;  // guards the pointer; never held while a loop stops
    std::unique_ptr<RecvMessageManager> recv_;
};
