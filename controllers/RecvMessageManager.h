#pragma once
// Starts the mail fetches of one login on a loop of its own and takes their results on
// the fetch workers: each new note is stored in the history and queued to be shown. The
// first fetch of a login asks for the offline messages, every later one for new mail.
//
// One fetch runs at a time: notices that arrive meanwhile are merged into one follow-up
// fetch, since each fetch brings every waiting mail. A fetch that fails (no answer, an
// error or a malformed answer) is repeated after a growing pause (1, 2, 4 … 60 s), and
// only a successful one counts as the first fetch, so waiting mail is never left hidden.
//
// The notes of one fetch are stored together when it ends, each once. When the store
// cannot be written (a full disk, a file that refuses writes) they are shown all the same
// and the store's ReceivedNotesWriter keeps them until they can be written: it outlives
// this login, since the site counts fetched mail as delivered.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageLoop.h"
#include "store/DbRecords.h"
#include "web/IRecvMessageObserver.h"
#include "web/ObserverSink.h"
#include "web/RetryBackoff.h"

class MessagePipeline;

class RecvMessageManager : public IRecvMessageObserver {
public:
    explicit RecvMessageManager(MessagePipeline& pipeline);
    // Quits the loop; results of fetches still running are no longer taken.
    ~RecvMessageManager() override;
    RecvMessageManager(const RecvMessageManager&) = delete;
    RecvMessageManager& operator=(const RecvMessageManager&) = delete;

    bool Start();
    // UM_MESSAGE_PENDING: a fetch starts on the loop, or follows the running one; false
    // when the loop does not run.
    bool RequestFetch();
    // The site marks all of the peer's mail read, so mail that reached it since the last
    // fetch would never be shown: a fetch runs first, and the mark goes out once a fetch
    // that started after the request has brought its mail in.
    bool RequestMarkRead(const std::string& uid);

    void OnRecvMessage(const std::string& senderUid, const std::string& body, std::int64_t sentTime,
                       std::int64_t noteId) override;
    void OnRecvFinished(int code) override;

    int FirstFetchDone() const { return firstFetchDone_.load(); }

private:
    void StartFetch();
    // Posts a fetch once delayMs have passed, unless the manager ends first.
    void RetryAfter(std::uint32_t delayMs);
    // Stores the fetch's notes and shows those the member has not been shown yet.
    void StoreAndShow(const std::vector<ReceivedMessage>& fetched);
    void Show(const ReceivedMessage& note);

    MessagePipeline& pipeline_;
    std::atomic<int> firstFetchDone_{0};
    ObserverSinkPtr<IRecvMessageObserver> sink_;
    MessageLoop loop_{"RecvMessageManager"};

    // Taken by the loop thread and the fetch workers.
    std::mutex fetchMutex_;
    bool fetching_ = false;
    bool followUp_ = false;
    // Read marks waiting for the next fetch, and those the running fetch carries out.
    std::vector<std::string> marksWaiting_;
    std::vector<std::string> marksOfFetch_;
    // The notes of the running fetch so far.
    std::vector<ReceivedMessage> fetched_;
    RetryBackoff backoff_;
    // Ends (and is joined) before the loop it posts to.
    std::jthread retry_;
};
