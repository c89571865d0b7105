/*
 * Shows the message history with one peer page by page, driven by a HistoryController. The
 * constructor attaches the window and asks for the newest page, and ShowPage and ShowSearchResult
 * display pages and search results. Buttons, PageUp/PageDown and the page edit move between pages.
 * A left click selects a record; the context menu copies, selects all or deletes the record, and
 * Clear deletes every record after a question. The search row asks for hits, then steps through
 * them on repeated Enter, marking each found record.
 */
#include "ui/chat/CHisMsgDlg.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>

#include "chat/ChatHtml.h"
#include "chat/ChatTextConversions.h"
#include "chat/MessageTime.h"
#include "common/LeadingInt.h"
#include "controllers/HistoryController.h"
#include "ui/chat/ChatWindowPlacement.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "widgets/DialogUnits.h"

namespace {

// Height of the paging row before text scaling. Together with kSearchBand it is the space kept
// below the view.
constexpr int kBottomBand = 30;
// The search row above the paging buttons.
constexpr int kSearchBand = 26;
// Width of the search edit before text scaling; resizeEvent starts the status label just past it.
constexpr int kSearchEditWidth = 160;
const QColor kFoundBackground(0xFF, 0xF1, 0xB8);

std::string NameBeforeParenthesis(const std::string& name) {
    // Cuts the name at its first '(': "Ann(12345)" gives "Ann". A name without one stays whole,
    // because find returns npos.
    return name.substr(0, name.find('('));
}

QAction* RunMenuAtPoint(QMenu& menu, QPoint screenPoint) {
    // Default for hooks_.runMenu: a blocking exec at the screen point, which the hook lets callers
    // replace.
    return menu.exec(screenPoint);
}

}  // namespace

