#include "controllers/RecvMessageManager.h"

#include <chrono>
#include <condition_variable>
#include <utility>

#include "common/Jid.h"
#include "im/GlooxCodes.h"
#include "platform/DebugOutput.h"
#include "store/ReceivedNotesWriter.h"
#include "web/RestCodes.h"

namespace {

// The manager whose repeat runs on this thread, if any.
thread_local const RecvMessageManager* t_repeating = nullptr;

// Waits delayMs; false when stop was asked for first.
bool Pause(std::uint32_t delayMs, const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, std::chrono::milliseconds(delayMs), [] { return false; });
    return !stop.stop_requested();
}

}  // namespace

RecvMessageManager::RecvMessageManager(const PipelineContext& context, EnqueueMessage enqueue)
    : context_(context),
      enqueue_(std::move(enqueue)),
      sink_(ObserverSink<IRecvMessageObserver>::Make(this)) {}

// Once the sink is cancelled no fetch result can ask for a repeat, so the repeat thread is
// stopped and joined (as the last member) without a race.
RecvMessageManager::~RecvMessageManager() {
    sink_->Cancel();
}

void RecvMessageManager::RequestFetch() {
    if (!context_.fetchMail || sink_->Cancelled()) {
        return;
    }
    {
        std::lock_guard lock(fetchMutex_);
        if (fetching_) {
            followUp_ = true;
            return;
        }
        fetching_ = true;
        marksOfFetch_.swap(marksWaiting_);
    }
    context_.fetchMail(firstFetchDone_.load(), sink_);
}

void RecvMessageManager::RequestMarkRead(const std::string& uid) {
    {
        std::lock_guard lock(fetchMutex_);
        marksWaiting_.push_back(uid);
    }
    RequestFetch();
}

void RecvMessageManager::OnRecvMessage(const std::string& senderUid, const std::string& body,
                                       std::int64_t sentTime, std::int64_t noteId) {
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(noteId));
    std::lock_guard lock(fetchMutex_);
    fetched_.push_back(ReceivedMessage{id, sentTime, senderUid, body});
}

void RecvMessageManager::StoreAndShow(const std::vector<ReceivedMessage>& fetched) {
    for (const ReceivedMessage& note : context_.notes->Write(fetched)) {
        enqueue_(MakeJid(note.uid), note.body, note.Date, kMessageChat);
    }
}

void RecvMessageManager::OnRecvFinished(int code) {
    bool again = false;
    std::uint32_t delayMs = 0;
    std::vector<ReceivedMessage> fetched;
    {
        std::lock_guard lock(fetchMutex_);
        fetched.swap(fetched_);
    }
    StoreAndShow(fetched);
    std::vector<std::string> marks;
    {
        std::lock_guard lock(fetchMutex_);
        fetching_ = false;
        marks.swap(marksOfFetch_);
        if (code == kRestOk) {
            firstFetchDone_ = 1;
            backoff_.OnSuccess();
            again = std::exchange(followUp_, false);
        } else {
            // The repeated fetch also brings what notices asked for meanwhile, and carries
            // the read marks out.
            followUp_ = false;
            delayMs = backoff_.OnFailure();
            marksWaiting_.insert(marksWaiting_.begin(), marks.begin(), marks.end());
            marks.clear();
        }
    }
    for (const std::string& uid : marks) {
        if (context_.makeRead) {
            context_.makeRead(uid);
        }
    }
    if (again) {
        RequestFetch();
    } else if (delayMs != 0) {
        DebugOutput("mail fetch failed with code " + std::to_string(code) + ", again in " +
                    std::to_string(delayMs) + " ms");
        RetryAfter(delayMs);
    }
}

void RecvMessageManager::RetryAfter(std::uint32_t delayMs) {
    if (t_repeating == this) {
        // The repeat's own fetch failed at once: the repeat thread waits again, since it
        // cannot replace (and join) itself.
        retryAgainMs_ = delayMs;
        return;
    }
    // The previous repeat is done, or stops waiting: this one takes its place.
    std::lock_guard lock(retryMutex_);
    retry_ = std::jthread();
    retry_ = std::jthread([this, delayMs](std::stop_token stop) {
        t_repeating = this;
        for (std::uint32_t delay = delayMs; delay != 0 && Pause(delay, stop);
             delay = std::exchange(retryAgainMs_, 0)) {
            RequestFetch();
        }
        t_repeating = nullptr;
    });
}
