#include "controllers/CImMessageProc.h"

#include <algorithm>

#include "chat/ChatTextConversions.h"
#include "chat/NoticeMarkers.h"
#include "common/Hosts.h"
#include "common/Jid.h"
#include "controllers/ContactList.h"
#include "controllers/Conversations.h"
#include "controllers/PipelineContext.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IChatAlert.h"
#include "controllers/windows/IMainWnd.h"
#include "controllers/windows/IMessageBoxWnd.h"
#include "controllers/windows/INoticePopupFactory.h"
#include "platform/Sound.h"
#include "settings/AppSettings.h"

CImMessageProc::CImMessageProc(const PipelineContext& context) : context_(context) {}

CImMessageProc::~CImMessageProc() {
    loop_.Quit();
}

bool CImMessageProc::Start() {
    return loop_.StartHosted([this] { ScheduleDispatch(); });
}

// One slice at a time is scheduled, whatever the number of posts: 2,000 mails at login are
// handled in slices of kSlice with the GUI's own events served between them, instead
// of holding the GUI thread for the whole burst.
void CImMessageProc::ScheduleDispatch() {
    if (!context_.runOnGuiThread || dispatchScheduled_.exchange(true)) {
        return;
    }
    context_.runOnGuiThread([this] {
        dispatchScheduled_ = false;
        if (loop_.DispatchPending(kSlice)) {
            ScheduleDispatch();
        }
    });
}

void CImMessageProc::Stop() {
    loop_.Quit();
    waitingOpenChats_.clear();
}

bool CImMessageProc::PostMessagePending() {
    return loop_.Post([this] { OnMessagePending(); });
}

bool CImMessageProc::PostShowMessage(QueuedMessage message) {
    return loop_.Post([this, message = std::move(message)] { DeliverMessage(message); });
}

bool CImMessageProc::PostFocusChat(std::string jid, bool allowed) {
    return loop_.Post(
        [this, jid = std::move(jid), allowed] { context_.conversations->Focus(jid, allowed); });
}

bool CImMessageProc::PostOpenChat(std::string memberId) {
    return loop_.Post([this, memberId = std::move(memberId)] { OnOpenChat(memberId); });
}

void CImMessageProc::PostWaiting() {
    for (size_t waiting = context_.queue->Size(); waiting > 0; --waiting) {
        if (!PostMessagePending()) {
            return;
        }
    }
}

void CImMessageProc::OnMessagePending() {
    if (context_.bossKeyHidden && context_.bossKeyHidden()) {
        // A notice popping up would give the hidden client away: notices wait in the queue
        // until PostWaiting, while chat mail behind them is parked as always.
        ParkNext(Pick::OldestChat);
        return;
    }
    switch (context_.queue->PeekKind()) {
        case kQueueSystem:
            ShowNext();
            break;
        case kQueueChat:
            if (context_.settings->recvShow == 0) {
                ParkNext(Pick::Oldest);
            } else {
                ShowNext();
            }
            break;
        default:
            break;
    }
}

CImMessageProc::Taken CImMessageProc::TakeNext(Pick pick) {
    Taken next;
    next.taken = pick == Pick::OldestChat ? context_.queue->TakeFirstChat(next.message)
                                          : context_.queue->PopFront(next.message);
    if (!next.taken) {
        return next;
    }
    QueuedMessage& message = next.message;
    if (IsSystemAccount(message.from)) {
        message.from = MakeJid(SYSTEM_MEMBER_ID);
        next.handled = NoticeHandledOnDequeue(message.body, context_.settings->onlineHint);
        BoundNoticeForView(message.body);
    } else {
        PrepareReceivedText(message.body, context_.filter);
    }
    return next;
}

void CImMessageProc::ShowNext() {
    const Taken next = TakeNext(Pick::Oldest);
    if (next.taken && !next.handled) {
        PlayArrivalSound(next.message.from);
        DeliverMessage(next.message);
    }
}