CHisMsgDlg::CHisMsgDlg(const std::string& peerName, std::string ownName,
                       std::unique_ptr<HistoryController> history, QRect ownerGeometry,
                       HistoryViewerHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      peerName_(NameBeforeParenthesis(peerName)),
      ownName_(std::move(ownName)),
      history_(std::move(history)),
      hooks_(std::move(hooks)) {
    // Filled in before any control can ask for a menu.
    if (!hooks_.runMenu) {
        hooks_.runMenu = RunMenuAtPoint;
    }
    setObjectName(QString::number(kDialogId));
    setWindowIcon(ResourceIcon(225));
    resize(DluSize(284, 181));
    // An invalid owner rectangle leaves the window at its default place.
    if (ownerGeometry.isValid()) {
        PlaceBeside(ownerGeometry);
    }
    MakeControls();
    MakeSearchControls();
    // Uses PeerUid from history_, which is set in the initializer list, and peerName_ without its
    // parenthesised tail.
    setWindowTitle(QStringLiteral("与 %1(%2) 的消息记录").arg(ToQt(peerName_), ToQt(PeerUid())));
    // Attach and ShowNewestPage come after every control exists, so anything reported finds view_,
    // pageEdit_ and the search row made.
    history_->Attach(this);
    history_->ShowNewestPage();
}

// As tall as the owner and beside it, whole on the owner's screen. The frame is not known
// before the window is shown: the owner's frame margins stand in for its own.
void CHisMsgDlg::PlaceBeside(const QRect& ownerGeometry) {
    // Falls back from the owner's screen to the parent's, then to the primary screen. With no
    // screen at all, the owner rectangle itself bounds the window.
    const QScreen* screen = QGuiApplication::screenAt(ownerGeometry.center());
    if (screen == nullptr) {
        screen =
            parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    }
    const QRect area = screen != nullptr ? screen->availableGeometry() : ownerGeometry;
    // Frame size minus client size is the decoration: a 300x520 parent in a 310x550 frame gives
    // margins of 10x30.
    const QSize margins = parentWidget() != nullptr
                              ? parentWidget()->frameGeometry().size() - parentWidget()->size()
                              : QSize(0, 0);
    // Owner height is clamped to the area, less the decoration: an owner 550 tall on a 1040-tall
    // area gives 550 - 30 = 520.
    resize(width(), std::min(ownerGeometry.height(), area.height()) - margins.height());
    // PlaceBesideOwner gets the full frame size, so it can keep the whole window inside the area.
    move(PlaceBesideOwner(area, ownerGeometry, size() + margins));
}

CHisMsgDlg::~CHisMsgDlg() {
    // Its search thread reports to this window: it ends first.
    history_.reset();
}

const std::string& CHisMsgDlg::PeerUid() const {
    return history_->PeerUid();
}

int CHisMsgDlg::CurrentPage() const {
    return history_->CurrentPage();
}

int CHisMsgDlg::PageCount() const {
    return history_->PageCount();
}

void CHisMsgDlg::RunOnGuiThread(std::function<void()> work) {
    // Queued, so the work runs later on this window's thread even when called from another thread.
    // Qt drops it if the window is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CHisMsgDlg::MakeSearchControls() {
    // The rectangle given to MakeControl does not last: the width is fixed here, and resizeEvent
    // sets the position.
    searchEdit_ = MakeControl<QLineEdit>(this, kSearchEditId, QRect(0, 0, 60, 12));
    searchEdit_->setFixedWidth(TextScaled(kSearchEditWidth));
    searchEdit_->setPlaceholderText(QStringLiteral("查找"));
    searchEdit_->setAccessibleName(QStringLiteral("在消息记录中查找"));
    searchStatus_ = MakeControl<QLabel>(this, kSearchStatusId, QRect(0, 0, 80, 12));
    // Enter starts a search, or steps to the next hit while the text is unchanged.
    connect(searchEdit_, &QLineEdit::returnPressed, this, &CHisMsgDlg::Search);
}

void CHisMsgDlg::MakeControls() {
    MakeControl<QLabel>(this, CFixHtmlView::kPlaceholderId, QRect(0, 0, 283, 148),
                        QStringLiteral("静态"));
    view_ = new CHtmlCtrlEx(hooks_.view);
    view_->CreateInPlace(this);
    view_->setAccessibleName(QStringLiteral("消息记录"));
    // Presses arrive at the viewport, not the view, so the filter watches the viewport to select
    // records.
    view_->viewport()->installEventFilter(this);
    connect(view_, &QWidget::customContextMenuRequested, this, &CHisMsgDlg::ShowMenu);

    const QRect button(0, 0, 50, 14);
    auto* previous = MakeControl<QPushButton>(this, kPreviousId, button, QStringLiteral("上一页"));
    auto* next = MakeControl<QPushButton>(this, kNextId, button, QStringLiteral("下一页"));
    auto* clear = MakeControl<QPushButton>(this, kClearId, button, QStringLiteral("清空"));
    for (QPushButton* b : {previous, next, clear}) {
        b->setAutoDefault(false);
    }
    pageEdit_ = MakeControl<QLineEdit>(this, kPageEditId, QRect(0, 0, 30, 12));
    // Only digits from 0 to 999999999 can be typed. The page is asked for when the edit loses
    // focus, which the filter below catches.
    pageEdit_->setValidator(new QIntValidator(0, 999999999, pageEdit_));
    pageEdit_->setAlignment(Qt::AlignRight);
    pageEdit_->setAccessibleName(QStringLiteral("页码"));
    pageEdit_->installEventFilter(this);
    pageCountLabel_ = MakeControl<QLabel>(this, kPageCountId, button, QStringLiteral(".."));
    connect(previous, &QPushButton::clicked, this, [this] { history_->PreviousPage(); });
    connect(next, &QPushButton::clicked, this, [this] { history_->NextPage(); });
    // The keyboard pages as the buttons do, wherever the focus is in the window.
    connect(new QShortcut(QKeySequence(Qt::Key_PageUp), this), &QShortcut::activated, previous,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_PageDown), this), &QShortcut::activated, next,
            &QPushButton::click);
    connect(clear, &QPushButton::clicked, this, &CHisMsgDlg::AskToClear);
}

void CHisMsgDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int h = height();
    // The bands grow with the member's larger text, as the controls in them do.
    const auto px = TextScaled;
    // The layout reads the real sizes of a button and the page edit, so it follows the controls'
    // text scaling.
    const QSize button = FindControl(this, kNextId)->size();
    const QSize edit = pageEdit_->size();
    const int w = button.width();
    const int ew = edit.width();
    // The view gets everything above the two bands: bands of 30 and 26 pixels in a 400-tall window
    // leave 344 for the view.
    const int bands = px(kBottomBand) + px(kSearchBand);
    view_->setGeometry(0, 0, width(), h - bands);
    FindControl(this, kPreviousId)->move(px(5), h - px(25));
    FindControl(this, kNextId)->move(w + px(10), h - px(25));
    // Left to right: previous, next, page edit, page count, clear. Each is w or ew wide, with gaps
    // of a few scaled pixels.
    pageEdit_->move(2 * w + px(15), h - px(22));
    pageCountLabel_->move(ew + 2 * w + px(15), h - px(21));
    FindControl(this, kClearId)->move(3 * w + ew + px(15), h - px(25));
    const int searchTop = h - bands + px(3);
    const int searchWidth = px(kSearchEditWidth);
    searchEdit_->move(px(5), searchTop);
    searchStatus_->setGeometry(searchWidth + px(10), searchTop,
                               std::max(0, width() - searchWidth - px(15)), searchEdit_->height());
}

void CHisMsgDlg::AppendRecord(const HistoryRecord& record) {
    // The header names the sender: the member's own name for sent records, otherwise the peer's
    // trimmed name. Both are escaped for HTML.
    std::string header = HtmlEscapedText(record.IsSendto ? ownName_ : peerName_) + " ";
    // The time text is relative to hooks_.now when that is set, otherwise to the record's own
    // date.
    header += MessageTimeText(record.Date, hooks_.now ? hooks_.now() : record.Date) + "\r\n";
    if (record.IsSendto) {
        view_->AppendSentHeader(header);
    } else {
        view_->AppendReceivedHeader(header);
    }
    // Stored bodies hold what members wrote, whole: the view gets them bounded, and only
    // the chat whitelist reaches it. The conversion ends the record with its one line
    // break; a break of its own after a body that already ends in one (mail of other
    // clients, and every message sent with Enter by earlier versions) would show as an
    // empty line.
    std::string body = record.body;
    BoundForView(body);
    // record.id lets MarkRecord and RecordIdAt refer back to this record later.
    view_->AppendRecord(record.id, ReceivedChatHtml(" " + body));
}

void CHisMsgDlg::ShowPage(const HistoryPage& page) {
    // A new page forgets the selected record and the found mark, because their id and place belong
    // to the old page.
    view_->ClearView();
    selected_ = 0;
    marked_ = -1;
    for (const HistoryRecord& record : page.records) {
        AppendRecord(record);
    }
    pageEdit_->setText(QString::number(page.page));
    pageCountLabel_->setText(QStringLiteral("/%1").arg(page.pageCount));
}

void CHisMsgDlg::OnPageEditLeft() {
    // A page that cannot be shown leaves what was typed.
    history_->GoToPage(LeadingInt(FromQt(pageEdit_->text())));
}

void CHisMsgDlg::AskToClear() {
    const QString question =
        QStringLiteral("请确认你是否要清空与 %1 的所有聊天记录吗?").arg(ToQt(peerName_));
    // Only Yes deletes.
    if (ShowMessageBox(hooks_.runModal, this, QStringLiteral("提示"), question,
                       QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        history_->DeleteAll();
    }
}

void CHisMsgDlg::SelectRecord(int id) {
    // Ids are positive and 0 means nothing is selected, so the first selection unmarks nothing.
    if (selected_ > 0) {
        view_->MarkRecord(selected_, false);
    }
    view_->MarkRecord(id, true);
    selected_ = id;
}

bool CHisMsgDlg::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the page edit, by Tab or by a click, asks for the typed page.
    if (watched == pageEdit_ && event->type() == QEvent::FocusOut) {
        OnPageEditLeft();
    } else if (watched == view_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const int id = view_->RecordIdAt(press->position().toPoint());
        // A left press on a record selects it. A press between records (id 0 or less) keeps the
        // current selection.
        if (press->button() == Qt::LeftButton && id > 0) {
            SelectRecord(id);
        }
    }
    // Events are passed on, so the edit and the viewport still handle them.
    return QDialog::eventFilter(watched, event);
}

