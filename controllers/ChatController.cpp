/*
 * Drives one conversation through its context's callbacks and its view. Open sets the title and
 * link, then either starts the conversation or, for a blocked peer, shows the opening at once. The
 * opening (recent history, then the first note) appears exactly once, before the first message,
 * note or confirmation shown. Send checks the peer's state, converts the text, calls the site and
 * stores the sent line. Received mail comes from the pipeline, or one message per Tick when
 * RecvShow is 0. Closing keeps the draft, marks the mail read if any arrived and tells the owner;
 * CloseSelf disposes the view and deletes the controller.
 */
#include "controllers/ChatController.h"

#include <iterator>
#include <vector>

#include "chat/ChatHtml.h"
#include "chat/ChatTextConversions.h"
#include "chat/ContentFilter.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ChatDrafts.h"
#include "controllers/HistoryController.h"
#include "controllers/UnreadQueue.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "web/CBlockUsersManage.h"
#include "web/RestCalls.h"
#include "web/RestCodes.h"
#include "web/SiteCounters.h"
#include "web/SiteLinks.h"

namespace {

// Fills the "%1" of a UTF-8 text with the display name (both then in the code page).
std::string WithName(const char* utf8, const std::string& name) {
    std::string text = Utf8ToAnsi(utf8);
    // Only the first "%1" is replaced. Because the name goes in after conversion, it must already
    // be in the code page.
    const auto at = text.find("%1");
    return at == std::string::npos ? text : text.replace(at, 2, name);
}

}  // namespace

ChatContext ChatContext::Site() {
    // Fills only the site calls, pages and level; the session pointers and callbacks stay empty
    // for the caller to set.
    ChatContext context;
    context.memberLevel = [] { return SiteCounters::Current().level; };
    context.sendEmail = [](const std::string& uid, const std::string& text,
                           ObserverSinkPtr<ISendEmailObserver> sink) {
        RequestSendEmail(uid, text, std::move(sink));
    };
    context.makeRead = [](const std::string& uid) { RequestMakeRead(uid); };
    context.setBlack = [](const std::string& uid) { RequestSetBlack(uid); };
    context.openUrl = [](const std::string& url) { OpenSitePage(url); };
    context.profileUrl = [](const std::string& uid) { return ProfilePageUrl(uid); };
    context.reportUrl = [](const std::string& uid) { return ReportPageUrl(uid); };
    context.certificateUrl = [] { return VerificationPageUrl(); };
    return context;
}

ChatController::ChatController(const ChatWindowInit& init, ChatContext context)
    : context_(std::move(context)),
      peerUid_(UserPart(init.jid)),
      peerJid_(init.jid),
      sex_(init.sex),
      presence_(init.presence),
      allowed_(init.allowed),
      displayName_(ChatDisplayName(init.displayName, init.jid, init.name)),
      description_(init.name),
      sendSink_(ObserverSink<ISendEmailObserver>::Make(this)) {}

ChatController::~ChatController() {
    // The same sink was handed to every send, so cancelling it here, and again in CloseSelf, stops
    // answers from being delivered to it after the controller is gone.
    sendSink_->Cancel();
}

void ChatController::Open(std::unique_ptr<IChatView> view) {
    view_ = std::move(view);
    if (!description_.empty()) {
        view_->ShowLink(description_);
    }
    Retitle();
    // Without a certificate page the prompt is built from an empty URL.
    verificationPrompt_ =
        VerificationPrompt(context_.certificateUrl ? context_.certificateUrl() : std::string());
    // A blocked peer gets the opening with its red line at once. The draft is not taken, so it
    // stays kept for the next window.
    if (FirstLine(PeerState()) == ChatNote::Blocked) {
        ShowOpening();
        return;  // the conversation never starts
    }
    if (context_.drafts != nullptr) {
        // Take moves the kept draft into the input box.
        view_->SetInput(context_.drafts->Take(peerJid_));
    }
    view_->StartConversation();
}

void ChatController::Settled() {
    ShowOpening();
}

void ChatController::ShowOpening(std::int64_t arriving) {
    if (openingShown_) {
        return;
    }
    // The flag is set before anything is shown, because ShowNote calls ShowOpening again, and that
    // nested call must return at once.
    openingShown_ = true;
    ShowRecentLines(arriving);
    ShowNote(FirstLine(PeerState()));
}

namespace {

// Takes out the newest received row of each time in times.
void LeaveOut(std::vector<HistoryRecord>& rows, const std::vector<std::int64_t>& times) {
    for (const std::int64_t time : times) {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            // Only received rows are taken out, the newest one per time. Times {100, 100} remove
            // two received rows dated 100, and sent rows are never touched.
            if (!row->IsSendto && row->Date == time) {
                // std::next(row).base() is the forward iterator to the same element the reverse
                // iterator names.
                rows.erase(std::next(row).base());
                break;
            }
        }
    }
}

}  // namespace

