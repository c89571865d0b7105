/*
 * A chat window with one peer. The constructor builds the controls, then Initialise shows a first
 * note chosen from the peer's state. Unless the peer is blocked, it also starts a one-second poll
 * of the unread queue and lays out the window. Enter in the input reaches OnEditEnter, which
 * queues a click on "发送". SendChatText then checks whether sending is refused, converts the text,
 * sends it through a hook, shows it and stores it. Updates that can come from other threads are
 * queued onto the dialog's thread. Closing only hides the window; CloseSelf also deletes the
 * object.
 */
#include "ui/CMessageDlg.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>

#include "chat/ChatHtml.h"
#include "chat/ChatTextConversions.h"
#include "chat/ContentFilter.h"
#include "chat/EmoticonList.h"
#include "common/Jid.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IChatActivityTarget.h"
#include "controllers/windows/IMainWnd.h"
#include "controllers/windows/WindowMessages.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "ui/CAvatarImageLists.h"
#include "ui/CEmoticonDlg.h"
#include "ui/CHisMsgDlg.h"
#include "ui/CHtmlCtrlEx.h"
#include "ui/CHyperLink.h"
#include "ui/CInputEdit.h"
#include "ui/ControlIds.h"
#include "ui/QtText.h"
#include "ui/UiResources.h"
#include "ui/WindowMessageEvent.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"
#include "web/RestCodes.h"

namespace {

constexpr int kIconId = 225;
// In milliseconds: the period of the queue poll in OnTimer, and also the length of the taskbar
// alert in FlashOnce.
constexpr int kTimerPeriodMs = 1000;
constexpr int kPlaceholderId = 1035;
const QSize kMinimumSize(380, 320);

QString Chinese(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Fills a "%s" text with the display name.
QString WithName(const char* utf8, const std::string& name) {
    return Chinese(utf8).arg(ToQt(name));
}

}  // namespace

CMessageDlg::CMessageDlg(const ChatWindowInit& init, ChatWindowHooks hooks)
    : hooks_(std::move(hooks)),
      peerUid_(UserPart(init.jid)),
      peerJid_(init.jid),
      displayName_(ChatDisplayName(init.displayName, init.jid, init.name)),
      description_(init.name),
      sex_(init.sex),
      presence_(init.presence),
      allowed_(init.allowed),
      sendSink_(ObserverSink<ISendEmailObserver>::Make(this)) {
    setObjectName(QString::number(kDialogId));
    // Closing must not delete the object: done() hides it through DestroyWindow, and only
    // CloseSelf schedules the delete.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Chinese("收发消息"));
    resize(DluSize(252, 236));
    setMinimumSize(kMinimumSize);
    MakeControls();
    Initialise();
}

CMessageDlg::~CMessageDlg() {
    sendSink_->Cancel();
    CloseHistory();
    CloseEmoticons();
}

void CMessageDlg::MakeControls() {
    link_ = MakeControl<CHyperLink>(this, kLinkId, QRect(37, 6, 188, 8), Chinese("静态"));
    connect(static_cast<CHyperLink*>(link_), &CHyperLink::clicked, this, [this] {
        if (hooks_.openUrl && hooks_.profileUrl) {
            hooks_.openUrl(hooks_.profileUrl(peerUid_));
        }
    });
    struct Tool {
        int id;
        QRect place;
        const char* text;
        const char* tip;
        int picture;  // the skin's picture of the button; 0: its text
    };
    const Tool tools[] = {
        {kProfileId, {37, 18, 14, 14}, "", "资料", 7},
        {kReportId, {54, 18, 14, 14}, "", "举报", 10},
        {kEmoticonId, {1, 124, 16, 14}, "", "插入表情符号", 13},
        {kHistoryId, {18, 124, 41, 14}, "消息记录", "查看聊天记录", 0},
        {kBlockId, {60, 124, 41, 14}, "", "加入黑名单", 14},
    };
    // The indices follow the order of tools: 0 profile, 1 report, 2 emoticon, 3 history, 4 block.
    // The three member pointers and the connects below depend on that order.
    QPushButton* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        made[i] =
            MakeControl<QPushButton>(this, tools[i].id, tools[i].place, Chinese(tools[i].text));
        if (tools[i].picture != 0) {
            made[i]->setIcon(ToolButtonIcon(tools[i].picture));
        }
        made[i]->setToolTip(Chinese(tools[i].tip));
        // Only "发送" is the default button, so Enter in the dialog never fires a tool button.
        made[i]->setAutoDefault(false);
    }
    emoticonButton_ = made[2];
    historyButton_ = made[3];
    blockButton_ = made[4];
    connect(made[0], &QPushButton::clicked, this, [this] {
        if (hooks_.openUrl && hooks_.profileUrl) {
            hooks_.openUrl(hooks_.profileUrl(peerUid_));
        }
    });
    connect(made[1], &QPushButton::clicked, this, [this] {
        if (hooks_.openUrl && hooks_.reportUrl) {
            hooks_.openUrl(hooks_.reportUrl(peerUid_));
        }
    });
    connect(emoticonButton_, &QPushButton::clicked, this, &CMessageDlg::OpenEmoticons);
    connect(historyButton_, &QPushButton::clicked, this, &CMessageDlg::ToggleHistory);
    connect(blockButton_, &QPushButton::clicked, this, &CMessageDlg::Block);