void CImMessageProc::ParkNext(Pick pick) {
    const Taken next = TakeNext(pick);
    if (!next.taken) {
        return;
    }
    if (context_.mainWnd != nullptr) {
        context_.mainWnd->AddUnread();
    }
    if (!next.handled && context_.messageBox != nullptr) {
        context_.messageBox->ForwardToMessageBox(next.message);
    }
}

// No window could show the message: it waits in the message box, counted and flashed,
// rather than being dropped.
void CImMessageProc::ParkUnshown(const QueuedMessage& message) {
    if (context_.messageBox == nullptr) {
        return;
    }
    if (context_.mainWnd != nullptr) {
        context_.mainWnd->AddUnread();
    }
    context_.messageBox->ForwardToMessageBox(message);
}

void CImMessageProc::PlayArrivalSound(const std::string& from) {
    const AppSettings& settings = *context_.settings;
    if (IsSystemAccount(from)) {
        if (settings.sysMsgSound != 0) {
            PlaySoundAsync(settings.sysMsgSoundFile);
        }
    } else if (settings.chatSound != 0) {
        PlaySoundAsync(settings.chatSoundFile);
    }
}

void CImMessageProc::DeliverMessage(const QueuedMessage& message) {
    if (IsSystemAccount(message.from)) {
        // The desktop's answer comes later; this loop may have ended by then (logout, which
        // empties the message box anyway).
        const auto unshown = [this, message] {
            loop_.Post([this, message] { ParkUnshown(message); });
        };
        if (context_.notices == nullptr || !context_.notices->ShowNotice(message.body, unshown)) {
            ParkUnshown(message);
        }
        return;
    }
    if (!MayOpenWindowFor(message.from)) {
        ParkUnshown(message);
        return;
    }
    const bool wasActive = context_.conversations->IsActive(message.from);
    if (!context_.conversations->Deliver(message)) {
        ParkUnshown(message);
        return;
    }
    AlertUnlessActive(wasActive, message.from, message.body);
}

bool CImMessageProc::MayOpenWindowFor(const std::string& from) const {
    const Conversations& chats = *context_.conversations;
    return chats.IsOpen(from) || chats.OpenCount() < kMaxChatWindows;
}

// Where the desktop will not raise a window (Wayland), the member would not see the mail
// arrive in a chat window behind the one being worked in.
void CImMessageProc::AlertUnlessActive(bool wasActive, const std::string& from,
                                       const std::string& body) {
    if (wasActive || context_.chatAlerts == nullptr) {
        return;
    }
    context_.chatAlerts->AlertChat(from, context_.contacts->DisplayNameOf(from), body);
}

void CImMessageProc::OnOpenChat(const std::string& memberId) {
    const std::string jid = MakeJid(memberId);
    if (!MayOpenWindowFor(jid)) {
        WaitToOpenChat(memberId);
        return;
    }
    if (IChatWnd* chat = context_.conversations->Open(jid)) {
        // A stranger's conversation asks for attention as the stranger's mail does.
        chat->Present(context_.contacts->Contains(jid) ? Attention::ToFront : Attention::Flash);
    }
}

bool CImMessageProc::PostReleaseClosed() {
    return loop_.Post([this] { ReleaseClosed(); });
}

// A member asked for again waits once; a flood of requests beyond the few that wait is
// dropped rather than kept for windows that would open one after another for long.
void CImMessageProc::WaitToOpenChat(const std::string& memberId) {
    if (waitingOpenChats_.size() < kMaxWaitingOpenChats &&
        std::find(waitingOpenChats_.begin(), waitingOpenChats_.end(), memberId) ==
            waitingOpenChats_.end()) {
        waitingOpenChats_.push_back(memberId);
    }
}

void CImMessageProc::OpenWaitingChats() {
    while (!waitingOpenChats_.empty() && MayOpenWindowFor(MakeJid(waitingOpenChats_.front()))) {
        const std::string memberId = waitingOpenChats_.front();
        waitingOpenChats_.pop_front();
        OnOpenChat(memberId);
    }
}

// Every chat window's closing comes here: a request that waited for room opens now.
void CImMessageProc::ReleaseClosed() {
    context_.conversations->ReleaseClosed();
    OpenWaitingChats();
}
