#pragma once
// Takes messages off the unread queue one at a time and shows them: in the sender's
// conversation, in a notice pop-up, or parked in the message box while windows must not pop
// up. Its loop is hosted by the GUI thread, because it creates and fills windows; the
// conversations are the session's (Conversations), this loop keeps the rules of when they
// open.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "controllers/QueuedMessage.h"
#include "platform/MessageLoop.h"

struct PipelineContext;

class CImMessageProc {
public:
    // Chat windows that arriving mail and open-chat requests open at most; mail from
    // further senders waits in the message box, counted, instead of covering the screen
    // with windows, and further requests wait for a window to close.
    static constexpr size_t kMaxChatWindows = 10;
    // Open-chat requests that wait at most; further ones are dropped.
    static constexpr size_t kMaxWaitingOpenChats = 10;
    // The longest the GUI thread handles queued messages before its other events.
    static constexpr std::chrono::milliseconds kSlice{20};

    explicit CImMessageProc(const PipelineContext& context);
    ~CImMessageProc();
    CImMessageProc(const CImMessageProc&) = delete;
    CImMessageProc& operator=(const CImMessageProc&) = delete;

    // Starts the loop on the GUI thread (the caller's).
    bool Start();
    // Quits the loop (GUI thread). Queued requests are dropped with what they carry.
    void Stop();

    // The requests the loop takes, from any thread; each is refused (false, nothing kept)
    // while the loop does not run.
    // UM_MESSAGE_PENDING: one message off the unread queue is shown or parked.
    bool PostMessagePending();
    // UM_SHOW_MESSAGE: a message the member opened in the message box, shown without a
    // sound.
    bool PostShowMessage(QueuedMessage message);
    // UM_FOCUS_CHAT: a contact's conversation opens or comes forward.
    bool PostFocusChat(std::string jid, bool allowed);
    // UM_OPEN_CHAT: the chat with a member opens (the command pipe, the command line, a
    // notification's "查看"), or comes forward when it is open. Over kMaxChatWindows the
    // request waits until a chat window closes.
    bool PostOpenChat(std::string memberId);
    // The client is shown again after the boss key hid it: one UM_MESSAGE_PENDING for each
    // queued message, so the notices that waited come out.
    void PostWaiting();
    // A chat window was closed: the conversations the member closed are freed once the
    // closing is done, instead of staying until logout, and open-chat requests that waited
    // for room open.
    bool PostReleaseClosed();
    bool Running() const { return loop_.Running(); }
    // Handles what has been posted so far (the GUI thread's scheduled call; tests).
    void DispatchPending() { loop_.DispatchPending(); }

private:
    struct Taken {
        bool taken = false;
        bool handled = false;
        QueuedMessage message;
    };

    void ScheduleDispatch();
    // Which message the loop takes off the queue.
    enum class Pick { Oldest, OldestChat };

    void OnMessagePending();
    void OnOpenChat(const std::string& memberId);
    void WaitToOpenChat(const std::string& memberId);
    void OpenWaitingChats();
    Taken TakeNext(Pick pick);
    void ShowNext();
    // Chat mail that must not pop up: counted and kept in the message box, without a sound.
    void ParkNext(Pick pick);
    void ParkUnshown(const QueuedMessage& message);
    void PlayArrivalSound(const std::string& from);
    void DeliverMessage(const QueuedMessage& message);
    // Arriving mail may open one more chat window for this sender.
    bool MayOpenWindowFor(const std::string& from) const;
    void AlertUnlessActive(bool wasActive, const std::string& from, const std::string& body);
    void ReleaseClosed();

    const PipelineContext& context_;
    MessageLoop loop_{"CImMessageProc"};
    // Member ids of open-chat requests over the window bound, oldest first.
    std::deque<std::string> waitingOpenChats_;
    std::atomic<bool> dispatchScheduled_{false};
};