    // The hidden placeholder only reserves the area; the HTML view is created in Initialise and
    // placed by resizeEvent.
    auto* placeholder = MakeControl<QWidget>(this, kPlaceholderId, QRect(0, 35, 251, 87));
    placeholder->hide();
    input_ = MakeControl<QPlainTextEdit>(this, kInputId, QRect(0, 140, 253, 66));
    // The filter is parented to the edit, so it is deleted with it; Enter presses go to
    // OnEditEnter.
    new CInputEdit(input_, this);
    closeButton_ =
        MakeControl<QPushButton>(this, kCloseId, QRect(146, 214, 41, 14), Chinese("关闭"));
    sendButton_ = MakeControl<QPushButton>(this, kSendId, QRect(200, 214, 41, 14), Chinese("发送"));
    sendButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    // Chat activity is posted only when SendChatText reports that a message actually went out.
    connect(sendButton_, &QPushButton::clicked, this, [this] {
        if (SendChatText() && hooks_.chatActivity != nullptr) {
            hooks_.chatActivity->PostChatActivity(peerJid_);
        }
    });
}

void CMessageDlg::Initialise() {
    // The view must exist before ShowFirstLine appends to it. verificationPrompt_ must be built
    // first too, because AppendNote shows it for ChatNote::Verify.
    view_ = new CHtmlCtrlEx(hooks_.view);
    view_->CreateInPlace(this);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &CMessageDlg::ShowViewMenu);
    setWindowIcon(ResourceIcon(kIconId));
    RefreshLink();
    Retitle();
    verificationPrompt_ =
        VerificationPrompt(hooks_.certificateUrl ? hooks_.certificateUrl() : std::string());
    ShowFirstLine();
    if (FirstLine(PeerState()) == ChatNote::Blocked) {
        // For a blocked peer, initialised_ stays false, so resizeEvent does nothing and the poll
        // timer is never connected.
        return;  // never laid out, no timer
    }
    initialised_ = true;
    connect(&timer_, &QTimer::timeout, this, &CMessageDlg::OnTimer);
    if (hooks_.runTimer) {
        timer_.start(kTimerPeriodMs);
    }
    input_->setFocus();
    // A synthetic resize event places the controls now that initialised_ is true; the earlier
    // resize events returned early.
    QResizeEvent layout(size(), size());
    resizeEvent(&layout);
}

void CMessageDlg::ShowFirstLine() {
    const ChatNote note = FirstLine(PeerState());
    if (note == ChatNote::Blocked) {
        view_->AppendRedLine(ChatNoteHtml(note));
    } else {
        AppendNote(note);
    }
}

void CMessageDlg::AppendNote(ChatNote note) {
    view_->AppendHtml(note == ChatNote::Verify ? verificationPrompt_ : ChatNoteHtml(note));
}

ChatPeerState CMessageDlg::PeerState() const {
    ChatPeerState state;
    state.allowed = allowed_;
    state.peerSex = sex_;
    state.ownSex = Own().sex;
    // Without a block list the peer counts as not blocked.
    state.blocked = hooks_.blockList != nullptr && hooks_.blockList->IsBlocked(peerJid_);
    state.presence = presence_;
    return state;
}

