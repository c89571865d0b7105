#include "controllers/RecvMessageManager.h"

#include "common/Jid.h"
#include "controllers/MessagePipeline.h"
#include "controllers/PipelineMessages.h"
#include "im/GlooxCodes.h"
#include "store/CDbMessage.h"

RecvMessageManager::RecvMessageManager(MessagePipeline& pipeline)
    : pipeline_(pipeline), sink_(ObserverSink<IRecvMessageObserver>::Make(this)) {}

RecvMessageManager::~RecvMessageManager() {
    loop_.Stop();
    sink_->Cancel();
}

bool RecvMessageManager::Start() {
    return loop_.Start([this](unsigned msg, uintptr_t, intptr_t) { Handle(msg); });
}

bool RecvMessageManager::Post(unsigned msg) {
    return loop_.Post(msg);
}

void RecvMessageManager::Handle(unsigned msg) {
    const PipelineContext& context = pipeline_.Context();
    if (msg == UM_MESSAGE_PENDING && context.fetchMail) {
        context.fetchMail(firstFetchDone_.load(), sink_);
    }
}

void RecvMessageManager::OnRecvMessage(const std::string& senderUid, const std::string& body,
                                       std::int64_t sentTime, std::int64_t noteId) {
    CDbMessage& messages = *pipeline_.Context().messages;
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(noteId));
    if (messages.HasId(id)) {
        return;
    }
    messages.AddReceived(ReceivedMessage{id, sentTime, senderUid, body});
    pipeline_.EnqueueAndAnnounce(MakeJid(senderUid), body, sentTime, kMessageChat);
}

void RecvMessageManager::OnRecvFinished(int) {
    firstFetchDone_ = 1;
}