void CHisMsgDlg::ShowMenu(QPoint viewPoint) {
    const int id = view_->RecordIdAt(viewPoint);
    QMenu menu(this);
    menu.addAction(QStringLiteral("复制"))->setData(kCmdCopy);
    menu.addAction(QStringLiteral("全选"))->setData(kCmdSelectAll);
    // Delete is offered only over a record. That record is selected first, so DeleteSelectedRecord
    // acts on it.
    if (id > 0) {
        SelectRecord(id);
        menu.addAction(QStringLiteral("删除记录"))->setData(kCmdDeleteRecord);
    }
    // A dismissed menu returns null and runs nothing.
    if (QAction* chosen = hooks_.runMenu(menu, view_->viewport()->mapToGlobal(viewPoint))) {
        RunCommand(chosen->data().toInt());
    }
}

void CHisMsgDlg::RunCommand(int command) {
    if (command == kCmdCopy) {
        view_->copy();
    } else if (command == kCmdSelectAll) {
        view_->selectAll();
    } else if (command == kCmdDeleteRecord) {
        DeleteSelectedRecord();
    }
}

void CHisMsgDlg::DeleteSelectedRecord() {
    history_->DeleteMessage(selected_);
}

bool CHisMsgDlg::ShowMessage(std::int64_t rowid, const std::string& found) {
    // A negative place means the row could not be shown. Otherwise it is the index MarkFoundRecord
    // uses among the view's top-level frames.
    const int place = history_->ShowRow(rowid);
    if (place < 0) {
        return false;
    }
    marked_ = place;
    MarkFoundRecord(ToQt(found));
    return true;
}

void CHisMsgDlg::MarkFoundRecord(const QString& found) {
    // value() gives null for a place past the last frame, and the record is then left unmarked.
    QTextFrame* frame = view_->document()->rootFrame()->childFrames().value(marked_);
    if (frame == nullptr) {
        return;
    }
    QTextFrameFormat format = frame->frameFormat();
    format.setBackground(kFoundBackground);
    format.setProperty(CHtmlCtrlEx::kClassProperty, QStringLiteral("Found"));
    frame->setFrameFormat(format);
    QTextCursor match =
        found.isEmpty() ? QTextCursor() : view_->document()->find(found, frame->firstPosition());
    // Empty text, no match, or a match that ends past this record all fall back to a cursor at the
    // record's start, so the view still scrolls to the record.
    if (match.isNull() || match.selectionEnd() > frame->lastPosition()) {
        match = QTextCursor(view_->document());
        match.setPosition(frame->firstPosition());
    }
    view_->setTextCursor(match);
    view_->ensureCursorVisible();
}

void CHisMsgDlg::Search() {
    const std::string text = FromQt(searchEdit_->text().trimmed());
    if (text.empty()) {
        return;
    }
    // Same text with hits already in: Enter moves to the next hit instead of searching again.
    if (text == searched_ && !hits_.empty()) {
        ShowNextHit();
        return;
    }
    // Cleared before asking, so an Enter pressed while the search runs starts a new search rather
    // than cycling old hits.
    searched_.clear();
    hits_.clear();
    searchStatus_->setText(QStringLiteral("正在查找…"));
    history_->Search(text);
}

void CHisMsgDlg::ShowSearchResult(const HistorySearchQuery& query,
                                  const HistorySearchResult& result) {
    if (FromQt(searchEdit_->text().trimmed()) != query.text) {
        return;  // the member typed on since
    }
    searched_ = query.text;
    hits_ = result.hits;
    nextHit_ = 0;
    // Kept, so each later hit's status still says the index is being built.
    indexing_ = result.indexing;
    if (!result.ok) {
        searchStatus_->setText(QStringLiteral("查找失败"));
    } else if (hits_.empty()) {
        searchStatus_->setText(result.indexing ? QStringLiteral("正在建立索引…")
                                               : QStringLiteral("没有找到"));
    } else {
        ShowNextHit();
    }
}

void CHisMsgDlg::ShowNextHit() {
    // Wraps to the first hit after the last: with 3 hits the status runs 1/3, 2/3, 3/3, 1/3.
    if (nextHit_ >= hits_.size()) {
        nextHit_ = 0;
    }
    const HistorySearchHit& hit = hits_[nextHit_++];
    ShowMessage(hit.record.rowid, searched_);
    // nextHit_ was already advanced, so the count shown is 1-based.
    QString status = QStringLiteral("%1/%2").arg(nextHit_).arg(hits_.size());
    if (indexing_) {
        status += QStringLiteral(" 正在建立索引…");
    }
    searchStatus_->setText(status);
}