MyProfile CMessageDlg::Own() const {
    // With no profile hook, the own name is empty and the own sex is the default.
    return hooks_.ownProfile ? hooks_.ownProfile() : MyProfile{};
}

void CMessageDlg::RefreshLink() {
    // An empty description keeps the link's current text, which starts as "静态".
    if (description_.empty()) {
        return;
    }
    link_->clear();
    link_->repaint();
    link_->setText(ToQt(description_));
    link_->adjustSize();
}

void CMessageDlg::Retitle() {
    setWindowTitle(ToQt(ChatWindowTitle(displayName_, peerUid_)));
}

void CMessageDlg::Show() {
    show();
}

void CMessageDlg::RestoreIfMinimised() {
    if (isMinimized()) {
        showNormal();
    }
}

void CMessageDlg::BringToForeground() {
    show();
    raise();
    activateWindow();
}

void CMessageDlg::FlashOnce() {
    QApplication::alert(this, kTimerPeriodMs);
}

void CMessageDlg::SetDescription(const std::string& description) {
    // The lambda holds a copy of the string and runs queued on the dialog's thread, so the
    // caller's string need not outlive the call. The title is rebuilt even when the window is
    // gone.
    QMetaObject::invokeMethod(
        this,
        [this, description] {
            description_ = description;
            displayName_ = NameBeforeParenthesis(description);
            Retitle();
            RefreshLink();
        },
        Qt::QueuedConnection);
}

void CMessageDlg::SetDisplayName(const std::string& displayName) {
    QMetaObject::invokeMethod(
        this,
        [this, displayName] {
            displayName_ = displayName;
            if (hasWindow_) {
                Retitle();
            }
        },
        Qt::QueuedConnection);
}

bool CMessageDlg::OnEditEnter(CInputEdit*) {
    // Ctrl decides whether the press sends. With enterSend on (or no settings), a plain Enter
    // sends and Ctrl+Enter does not; with enterSend 0 it is the reverse. Example: enterSend 1 and
    // no Ctrl gives true != false, so the click is queued. The click runs after CInputEdit has
    // typed its line break.
    const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    const bool enterSend = hooks_.settings == nullptr || hooks_.settings->enterSend != 0;
    if (enterSend == ctrl) {
        return false;
    }
    QMetaObject::invokeMethod(sendButton_, &QPushButton::click, Qt::QueuedConnection);
    return true;
}

bool CMessageDlg::SendChatText() {
    // The refusal is checked before the input is read, so refused text stays in the edit. A block
    // shows as a red line; other refusals show as notes.
    const ChatNote refusal = SendRefusal(PeerState());
    if (refusal == ChatNote::Blocked) {
        view_->AppendRedLine(ChatNoteHtml(refusal));
        return false;
    }
    if (refusal != ChatNote::None) {
        AppendNote(refusal);
        return false;
    }
    const std::string text = TrimChatText(FromQt(input_->toPlainText()));
    if (text.empty()) {
        input_->setFocus();
        return false;
    }
    // With no filter hook, a default-constructed filter is used, and the member level is 0 without
    // its hook. out.sent goes to the site, while out.shown is displayed and stored.
    const ContentFilter none;
    const OutgoingText out = ConvertForSending(text, hooks_.filter ? *hooks_.filter : none,
                                               hooks_.memberLevel ? hooks_.memberLevel() : 0);
    if (hooks_.sendEmail) {
        hooks_.sendEmail(peerUid_, out.sent, sendSink_);
    }
    ShowSentMessage(out.shown);
    input_->clear();
    if (hooks_.store != nullptr) {
        // Both stores get the same date, which is 0 when no clock hook is set.
        const std::int64_t date = hooks_.now ? hooks_.now() : 0;
        hooks_.store->Message().AddSent({date, peerUid_, out.shown});
        hooks_.store->LastChat().Add({date, peerUid_, out.shown, true});
    }
    input_->setFocus();
    return true;
}

void CMessageDlg::OnEmailSent(int code) {
    // Only failures reach the view, queued onto the dialog's thread.
    if (code == kRestOk) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { view_->AppendRedLine(ChatNoteHtml(ChatNote::SendFailed)); },
        Qt::QueuedConnection);
}

