/*
 * Builds the chat window and routes the member's actions. The constructor lays out the controls in
 * dialog units, and StartConversation fits them to the current size, starts the one-second timer
 * and tells the controller once the event loop is back. Buttons, Ctrl+H, Return, the view's menu
 * and emoticon picks (which arrive as WindowMessageEvents) go to IChatRequests. Calls made on
 * other threads are queued onto the window's thread. done and Dispose both end in DestroyWindow,
 * which runs once, and Dispose also clears requests_, so queued work finds no controller.
 */
#include "ui/chat/CMessageDlg.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QThread>

#include "chat/EmoticonList.h"
#include "controllers/HistoryController.h"
#include "controllers/windows/WindowMessages.h"
#include "settings/AppSettings.h"
#include "ui/chat/CEmoticonDlg.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/ChatInputEdit.h"
#include "ui/contact/AvatarImages.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/CHyperLink.h"
#include "ui/controls/CInputEdit.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "ui/controls/WindowMessageEvent.h"
#include "widgets/DialogUnits.h"

namespace {

constexpr int kIconId = 225;
// One second: the controller's Tick period, and also how long FlashOnce's alert lasts.
constexpr int kTimerPeriodMs = 1000;
constexpr int kPlaceholderId = 1035;
const QSize kMinimumSize(380, 320);

// The Chinese literals in this file are UTF-8, and this reads them as such.
QString Chinese(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

CMessageDlg::CMessageDlg(const std::string& peerJid, IChatRequests& requests, ChatViewHooks hooks)
    : peerJid_(peerJid), requests_(&requests), hooks_(std::move(hooks)) {
    // SetReadingOrder looks up child buttons by object names made the same way, from their ids.
    setObjectName(QString::number(kDialogId));
    // Closing must not delete the window: the object stays with its controller, and done only
    // hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Chinese("收发消息"));
    resize(DluSize(252, 236));
    setMinimumSize(kMinimumSize);
    // The controls come before the view, and SetReadingOrder after both, because its tab chain
    // holds the view and every button.
    MakeControls();
    view_ = new CHtmlCtrlEx(hooks_.view);
    view_->CreateInPlace(this);
    view_->setAccessibleName(Chinese("聊天记录"));
    SetReadingOrder();
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &CMessageDlg::ShowViewMenu);
    setWindowIcon(ResourceIcon(kIconId));
    // Connected here but started only by StartConversation, and stopped in DestroyWindow.
    connect(&timer_, &QTimer::timeout, this, &CMessageDlg::OnTimer);
}

CMessageDlg::~CMessageDlg() {
    // A QPointer reads as null once its window is gone, and deleting null does nothing, so this
    // also covers windows that were never opened.
    CloseHistory();
    CloseEmoticons();
}

void CMessageDlg::MakeControls() {
    link_ = MakeControl<CHyperLink>(this, kLinkId, QRect(37, 6, 188, 8), Chinese("静态"));
    connect(static_cast<CHyperLink*>(link_), &CHyperLink::clicked, this,
            [this] { requests_->OpenProfile(); });
    struct Tool {
        int id;
        QRect place;
        const char* text;
        const char* tip;
        int picture;  // the skin's picture of the button; 0: its text
    };
    // Five tools, in the order made[] keeps them: entries 2, 3 and 4 are the buttons that
    // resizeEvent moves.
    const Tool tools[] = {
        {kProfileId, {37, 18, 14, 14}, "", "资料", 7},
        {kReportId, {54, 18, 14, 14}, "", "举报", 10},
        {kEmoticonId, {1, 124, 16, 14}, "", "插入表情符号", 13},
        {kHistoryId, {18, 124, 41, 14}, "消息记录", "查看聊天记录 (Ctrl+H)", 0},
        {kBlockId, {60, 124, 41, 14}, "", "加入黑名单", 14},
    };
    QPushButton* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        made[i] =
            MakeControl<QPushButton>(this, tools[i].id, tools[i].place, Chinese(tools[i].text));
        if (tools[i].picture != 0) {
            made[i]->setIcon(ToolButtonIcon(tools[i].picture));
        }
        made[i]->setToolTip(Chinese(tools[i].tip));
        if (tools[i].picture != 0) {
            // A picture says nothing to a screen reader: the button is named by what it does.
            made[i]->setAccessibleName(Chinese(tools[i].tip));
        }
        // Without this, a tool that has focus would become the default button and take Return from
        // Send.
        made[i]->setAutoDefault(false);
    }
    emoticonButton_ = made[2];
    historyButton_ = made[3];
    blockButton_ = made[4];
    connect(made[0], &QPushButton::clicked, this, [this] { requests_->OpenProfile(); });
    connect(made[1], &QPushButton::clicked, this, [this] { requests_->OpenReport(); });
    connect(emoticonButton_, &QPushButton::clicked, this, &CMessageDlg::OpenEmoticons);
    // A click closes an open history viewer and otherwise asks the controller for one; the Ctrl+H
    // shortcut below goes through the same click.
    connect(historyButton_, &QPushButton::clicked, this, &CMessageDlg::ToggleHistory);
    // The history without the mouse; the tip says so.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated,
            historyButton_, &QPushButton::click);
    connect(blockButton_, &QPushButton::clicked, this, &CMessageDlg::Block);

    auto* placeholder = MakeControl<QWidget>(this, kPlaceholderId, QRect(0, 35, 251, 87));
    placeholder->hide();
    input_ = MakeControl<ChatInputEdit>(this, kInputId, QRect(0, 140, 253, 66));
    input_->setAccessibleName(Chinese("输入消息"));
    new CInputEdit(input_, this);
    // The input signals that a paste was cut short. The notice goes into the view, which exists by
    // the time any paste can happen.
    connect(input_, &ChatInputEdit::pasteCut, this, [this] {
        view_->AppendRedLine(
            FromQt(Chinese("粘贴的文字过长，只保留了一条消息能容纳的部分（约 500 个汉字）。")));
    });
    closeButton_ =
        MakeControl<QPushButton>(this, kCloseId, QRect(146, 214, 41, 14), Chinese("关闭"));
    sendButton_ = MakeControl<QPushButton>(this, kSendId, QRect(200, 214, 41, 14), Chinese("发送"));
    // As QDialog's default button, Send is pressed by a Return that no focused control takes.
    sendButton_->setDefault(true);
    // QDialog::close ends in done by way of reject, the same path as the close box and Esc.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    connect(sendButton_, &QPushButton::clicked, this, &CMessageDlg::SendChatText);
}

