#include "controllers/MessagePipeline.h"

#include "controllers/PendingOpenChat.h"
#include "controllers/PipelineMessages.h"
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
        recv_->Post(UM_MESSAGE_PENDING);
    }
    old.reset();
    context_.openChatRequest->Serve([this](const std::string& id) { return PostOpenChat(id); });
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

void MessagePipeline::EnqueueAndAnnounce(const std::string& from, const std::string& body,
                                         std::int64_t time, int type) {
    context_.queue->PushMessage(from, body, time, type);
    if (context_.chatActivity != nullptr) {
        context_.chatActivity->PostChatActivity(from);
    }
    processor_.Post(UM_MESSAGE_PENDING);
}

bool MessagePipeline::RequestFocusChat(const std::string& jid, bool flag) {
    auto text = std::make_unique<std::string>(jid);
    if (!processor_.Post(UM_FOCUS_CHAT, reinterpret_cast<uintptr_t>(text.get()), flag ? 1 : 0)) {
        return false;
    }
    static_cast<void>(text.release());
    return true;
}

bool MessagePipeline::PostOpenChat(const std::string& memberId) {
    auto text = std::make_unique<std::string>(memberId);
    if (!processor_.Post(UM_OPEN_CHAT, reinterpret_cast<uintptr_t>(text.get()))) {
        return false;
    }
    static_cast<void>(text.release());
    return true;
}

void MessagePipeline::RequestOpenChat(const std::string& memberId) {
    context_.openChatRequest->PostOrKeep(
        memberId, [this](const std::string& id) { return PostOpenChat(id); });
}

bool MessagePipeline::RequestShowMessage(const QueuedMessage& message) {
    auto copy = std::make_unique<QueuedMessage>(message);
    if (!processor_.Post(UM_SHOW_MESSAGE, 0, reinterpret_cast<intptr_t>(copy.get()))) {
        return false;
    }
    static_cast<void>(copy.release());
    return true;
}

bool MessagePipeline::RequestMailFetch() {
    std::lock_guard lock(recvMutex_);
    return recv_ != nullptr && recv_->Post(UM_MESSAGE_PENDING);
}

int MessagePipeline::FirstFetchDone() const {
    std::lock_guard lock(recvMutex_);
    return recv_ != nullptr ? recv_->FirstFetchDone() : -1;
}
