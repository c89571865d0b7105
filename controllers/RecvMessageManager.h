#pragma once
// Starts the mail fetches of one login on the thread that asks for one (the session's login
// thread for a new-mail notice, the GUI thread at login and for a read mark, a fetch worker
// for a follow-up) and takes their results on the fetch workers: each new note is stored in
// the history and queued to be shown. The first fetch of a login asks for the offline
// messages, every later one for new mail. Starting a fetch only makes its worker thread, so
// no caller waits on the network.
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

#include "controllers/PipelineContext.h"
#include "store/DbRecords.h"
#include "web/IRecvMessageObserver.h"
#include "web/ObserverSink.h"
#include "web/RetryBackoff.h"

class RecvMessageManager : public IRecvMessageObserver {
public:
    // enqueue takes each new note (on the fetch worker).
    RecvMessageManager(const PipelineContext& context, EnqueueMessage enqueue);
    // Results of fetches still running are no longer taken, and a waiting repeat is dropped.
    ~RecvMessageManager() override;
    RecvMessageManager(const RecvMessageManager&) = delete;
    RecvMessageManager& operator=(const RecvMessageManager&) = delete;

    // UM_MESSAGE_PENDING: a fetch starts, or follows the running one. Any thread.
    void RequestFetch();
    // The site marks all of the peer's mail read, so mail that reached it since the last
    // fetch would never be shown: a fetch runs first, and the mark goes out once a fetch
    // that started after the request has brought its mail in. Any thread.
    void RequestMarkRead(const std::string& uid);

    void OnRecvMessage(const std::string& senderUid, const std::string& body, std::int64_t sentTime,
                       std::int64_t noteId) override;
    void OnRecvFinished(int code) override;

    int FirstFetchDone() const { return firstFetchDone_.load(); }

private:
    // Starts a fetch once delayMs have passed, unless the manager ends first.
    void RetryAfter(std::uint32_t delayMs);
    // Stores the fetch's notes and queues those the member has not been shown yet.
    void StoreAndShow(const std::vector<ReceivedMessage>& fetched);

    const PipelineContext& context_;
    EnqueueMessage enqueue_;
    std::atomic<int> firstFetchDone_{0};
    ObserverSinkPtr<IRecvMessageObserver> sink_;

    // Taken by the threads that start fetches and by the fetch workers.
    std::mutex fetchMutex_;
    bool fetching_ = false;
    bool followUp_ = false;
    // Read marks waiting for the next fetch, and those the running fetch carries out.
    std::vector<std::string> marksWaiting_;
    std::vector<std::string> marksOfFetch_;
    // The notes of the running fetch so far.
    std::vector<ReceivedMessage> fetched_;
    RetryBackoff backoff_;
    // The pause before the repeat thread tries again when its own fetch failed before
    // it returned (a fetch that finishes on the thread that starts it); that thread's own.
    std::uint32_t retryAgainMs_ = 0;
    // Replaced where a failed fetch ends (under retryMutex_: two fetches, one started as the
    // other ended, may fail together); ends (and is joined) first.
    std::mutex retryMutex_;
    std::jthread retry_;
};
