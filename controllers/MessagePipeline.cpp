#include "controllers/MessagePipeline.h"

#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IChatActivityTarget.h"

MessagePipeline::MessagePipeline(PipelineContext context) : context_(std::move(context)) {}

MessagePipeline::~MessagePipeline() {
    std::unique_ptr<RecvMessageManager> recv;
    {
        std::lock_guard lock(recvMutex_);
        recv.swap(recv_);
    }
}

void MessagePipeline::Login() {
    processor_.Stop();
    processor_.Start();
    auto fresh = std::make_unique<RecvMessageManager>(*this);
    fresh->Start();
    std::unique_ptr<RecvMessageManager> old;
    {
        std::lock_guard lock(recvMutex_);
        old.swap(recv_);
        recv_ = std::move(fresh);
        recv_->RequestFetch();
    }
    old.reset();
    context_.openChatRequest->Serve(
        [this](const std::string& id) { return processor_.PostOpenChat(id); });
}

void MessagePipeline::Logout() {
    std::unique_ptr<RecvMessageManager> old;
    {
        std::lock_guard lock(recvMutex_);
        old.swap(recv_);
    }
    old.reset();
    processor_.Stop();
    context_.queue->ClearQueue();
}

void MessagePipeline::Exit() {
    context_.queue->ClearQueue();
}

void MessagePipeline::ChatWindowClosed() {
    processor_.PostReleaseClosed();
}

void MessagePipeline::ClientShown() {
    processor_.PostWaiting();
}

void MessagePipeline::EnqueueAndAnnounce(const std::string& from, const std::string& body,
                                         std::int64_t time, int type) {
    context_.queue->PushMessage(from, body, time, type);
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->PostChatActivity(from);
    }
    processor_.PostMessagePending();
}

bool MessagePipeline::RequestFocusChat(const std::string& jid, bool flag) {
    return processor_.PostFocusChat(jid, flag);
}

void MessagePipeline::RequestOpenChat(const std::string& memberId) {
    context_.openChatRequest->PostOrKeep(
        memberId, [this](const std::string& id) { return processor_.PostOpenChat(id); });
}

bool MessagePipeline::RequestShowMessage(const QueuedMessage& message) {
    return processor_.PostShowMessage(message);
}

bool MessagePipeline::RequestMailFetch() {
    std::lock_guard lock(recvMutex_);
    return recv_ != nullptr && recv_->RequestFetch();
}

bool MessagePipeline::RequestMarkRead(const std::string& uid) {
    std::lock_guard lock(recvMutex_);
    return recv_ != nullptr && recv_->RequestMarkRead(uid);
}

int MessagePipeline::FirstFetchDone() const {
    std::lock_guard lock(recvMutex_);
    return recv_ != nullptr ? recv_->FirstFetchDone() : -1;
}
