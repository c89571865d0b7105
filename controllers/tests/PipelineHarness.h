#pragma once
// A received-message pipeline over fake windows, a real message store in a temporary
// folder and a scripted (or real) mail fetch. The test thread plays the GUI thread: it
// drives the message-processing loop with Pump().
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <map>

#include "chat/NoticeMarkers.h"
#include "common/Base64.h"
#include "common/Jid.h"
#include "controllers/ContactList.h"
#include "controllers/Conversations.h"
#include "controllers/MessagePipeline.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IChatActivityTarget.h"
#include "controllers/windows/IChatAlert.h"
#include "controllers/windows/IChatWndFactory.h"
#include "controllers/windows/IMainWnd.h"
#include "controllers/windows/IMessageBoxWnd.h"
#include "controllers/windows/INoticePopupFactory.h"
#include "im/GlooxCodes.h"
#include "platform/Sound.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "web/CBlockUsersManage.h"
#include "web/RestCall.h"
#include "web/RestCalls.h"
#include "web/RestCodes.h"

// Every window event as one line, in order.
class WindowLog {
public:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t Count(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        size_t count = 0;
        for (const auto& line : lines_) {
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A conversation's stand-in: its window's events go to the log as "chat <event> <jid>".
class FakeChatWnd : public IChatWnd {
public:
    FakeChatWnd(WindowLog& log, ChatWindowInit init) : log_(log), init_(std::move(init)) {
        Log("create");
    }
    ~FakeChatWnd() override { Log("free"); }
    bool HasWindow() const override { return open_; }
    bool IsActive() const override { return active; }
    void Present(Attention attention) override {
        switch (attention) {
            case Attention::ToFront:
                Log("front");
                break;
            case Attention::Restore:
                Log("restore");
                break;
            case Attention::Flash:
                Log("flash");
                break;
        }
    }
    void ShowReceivedMessage(std::int64_t, const std::string& from, const std::string& body,
                             bool) override {
        log_.Add("chat message " + from + " " + body);
    }
    void SetDescription(const std::string& text) override { log_.Add("chat description " + text); }
    void SetDisplayName(const std::string& text) override { log_.Add("chat title " + text); }
    void CloseSelf() override {
        Log("close");
        delete this;
    }
    const ChatWindowInit& Init() const { return init_; }
    // The member closed the window.
    void CloseByMember() { open_ = false; }
    // The member works in this window.
    bool active = false;

private:
    void Log(const std::string& event) { log_.Add("chat " + event + " " + init_.jid); }

    WindowLog& log_;
    ChatWindowInit init_;
    bool open_ = true;
};

class FakeChatFactory : public IChatWndFactory {
public:
    explicit FakeChatFactory(WindowLog& log) : log_(log) {}
    std::unique_ptr<IChatWnd> CreateChatWindow(const ChatWindowInit& init) override {
        if (refuse) {
            return nullptr;
        }
        auto window = std::make_unique<FakeChatWnd>(log_, init);
        last = window.get();
        made[init.jid] = last;
        return window;
    }
    // true: no window can be made (the desktop refuses one).
    bool refuse = false;
    // The last made, in all and for each member; valid while the conversation keeps it.
    FakeChatWnd* last = nullptr;
    std::map<std::string, FakeChatWnd*> made;

private:
    WindowLog& log_;
};

class FakeMainWindows : public IMainWnd,
                        public IChatActivityTarget,
                        public IMessageBoxWnd,
                        public INoticePopupFactory,
                        public IChatAlert {
public:
    explicit FakeMainWindows(WindowLog& log) : log_(log) {}
    void UpdateTrayTip(std::string, std::string) override {}
    void AddUnread() override { ++unread; }
    void RemoveUnread() override { --unread; }
    void PostChatActivity(const std::string& jid) override { log_.Add("activity " + jid); }
    int ForwardToMessageBox(const QueuedMessage& message) override {
        log_.Add("box " + message.from + " " + message.body);
        return 1;
    }
    bool ShowNotice(const std::string& html, std::function<void()> unshown) override {
        log_.Add((noticesShown ? "notice " : "notice refused ") + html);
        if (noticesShown) {
            lastUnshown = std::move(unshown);
        }
        return noticesShown;
    }
    void AlertChat(const std::string& jid, const std::string& name,
                   const std::string& text) override {
        log_.Add("alert " + jid + " " + name + " " + text);
    }

    std::atomic<int> unread{0};
    // false: the desktop takes no notice now (too many up, or no way to show one).
    bool noticesShown = true;
    // What the desktop calls when the last notice it took is not shown after all.
    std::function<void()> lastUnshown;

private:
    WindowLog& log_;
};

// A note as the site's mail fetch delivers it.
struct FakeNote {
    std::string senderUid;
    std::string body;
    std::int64_t sentTime = 0;
    std::int64_t noteId = 0;
};

// A temporary program folder, removed with its content.
class HarnessFolder {
public:
    HarnessFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumora-pipeline-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~HarnessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // With a trailing "/".
    std::string Path() const { return path_ + "/"; }

private:
    std::string path_;
};

class PipelineHarness {
public:
    PipelineHarness() : store(folder.Path()) {
        store.Open("10001");
        settings.chatSoundFile = "msg.wav";
        settings.sysMsgSoundFile = "notify.wav";
        PipelineContext context;
        context.queue = &queue;
        context.settings = &settings;
        context.blockList = &blockList;
        context.notes = &store.Notes();
        context.contacts = &contacts;
        context.conversations = &conversations;
        context.openChatRequest = &openChatRequest;
        context.mainWnd = &main;
        context.chatActivity = &main;
        context.messageBox = &main;
        context.notices = &main;
        context.chatAlerts = &main;
        context.bossKeyHidden = [this] { return bossKey.load(); };
        context.fetchMail = [this](int flag, ObserverSinkPtr<IRecvMessageObserver> sink) {
            Fetch(flag, std::move(sink));
        };
        context.makeRead = [this](const std::string& uid) {
            if (siteFetch_) {
                RequestMakeRead(uid);
            }
        };
        context.now = [] { return std::int64_t{1700000000}; };
        pipeline = std::make_unique<MessagePipeline>(std::move(context));
        SetSoundObserver([this](const std::string& path) {
            std::lock_guard lock(mutex_);
            sounds_.push_back(path);
        });
    }
    ~PipelineHarness() {
        pipeline->Logout();
        RestCall::WaitUntilIdle(std::chrono::seconds(5));
        pipeline.reset();
        contacts.ClearContacts();
        SetSoundObserver({});
    }

    // The system account's new-mail notice over the session: the login fetches.
    void NotifyNewMail() {
        pipeline->Intake().OnSystemMessage(Base64Encode(std::string(kSendEmailMarker) + "mail"),
                                           kMessageChat, MakeJid("8888"));
    }
    // The notes every later scripted fetch delivers before it finishes.
    void SetNotes(std::vector<FakeNote> notes) {
        std::lock_guard lock(mutex_);
        notes_ = std::move(notes);
    }
    // Uses the site's real mail fetch instead of the scripted one.
    void UseSiteFetch() { siteFetch_ = true; }
    // The next `count` scripted fetches fail as a fetch without an answer does.
    void FailFetches(int count) {
        std::lock_guard lock(mutex_);
        failing_ = count;
    }
    // While held, scripted fetches start but finish only at ReleaseFetches.
    void HoldFetches() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void ReleaseFetches() {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
            held.swap(held_);
        }
        for (const auto& finish : held) {
            finish();
        }
    }
    // How many fetches have started so far.
    size_t FetchesStarted() const {
        std::lock_guard lock(mutex_);
        return flags_.size();
    }
    // Waits until `count` fetches have finished; false after the limit.
    bool WaitForFetches(size_t count, std::chrono::seconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return fetched_.wait_for(lock, limit, [&] { return finished_ >= count; });
    }
    // The firstFetchDone value of every fetch started so far.
    std::vector<int> FetchFlags() const {
        std::lock_guard lock(mutex_);
        return flags_;
    }
    // Plays the GUI thread: handles everything the processing loop has been given.
    void Pump() {
        for (int round = 0; round < 4; ++round) {
            pipeline->Processor().DispatchPending();
        }
    }
    std::vector<std::string> Sounds() const {
        std::lock_guard lock(mutex_);
        return sounds_;
    }
    // Received notes in the history.
    int StoredNotes(const std::string& uid) {
        return static_cast<int>(store.Message().LoadPage(uid, 1000, 1).size());
    }

    HarnessFolder folder;
    AppSettings settings;
    UnreadQueue queue;
    PendingOpenChat openChatRequest;
    CBlockUsersManage blockList;
    WindowLog log;
    FakeChatFactory windows{log};
    ContactList contacts;
    Conversations conversations{contacts, windows};
    UserStore store;
    FakeMainWindows main{log};
    std::atomic<bool> bossKey{false};
    std::unique_ptr<MessagePipeline> pipeline;

private:
    // Counts the fetch as finished once the observer saw OnRecvFinished.
    class CountingObserver : public IRecvMessageObserver {
    public:
        CountingObserver(PipelineHarness& harness, ObserverSinkPtr<IRecvMessageObserver> sink)
            : harness_(harness), sink_(std::move(sink)) {}
        void OnRecvMessage(const std::string& uid, const std::string& body, int64_t sent,
                           int64_t id) override {
            sink_->Deliver([&](IRecvMessageObserver& o) { o.OnRecvMessage(uid, body, sent, id); });
        }
        void OnRecvFinished(int code) override {
            sink_->Deliver([&](IRecvMessageObserver& o) { o.OnRecvFinished(code); });
            harness_.Finished();
        }

    private:
        PipelineHarness& harness_;
        ObserverSinkPtr<IRecvMessageObserver> sink_;
    };

    void Finished() {
        {
            std::lock_guard lock(mutex_);
            ++finished_;
        }
        fetched_.notify_all();
    }

    void Fetch(int firstFetchDone, ObserverSinkPtr<IRecvMessageObserver> sink) {
        auto observer = std::make_shared<CountingObserver>(*this, std::move(sink));
        {
            std::lock_guard lock(mutex_);
            flags_.push_back(firstFetchDone);
            if (!siteFetch_) {
                held_.push_back(ScriptedFetch(observer));
                if (holding_) {
                    return;
                }
            }
        }
        if (!siteFetch_) {
            // Unless held, a scripted fetch finishes at once, on the thread that started it.
            ReleaseFetches();
            return;
        }
        // The observer lives as long as the request's sink holds it.
        auto relay = std::shared_ptr<ObserverSink<IRecvMessageObserver>>(
            new ObserverSink<IRecvMessageObserver>(observer.get()),
            [observer](ObserverSink<IRecvMessageObserver>* made) { delete made; });
        RequestMail(firstFetchDone, relay);
    }

    // What a scripted fetch delivers when it finishes: the notes, or a failure. Called
    // with mutex_ held.
    std::function<void()> ScriptedFetch(std::shared_ptr<CountingObserver> observer) {
        if (failing_ > 0) {
            --failing_;
            return [observer] { observer->OnRecvFinished(kRestEmptyAnswer); };
        }
        return [observer, notes = notes_] {
            for (const FakeNote& note : notes) {
                observer->OnRecvMessage(note.senderUid, note.body, note.sentTime, note.noteId);
            }
            observer->OnRecvFinished(0);
        };
    }

    mutable std::mutex mutex_;
    std::condition_variable fetched_;
    std::vector<FakeNote> notes_;
    std::vector<int> flags_;
    size_t finished_ = 0;
    int failing_ = 0;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
    std::atomic<bool> siteFetch_{false};
    std::vector<std::string> sounds_;
};