// Tab goes as the eye reads: the peer and their pages, the conversation, its tools, the
// input and the buttons under it.
void CMessageDlg::SetReadingOrder() {
    QWidget* const order[] = {link_,
                              findChild<QWidget*>(QString::number(kProfileId)),
                              findChild<QWidget*>(QString::number(kReportId)),
                              view_,
                              emoticonButton_,
                              historyButton_,
                              blockButton_,
                              input_,
                              closeButton_,
                              sendButton_};
    // Each step links one control to the next, so ten controls make nine links.
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

QPlainTextEdit* CMessageDlg::Input() const {
    return input_;
}

void CMessageDlg::StartConversation() {
    // Queued, so Settled runs after this call and its layout are done; by then Dispose may have
    // cleared the controller.
    QTimer::singleShot(0, this, [this] {
        if (requests_ != nullptr) {
            requests_->Settled();
        }
    });
    // Set before the layout call below, because resizeEvent ignores events until then.
    initialised_ = true;
    if (hooks_.runTimer) {
        timer_.start(kTimerPeriodMs);
    }
    input_->setFocus();
    // A resize to the current size makes resizeEvent place every control now, rather than at the
    // next real resize.
    QResizeEvent layout(size(), size());
    resizeEvent(&layout);
}

// Names change on the contact list's threads: the change waits for the window's thread.
void CMessageDlg::OnWindowThread(std::function<void()> change) {
    // thread() is the window's own thread; a call from elsewhere is queued there, with this object
    // as its context.
    if (QThread::currentThread() == thread()) {
        change();
    } else {
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
    }
}

void CMessageDlg::ShowTitle(const std::string& title) {
    OnWindowThread([this, title] {
        // Checked when the change runs, not when it was queued, so a window closed in between is
        // left alone.
        if (hasWindow_) {
            setWindowTitle(ToQt(title));
        }
    });
}

void CMessageDlg::ShowLink(const std::string& description) {
    OnWindowThread([this, description] {
        link_->clear();
        link_->repaint();
        link_->setText(ToQt(description));
        link_->adjustSize();
    });
}

void CMessageDlg::PostRedLine(const std::string& html) {
    OnWindowThread([this, html] { view_->AppendRedLine(html); });
}

void CMessageDlg::RenameInHeaders(const std::string& shown, const std::string& name) {
    OnWindowThread([this, shown, name] { view_->RenameInHeaders(shown, name); });
}

// Unlike the calls above, these append straight to the view and so belong on the window's thread.
void CMessageDlg::AppendHtml(const std::string& html) {
    view_->AppendHtml(html);
}

void CMessageDlg::AppendRedLine(const std::string& html) {
    view_->AppendRedLine(html);
}

void CMessageDlg::AppendRecent(const std::string& header, const std::string& bodyHtml) {
    view_->AppendRecent(header, bodyHtml);
}

void CMessageDlg::EndRecent() {
    view_->AppendRecentEnd(FromQt(Chinese("—— 以上是历史消息 ——")));
}

void CMessageDlg::SetInput(const std::string& text) {
    input_->setPlainText(ToQt(text));
    // Puts the caret after the restored text.
    input_->moveCursor(QTextCursor::End);
}

void CMessageDlg::ClearInput() {
    input_->clear();
}

void CMessageDlg::FocusInput() {
    input_->setFocus();
}

bool CMessageDlg::Confirm(const std::string& text) {
    // Any answer other than Yes gives false.
    return ShowMessageBox(hooks_.runModal, this, Chinese("提示"), ToQt(text), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CMessageDlg::Inform(const std::string& text) {
    ShowMessageBox(hooks_.runModal, this, Chinese("提示"), ToQt(text), QMessageBox::Information);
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
    // Alerts for one second (kTimerPeriodMs) if the window is not active.
    QApplication::alert(this, kTimerPeriodMs);
}

bool CMessageDlg::OnEditEnter(CInputEdit*) {
    const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    // With no settings, Return sends, as with EnterSend 1.
    const bool enterSend = hooks_.settings == nullptr || hooks_.settings->enterSend != 0;
    // EnterSend 1 with Ctrl up: true differs from false, so it sends. EnterSend 1 with Ctrl down:
    // both are true, so false is returned.
    if (enterSend == ctrl) {
        return false;
    }
    // Queued, so the click and the send come after the key event has finished.
    QMetaObject::invokeMethod(sendButton_, &QPushButton::click, Qt::QueuedConnection);
    return true;
}

bool CMessageDlg::SendChatText() {
    // A Return queued before the window was disposed finds no conversation any more.
    return requests_ != nullptr && requests_->Send(FromQt(input_->toPlainText()));
}

void CMessageDlg::AppendMessage(const std::string& header, bool sent, const std::string& bodyHtml) {
    // A length of 5001 empties the view and this message starts it afresh; at exactly 5000 the
    // content is kept.
    if (view_->ContentLength() > kClearAbove) {
        view_->ClearView();
    }
    if (sent) {
        view_->AppendSentHeader(header);
    } else {
        view_->AppendReceivedHeader(header);
    }
    // An empty body leaves just the header.
    if (!bodyHtml.empty()) {
        view_->AppendContent(bodyHtml);
    }
}

void CMessageDlg::OnTimer() {
    // The timer runs only between StartConversation and DestroyWindow, while requests_ is still
    // set.
    requests_->Tick();
}

void CMessageDlg::Block() {
    requests_->Block();
}

void CMessageDlg::OpenEmoticons() {
    // Only one picker at a time: any open one is deleted before the new one is made.
    CloseEmoticons();
    const QPoint mouse = hooks_.cursorPos ? hooks_.cursorPos() : QCursor::pos();
    emoticons_ = new CEmoticonDlg(this);
    // The picker opens on the screen under the mouse, or on the primary screen if the point is on
    // none. OpenAt is given that screen's available area.
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    const QRect desktop =
        (screen != nullptr ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    emoticons_->OpenAt(mouse, desktop);
}

void CMessageDlg::CloseEmoticons() {
    delete emoticons_.data();
    emoticons_ = nullptr;
}

void CMessageDlg::OnEmoticonChosen(int index) {
    const auto& entries = EmoticonList::Instance().Entries();
    // An index outside the list inserts nothing, but the window still takes focus back from the
    // picker.
    if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
        // The emoticon's text code is inserted at the caret.
        input_->insertPlainText(ToQt(entries[static_cast<size_t>(index)].code));
    }
    activateWindow();
    input_->setFocus();
}

void CMessageDlg::ToggleHistory() {
    // history_ is a QPointer, so a viewer deleted elsewhere reads as null, and the next click asks
    // the controller again.
    if (history_) {
        CloseHistory();
    } else {
        requests_->OpenHistory();
    }
}

void CMessageDlg::ShowHistory(const std::string& peerName, const std::string& ownName,
                              std::unique_ptr<HistoryController> history) {
    // The viewer shares this window's modal, menu and view hooks; its clock stays the default.
    HistoryViewerHooks viewerHooks;
    viewerHooks.runModal = hooks_.runModal;
    viewerHooks.runMenu = hooks_.runMenu;
    viewerHooks.view = hooks_.view;
    history_ =
        new CHisMsgDlg(peerName, ownName, std::move(history), frameGeometry(), viewerHooks, this);
    history_->show();
}

void CMessageDlg::CloseHistory() {
    delete history_.data();
    history_ = nullptr;
}

void CMessageDlg::ShowViewMenu(QPoint viewPoint) {
    QMenu menu(this);
    // Each action carries its command as data, which RunViewCommand switches on.
    menu.addAction(Chinese("复制"))->setData(kCmdCopy);
    menu.addAction(Chinese("全选"))->setData(kCmdSelectAll);
    menu.addAction(Chinese("清屏"))->setData(kCmdClear);
    // The request point is relative to the view's viewport, while menus open at screen points.
    const QPoint screenPoint = view_->viewport()->mapToGlobal(viewPoint);
    // Tests supply runMenu instead of a real menu. Null means nothing was chosen.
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
        // Unknown commands do nothing.
        default:
            break;
    }
}

bool CMessageDlg::event(QEvent* event) {
    // Every posted window message stops here, whatever its kind; only the emoticon choice and
    // close are acted on.
    if (event->type() == WindowMessageEvent::Type()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        if (message->Message() == UM_EMOTICON_CHOSEN) {
            // WParam carries the emoticon's index in the list.
            OnEmoticonChosen(static_cast<int>(message->WParam()));
        } else if (message->Message() == UM_EMOTICON_CLOSE) {
            CloseEmoticons();
        }
        return true;
    }
    return QDialog::event(event);
}

void CMessageDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Before StartConversation, the controls stay where MakeControls put them.
    if (!initialised_) {
        return;
    }
    const int cx = width();
    const int cy = height();
    // The bands grow with the member's larger text, as the controls in them do.
    const auto px = TextScaled;
    const QSize tool = emoticonButton_->size();
    // With px(n) equal to n, a window 500 px high gets the view from 54 to 330, the tools at 333,
    // the input from 357 to 472, and Close and Send at 477.
    const int toolsY = cy - px(167);
    view_->setGeometry(0, px(54), cx, cy - px(224));
    emoticonButton_->setGeometry(px(5), toolsY, tool.width(), tool.height());
    // The history button keeps its own width, while the block button gets a fixed px(83).
    historyButton_->setGeometry(tool.width() + px(10), toolsY, historyButton_->width(),
                                tool.height());
    blockButton_->setGeometry(tool.width() + historyButton_->width() + px(15), toolsY, px(83),
                              tool.height());
    input_->setGeometry(0, cy - px(143), cx, px(115));
    closeButton_->move(cx - px(160), cy - px(23));
    sendButton_->move(cx - px(80), cy - px(23));
    update();
}

void CMessageDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The avatar is drawn only when pictures were supplied.
    if (hooks_.avatars != nullptr) {
        QPainter painter(this);
        DrawFramedAvatar(*hooks_.avatars, peerJid_, painter);
    }
}

void CMessageDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // view_ is checked because the constructor changes window flags before the view exists. A
    // restore or maximise scrolls to the newest message.
    if (event->type() == QEvent::WindowStateChange && view_ != nullptr && !isMinimized()) {
        view_->ScrollToEnd();
        update();
    }
}

// Close box, "关闭" and Esc end here: the window goes, the object stays with its owner.
void CMessageDlg::done(int result) {
    // QDialog::done hides the window; the text left in the input then goes to the controller with
    // the destroy step.
    QDialog::done(result);
    if (hasWindow_) {
        DestroyWindow(FromQt(input_->toPlainText()));
    }
}

void CMessageDlg::DestroyWindow(const std::string& unsent) {
    // hasWindow_ is cleared before Closed runs, so any later or nested call, including the one
    // from Dispose, returns here and Closed is not sent twice.
    if (!hasWindow_) {
        return;
    }
    hasWindow_ = false;
    initialised_ = false;
    requests_->Closed(unsent);
    // Stopped here, so OnTimer cannot reach requests_ after Dispose clears it.
    timer_.stop();
    CloseHistory();
    CloseEmoticons();
    hide();
}

// The conversation ends for good (logout, exit): no draft to keep. The exit after a lost
// display runs where text conversions are no longer at hand.
void CMessageDlg::Dispose() {
    DestroyWindow({});
    // Queued Settled and Send calls check for null from now on.
    requests_ = nullptr;
    // The object is freed after the events already queued for it.
    deleteLater();
}
