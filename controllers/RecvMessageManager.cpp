#include "controllers/RecvMessageManager.h"

#include <chrono>
#include <condition_variable>
#include <utility>

#include "common/Jid.h"
#include "controllers/MessagePipeline.h"
#include "im/GlooxCodes.h"
#include "platform/DebugOutput.h"
#include "store/ReceivedNotesWriter.h"
#include "web/RestCodes.h"

RecvMessageManager::RecvMessageManager(MessagePipeline& pipeline)
    : pipeline_(pipeline), sink_(ObserverSink<IRecvMessageObserver>::Make(this)) {}

RecvMessageManager::~RecvMessageManager() {
    loop_.Stop();
    sink_->Cancel();
}

bool RecvMessageManager::Start() {
    return loop_.Start();
}

bool RecvMessageManager::RequestFetch() {
    return loop_.Post([this] { StartFetch(); });
}

bool RecvMessageManager::RequestMarkRead(const std::string& uid) {
    return loop_.Post([this, uid] {
        {
            std::lock_guard lock(fetchMutex_);
            marksWaiting_.push_back(uid);
        }
        StartFetch();
    });
}

void RecvMessageManager::StartFetch() {
    const PipelineContext& context = pipeline_.Context();
    if (!context.fetchMail) {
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
    context.fetchMail(firstFetchDone_.load(), sink_);
}

void RecvMessageManager::OnRecvMessage(const std::string& senderUid, const std::string& body,
                                       std::int64_t sentTime, std::int64_t noteId) {
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(noteId));
    std::lock_guard lock(fetchMutex_);
    fetched_.push_back(ReceivedMessage{id, sentTime, senderUid, body});
}

void RecvMessageManager::Show(const ReceivedMessage& note) {
    pipeline_.EnqueueAndAnnounce(MakeJid(note.uid), note.body, note.Date, kMessageChat);
}

void RecvMessageManager::StoreAndShow(const std::vector<ReceivedMessage>& fetched) {
    for (const ReceivedMessage& note : pipeline_.Context().notes->Write(fetched)) {
        Show(note);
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
    const PipelineContext& context = pipeline_.Context();
    for (const std::string& uid : marks) {
        if (context.makeRead) {
            context.makeRead(uid);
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
    retry_ = std::jthread([this, delayMs](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, std::chrono::milliseconds(delayMs), [] { return false; });
        if (!stop.stop_requested()) {
            RequestFetch();
        }
    });
}
