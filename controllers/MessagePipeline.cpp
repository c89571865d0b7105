/*
 * Owns the login's RecvMessageManager behind recvMutex_ and drives the processing loop around it.
 * Login restarts the loop, installs a fresh manager that starts the first fetch, then serves any
 * pending open-chat request. Logout drops the manager before it stops the loop and empties the
 * conversations and the queue. The manager and the intake both hand messages back through
 * EnqueueAndAnnounce. Calls from other threads that reach the manager take recvMutex_, and do
 * nothing or answer false or -1 when no login runs.
 */
#include "controllers/MessagePipeline.h"

#include "controllers/Conversations.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IChatActivityTarget.h"

MessagePipeline::MessagePipeline(PipelineContext context) : context_(std::move(context)) {}

// The manager is swapped out under the lock and destroyed only when the local goes at the end of
// the function, after the lock is released, so its end never runs while recvMutex_ is held.
MessagePipeline::~MessagePipeline() {
    std::unique_ptr<RecvMessageManager> recv;
    {
        std::lock_guard lock(recvMutex_);
        recv.swap(recv_);
    }
}

void MessagePipeline::Login() {
    processor_.Stop();
    context_.conversations->CloseStrangers();
    processor_.Start();
    // The new manager is built before the lock is taken. The old one is swapped out and reset only
    // after the lock is released, so neither construction nor destruction happens under
    // recvMutex_.
    auto fresh = std::make_unique<RecvMessageManager>(context_, Enqueue());
    std::unique_ptr<RecvMessageManager> old;
    {
        std::lock_guard lock(recvMutex_);
        old.swap(recv_);
        recv_ = std::move(fresh);
        recv_->RequestFetch();
    }
    old.reset();
    // Runs after the loop has started. When PostOpenChat returns false, Serve keeps the request
    // pending.
    context_.openChatRequest->Serve(
        [this](const std::string& id) { return processor_.PostOpenChat(id); });
}

void MessagePipeline::Logout() {
    std::unique_ptr<RecvMessageManager> old;
    {
        std::lock_guard lock(recvMutex_);
        old.swap(recv_);
    }
    // The manager ends before the loop stops, and outside the lock.
    old.reset();
    processor_.Stop();
    context_.conversations->CloseAll();
    context_.queue->ClearQueue();
}

void MessagePipeline::EnqueueAndAnnounce(const std::string& from, const std::string& body,
                                         std::int64_t time, int type) {
    context_.queue->PushMessage(from, body, time, type);
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->PostChatActivity(from);
    }
    // The message is already in the queue when the processor is woken.
    processor_.PostMessagePending();
}

EnqueueMessage MessagePipeline::Enqueue() {
    return [this](const std::string& from, const std::string& body, std::int64_t time, int type) {
        EnqueueAndAnnounce(from, body, time, type);
    };
}

void MessagePipeline::RequestOpenChat(const std::string& memberId) {
    context_.openChatRequest->PostOrKeep(
        memberId, [this](const std::string& id) { return processor_.PostOpenChat(id); });
}

void MessagePipeline::FetchMail() {
    std::lock_guard lock(recvMutex_);
    if (recv_ != nullptr) {
        recv_->RequestFetch();
    }
}

bool MessagePipeline::RequestMarkRead(const std::string& uid) {
    std::lock_guard lock(recvMutex_);
    if (recv_ == nullptr) {
        return false;
    }
    recv_->RequestMarkRead(uid);
    return true;
}

int MessagePipeline::FirstFetchDone() const {
    std::lock_guard lock(recvMutex_);
    return recv_ != nullptr ? recv_->FirstFetchDone() : -1;
}