void CMessageDlg::AppendMessage(const std::string& header, bool sent, const std::string& bodyHtml) {
    // Once the view holds more than kClearAbove, it is wiped before the next message, so its size
    // stays bounded and the new header starts a fresh view.
    if (view_->ContentLength() > kClearAbove) {
        view_->ClearView();
    }
    if (sent) {
        view_->AppendSentHeader(header);
    } else {
        view_->AppendReceivedHeader(header);
    }
    if (!bodyHtml.empty()) {
        view_->AppendContent(bodyHtml);
    }
}

void CMessageDlg::ShowSentMessage(const std::string& text) {
    const std::int64_t now = hooks_.now ? hooks_.now() : 0;
    // The time suffix gets the same instant as both the message time and the current time.
    AppendMessage(HtmlEscapedText(Own().name) + ChatTimeSuffix(now, now) + "<br/>", true,
                  TextToChatHtml(text));
}

void CMessageDlg::ShowReceivedMessage(std::int64_t time, const std::string& from,
                                      const std::string& body, bool notice) {
    if (!notice) {
        // Notices do not set received_, so a window that showed only notices does not call
        // makeRead when it goes.
        received_ = true;
    }
    const std::int64_t now = hooks_.now ? hooks_.now() : time;
    AppendMessage(ReceivedHeader(notice, from, peerJid_, displayName_, time, now), false,
                  ReceivedChatHtml(body));
}

void CMessageDlg::OnTimer() {
    // The poll works only when recvShow is 0. It takes one message per tick, so a backlog of three
    // from this peer appears over three seconds.
    if (hooks_.settings == nullptr || hooks_.settings->recvShow != 0 || hooks_.queue == nullptr) {
        return;
    }
    QueuedMessage message;
    if (hooks_.queue->TakeFirstFrom(peerJid_, message)) {
        BoundForView(message.body);
        ShowReceivedMessage(message.time, peerJid_, message.body, false);
        FlashOnce();
        if (hooks_.mainWnd != nullptr) {
            // The main window's unread count drops once for each message taken.
            hooks_.mainWnd->RemoveUnread();
        }
    }
}