void ChatController::ShowRecentLines(std::int64_t arriving) {
    if (context_.store == nullptr) {
        return;
    }
    std::vector<std::int64_t> unshown = context_.queue != nullptr
                                            ? context_.queue->TimesFrom(peerJid_)
                                            : std::vector<std::int64_t>{};
    if (arriving >= 0) {
        unshown.push_back(arriving);
    }
    // One extra row is loaded per left-out time so that ten can remain. For example, three queued
    // messages plus an arriving one load 14 rows; removing 4 leaves 10.
    std::vector<HistoryRecord> rows = context_.store->Message().LoadLatest(
        peerUid_, kRecentLines + static_cast<int>(unshown.size()));
    LeaveOut(rows, unshown);
    if (rows.empty()) {
        return;
    }
    // A left-out time with no stored row leaves more than kRecentLines rows; the oldest extra rows
    // are skipped.
    const auto first = rows.size() > kRecentLines ? rows.end() - kRecentLines : rows.begin();
    for (auto row = first; row != rows.end(); ++row) {
        if (row->IsSendto) {
            view_->AppendRecent(SentHeader(row->Date), TextToChatHtml(row->body));
        } else {
            // Stored received text is filtered as it is when shown live.
            PrepareReceivedText(row->body, Filter());
            view_->AppendRecent(
                ReceivedHeader(false, peerJid_, peerJid_, DisplayName(), row->Date, Now()),
                ReceivedChatHtml(row->body));
        }
    }
    view_->EndRecent();
}

bool ChatController::HasWindow() const {
    return view_ != nullptr && view_->HasWindow();
}

bool ChatController::IsActive() const {
    return HasWindow() && view_->IsActive();
}

void ChatController::Present(Attention attention) {
    switch (attention) {
        case Attention::ToFront:
            break;
        case Attention::Restore:
            view_->RestoreIfMinimised();
            break;
        case Attention::Flash:
            view_->FlashOnce();
            break;
    }
    // ToFront only brings the window forward; the other cases first restore or flash it.
    view_->BringToForeground();
}

std::string ChatController::DisplayName() const {
    // The names are locked because SetDescription and SetDisplayName run on the contact list's
    // threads.
    std::lock_guard lock(namesMutex_);
    return displayName_;
}

void ChatController::Retitle() {
    view_->ShowTitle(ChatWindowTitle(DisplayName(), peerUid_));
}

// Mail that came while the peer was known by the address alone is headed with it; the
// name takes its place once known, as it does in the title.
void ChatController::RenameAddressHeaders(const std::string& before) {
    const std::string name = DisplayName();
    // Headers are renamed only when the previous name was the bare address and the new one is a
    // real, different name.
    if (before == peerJid_ && !name.empty() && name != peerJid_) {
        view_->RenameInHeaders(peerJid_, name);
    }
}

void ChatController::SetDescription(const std::string& description) {
    std::string before;
    {
        std::lock_guard lock(namesMutex_);
        before = displayName_;
        description_ = description;
        displayName_ = NameBeforeParenthesis(description);
    }
    Retitle();
    view_->ShowLink(description);
    // before was read under the lock together with the change, so it is the name that was shown
    // until now.
    RenameAddressHeaders(before);
}

void ChatController::SetDisplayName(const std::string& displayName) {
    std::string before;
    {
        std::lock_guard lock(namesMutex_);
        before = displayName_;
        displayName_ = displayName;
    }
    Retitle();
    RenameAddressHeaders(before);
}

ChatPeerState ChatController::PeerState() const {
    ChatPeerState state;
    state.allowed = allowed_;
    state.peerSex = sex_;
    state.ownSex = Own().sex;
    // Blocked is read from the block list on every call, so a block made by Block takes effect on
    // the next Send.
    state.blocked = context_.blockList != nullptr && context_.blockList->IsBlocked(peerJid_);
    state.presence = presence_;
    return state;
}

MyProfile ChatController::Own() const {
    return context_.ownProfile ? context_.ownProfile() : MyProfile{};
}

const ContentFilter& ChatController::Filter() const {
    // A single static empty filter serves every controller whose context has none.
    static const ContentFilter none;
    return context_.filter != nullptr ? *context_.filter : none;
}

void ChatController::ShowNote(ChatNote note) {
    // Showing the opening first puts the history above the note.
    ShowOpening();
    if (note == ChatNote::Blocked) {
        view_->AppendRedLine(ChatNoteHtml(note));
    } else {
        view_->AppendHtml(note == ChatNote::Verify ? verificationPrompt_ : ChatNoteHtml(note));
    }
}

