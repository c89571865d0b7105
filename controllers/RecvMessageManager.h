#pragma once
// Starts the mail fetches of one login on a loop of its own and takes their results on
// the fetch workers: each new note is stored in the history and queued to be shown. The
// first fetch of a login asks for the offline messages, every later one for new mail.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/MessageLoop.h"
#include "web/IRecvMessageObserver.h"
#include "web/ObserverSink.h"

class MessagePipeline;

class RecvMessageManager : public IRecvMessageObserver {
public:
    explicit RecvMessageManager(MessagePipeline& pipeline);
    // Quits the loop; results of fetches still running are no longer taken.
    ~RecvMessageManager() override;
    RecvMessageManager(const RecvMessageManager&) = delete;
    RecvMessageManager& operator=(const RecvMessageManager&) = delete;

    bool Start();
    bool Post(unsigned msg);

    void OnRecvMessage(const std::string& senderUid, const std::string& body, std::int64_t sentTime,
                       std::int64_t noteId) override;
    void OnRecvFinished(int code) override;

    int FirstFetchDone() const { return firstFetchDone_.load(); }

private:
    void Handle(unsigned msg);

    MessagePipeline& pipeline_;
    std::atomic<int> firstFetchDone_{0};
    ObserverSinkPtr<IRecvMessageObserver> sink_;
    MessageLoop loop_{"RecvMessageManager"};
};