void CMessageDlg::Block() {
    // An already blocked peer only gets the notice. Otherwise the member must confirm with Yes
    // before the local list and then the site (setBlack) are updated.
    const bool blocked = hooks_.blockList != nullptr && hooks_.blockList->IsBlocked(peerJid_);
    if (blocked) {
        ShowMessageBox(hooks_.runModal, this, Chinese("提示"),
                       WithName("%1 已经被您加入黑名单!", displayName_), QMessageBox::Information);
        return;
    }
    if (ShowMessageBox(hooks_.runModal, this, Chinese("提示"),
                       WithName("确定要把 %1 加入黑名单吗?", displayName_), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    if (hooks_.blockList != nullptr) {
        hooks_.blockList->AddBlocked(peerJid_);
    }
    if (hooks_.setBlack) {
        hooks_.setBlack(peerUid_);
    }
    view_->AppendRedLine(
        FromQt(Chinese("%1 加入黑名单成功!").arg(ToQt(HtmlEscapedText(displayName_)))));
}

void CMessageDlg::OpenEmoticons() {
    // Only one emoticon popup exists at a time. It opens at the cursor, within the available area
    // of the screen under it, or of the primary screen when none is found there.
    CloseEmoticons();
    const QPoint mouse = hooks_.cursorPos ? hooks_.cursorPos() : QCursor::pos();
    emoticons_ = new CEmoticonDlg(this);
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    const QRect desktop =
        (screen != nullptr ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    emoticons_->OpenAt(mouse, desktop);
}

void CMessageDlg::CloseEmoticons() {
    // Deleting a null pointer does nothing, so this can run again from DestroyWindow and from the
    // destructor.
    delete emoticons_.data();
    emoticons_ = nullptr;
}

void CMessageDlg::OnEmoticonChosen(int index) {
    const auto& entries = EmoticonList::Instance().Entries();
    // An out-of-range index inserts nothing, but the window is still reactivated and focused.
    if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
        input_->insertPlainText(ToQt(entries[static_cast<size_t>(index)].code));
    }
    activateWindow();
    input_->setFocus();
}

void CMessageDlg::ToggleHistory() {
    // A second click closes the viewer. Without a store, nothing opens.
    if (history_) {
        CloseHistory();
        return;
    }
    if (hooks_.store == nullptr) {
        return;
    }
    // The viewer shares this window's modal runner, menu runner, view hooks and clock.
    HistoryViewerHooks viewerHooks;
    viewerHooks.runModal = hooks_.runModal;
    viewerHooks.runMenu = hooks_.runMenu;
    viewerHooks.view = hooks_.view;
    viewerHooks.now = hooks_.now;
    history_ = new CHisMsgDlg(peerUid_, displayName_, Own().name, hooks_.store->Message(),
                              frameGeometry(), viewerHooks, this);
    history_->show();
}

void CMessageDlg::CloseHistory() {
    delete history_.data();
    history_ = nullptr;
}

void CMessageDlg::ShowViewMenu(QPoint viewPoint) {
    QMenu menu(this);
    menu.addAction(Chinese("复制"))->setData(kCmdCopy);
    menu.addAction(Chinese("全选"))->setData(kCmdSelectAll);
    menu.addAction(Chinese("清屏"))->setData(kCmdClear);
    const QPoint screenPoint = view_->viewport()->mapToGlobal(viewPoint);
    // The runMenu hook replaces the blocking exec when it is set.
    QAction* chosen = hooks_.runMenu ? hooks_.runMenu(menu, screenPoint) : menu.exec(screenPoint);
    if (chosen != nullptr) {
        RunViewCommand(chosen->data().toInt());
    }
}

void CMessageDlg::RunViewCommand(int command) {
    switch (command) {
        case kCmdCopy:
            view_->copy();
            break;
        case kCmdSelectAll:
            view_->selectAll();
            break;
        case kCmdClear:
            view_->ClearView();
            break;
        default:
            break;
    }
}

bool CMessageDlg::event(QEvent* event) {
    if (event->type() == WindowMessageEvent::Type()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        if (message->Message() == UM_EMOTICON_CHOSEN) {
            OnEmoticonChosen(static_cast<int>(message->WParam()));
        } else if (message->Message() == UM_EMOTICON_CLOSE) {
            CloseEmoticons();
        }
        // Every window-message event is consumed here, including unrecognised ones.
        return true;
    }
    return QDialog::event(event);
}

void CMessageDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!initialised_) {
        return;
    }
    const int cx = width();
    const int cy = height();
    const QSize tool = emoticonButton_->size();
    // Example with cy 500: the view spans y 54 to 330, the tool row sits at 333, the input spans
    // 357 to 472, and the buttons sit at 477.
    view_->setGeometry(0, 54, cx, cy - 224);
    emoticonButton_->setGeometry(5, cy - 167, tool.width(), tool.height());
    historyButton_->setGeometry(tool.width() + 10, cy - 167, historyButton_->width(),
                                tool.height());
    blockButton_->setGeometry(tool.width() + historyButton_->width() + 15, cy - 167, 83,
                              tool.height());
    input_->setGeometry(0, cy - 143, cx, 115);
    closeButton_->move(cx - 160, cy - 23);
    sendButton_->move(cx - 80, cy - 23);
    update();
}

void CMessageDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The avatar is drawn only when both the picture lists and the avatar manager are supplied.
    if (hooks_.pictures != nullptr && hooks_.avatars != nullptr) {
        QPainter painter(this);
        hooks_.pictures->DrawFramedAvatar(*hooks_.avatars, peerJid_, painter);
    }
}

void CMessageDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // This can arrive before Initialise creates the view. When the window is un-minimised, the
    // view scrolls to its latest line.
    if (event->type() == QEvent::WindowStateChange && view_ != nullptr && !isMinimized()) {
        view_->ScrollToEnd();
        update();
    }
}

// Close box, "关闭" and Esc end here: the window goes, the object stays with its owner.
void CMessageDlg::done(int result) {
    QDialog::done(result);
    DestroyWindow();
}

void CMessageDlg::DestroyWindow() {
    // hasWindow_ lets this run only once per window.
    if (!hasWindow_) {
        return;
    }
    hasWindow_ = false;
    // With initialised_ false, later resize events no longer lay out the controls.
    initialised_ = false;
    // The conversation is marked read only if a real message was shown.
    if (received_ && hooks_.makeRead) {
        hooks_.makeRead(peerUid_);
    }
    timer_.stop();
    CloseHistory();
    CloseEmoticons();
    hide();
}

void CMessageDlg::CloseSelf() {
    // The window is hidden at once, and the object is deleted when control returns to the event
    // loop.
    DestroyWindow();
    deleteLater();
}