bool ChatController::Send(const std::string& typed) {
    const ChatNote refusal = SendRefusal(PeerState());
    if (refusal != ChatNote::None) {
        // The refused text stays in the input, and the note tells the member why.
        ShowNote(refusal);
        return false;
    }
    const std::string text = TrimChatText(typed);
    if (text.empty()) {
        // Blank input left in place would begin the next message.
        view_->ClearInput();
        view_->FocusInput();
        return false;
    }
    const OutgoingText out =
        ConvertForSending(text, Filter(), context_.memberLevel ? context_.memberLevel() : 0);
    if (context_.sendEmail) {
        // The site call runs before the message is shown; a failure comes back later through
        // OnEmailSent.
        context_.sendEmail(peerUid_, out.sent, sendSink_);
    }
    const std::int64_t date = Now();
    ShowSentMessage(out.shown, date);
    view_->ClearInput();
    if (context_.store != nullptr) {
        // Kept until the store takes it (a full disk), as received mail is.
        context_.store->Notes().WriteSent({date, peerUid_, out.shown});
        context_.store->LastChat().Add({date, peerUid_, out.shown, true});
    }
    view_->FocusInput();
    if (context_.chatActivity) {
        context_.chatActivity(peerJid_);
    }
    return true;
}

void ChatController::OnEmailSent(int code) {
    if (code != kRestOk) {
        // This answer arrives on the site's thread, so the red line is posted instead of appended.
        view_->PostRedLine(ChatNoteHtml(ChatNote::SendFailed));
    }
}

std::int64_t ChatController::Now() const {
    return context_.now ? context_.now() : 0;
}

std::string ChatController::SentHeader(std::int64_t time) const {
    return HtmlEscapedText(Own().name) + ChatTimeSuffix(time, Now()) + "<br/>";
}

void ChatController::ShowSentMessage(const std::string& text, std::int64_t time) {
    ShowOpening();
    view_->AppendMessage(SentHeader(time), true, TextToChatHtml(text));
}

void ChatController::ShowReceivedMessage(std::int64_t time, const std::string& from,
                                         const std::string& body, bool notice) {
    if (!notice) {
        // Notices do not set received_, so only real mail leads to the read mark on close.
        received_ = true;
    }
    // The message's time is passed so that the opening history leaves out this message, which the
    // store already holds.
    ShowOpening(time);
    view_->AppendMessage(ReceivedHeader(notice, from, peerJid_, DisplayName(), time, Now()), false,
                         ReceivedChatHtml(body));
}

// With RecvShow 0 the peer's mail waits in the queue uncounted, and the window takes it
// one message a second, converted as the pipeline converts what it shows.
void ChatController::Tick() {
    if (context_.settings == nullptr || context_.settings->recvShow != 0 ||
        context_.queue == nullptr) {
        return;
    }
    QueuedMessage message;
    // One message per Tick is shown, and each one flashes the window once.
    if (context_.queue->TakeFirstFrom(peerJid_, message)) {
        PrepareReceivedText(message.body, Filter());
        ShowReceivedMessage(message.time, peerJid_, message.body, false);
        view_->FlashOnce();
    }
}

void ChatController::Block() {
    const std::string name = DisplayName();
    // An already blocked peer gets only a dialog; the site is not called again.
    if (context_.blockList != nullptr && context_.blockList->IsBlocked(peerJid_)) {
        view_->Inform(WithName("%1 已经被您加入黑名单!", name));
        return;
    }
    // The opening is shown before the dialog, so the window has its history behind the question.
    ShowOpening();
    if (!view_->Confirm(WithName("确定要把 %1 加入黑名单吗?", name))) {
        return;
    }
    if (context_.blockList != nullptr) {
        context_.blockList->AddBlocked(peerJid_);
    }
    if (context_.setBlack) {
        context_.setBlack(peerUid_);
    }
    // The name is escaped here because the red line is HTML; the dialogs take plain text.
    view_->AppendRedLine(WithName("%1 加入黑名单成功!", HtmlEscapedText(name)));
}

void ChatController::OpenPage(const std::function<std::string(const std::string&)>& url) {
    // If either the page callback or the URL builder is missing, nothing opens.
    if (context_.openUrl && url) {
        context_.openUrl(url(peerUid_));
    }
}

void ChatController::OpenProfile() {
    OpenPage(context_.profileUrl);
}

void ChatController::OpenReport() {
    OpenPage(context_.reportUrl);
}

void ChatController::OpenHistory() {
    if (context_.store != nullptr) {
        // The history window gets its own controller over the message store for this peer.
        view_->ShowHistory(
            DisplayName(), Own().name,
            std::make_unique<HistoryController>(context_.store->Message(), peerUid_));
    }
}

void ChatController::Closed(const std::string& unsent) {
    if (context_.drafts != nullptr) {
        context_.drafts->Keep(peerJid_, unsent);
    }
    // The read mark is sent only if mail was shown in this window.
    if (received_ && context_.makeRead) {
        context_.makeRead(peerUid_);
    }
    if (context_.windowClosed) {
        context_.windowClosed();
    }
}

void ChatController::CloseSelf() {
    sendSink_->Cancel();
    if (view_ != nullptr) {
        // The view is released from ownership and disposed instead of deleted. After the delete
        // below, the caller must not touch this controller again.
        view_.release()->Dispose();
    }
    delete this;
}
