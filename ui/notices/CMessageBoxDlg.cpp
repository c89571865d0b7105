#include "ui/notices/CMessageBoxDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "common/Jid.h"
#include "ui/controls/QtText.h"
#include "ui/notices/CMsgBoxListBox.h"
#include "widgets/DialogUnits.h"

namespace {

constexpr int kWidth = 510;
constexpr int kHeight = 429;
constexpr int kListTop = 30;

// The leading decimal digits of the sender's address; 0 when there are none.
std::int64_t SenderId(const std::string& from) {
    std::int64_t id = 0;
    for (const char c : from) {
        if (c < '0' || c > '9' || id > (INT64_MAX - 9) / 10) {
            break;
        }
        id = id * 10 + (c - '0');
    }
    return id;
}

}  // namespace

CMessageBoxDlg::CMessageBoxDlg(MessageBoxHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      hooks_(std::move(hooks)) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("消息盒子"));
    list_ = new CMsgBoxListBox(this);
    list_->setObjectName(QString::number(kListId));
    takeAll_ = new QPushButton(QStringLiteral("全部提取"), this);
    takeAll_->setObjectName(QString::number(kTakeAllId));
    // The window and its header band grow with the member's larger text.
    const auto px = TextScaled;
    takeAll_->setGeometry(px(4), px(4), px(75), px(22));
    count_ = new QLabel(this);
    count_->setObjectName(QString::number(kCountId));
    count_->setGeometry(px(88), px(4), px(200), px(22));
    UpdateCount();

    takeAllTimer_.setSingleShot(true);
    connect(&takeAllTimer_, &QTimer::timeout, this, &CMessageBoxDlg::TakeNextLine);
    connect(takeAll_, &QPushButton::clicked, this, &CMessageBoxDlg::TakeAll);
    // A double click or Enter on a line.
    connect(list_, &QListWidget::itemActivated, this, &CMessageBoxDlg::OnLineActivated);

    setMinimumSize(px(kWidth), px(kHeight));
    resize(px(kWidth), px(kHeight));
    const QRect area = parent != nullptr ? parent->frameGeometry()
                                         : QGuiApplication::primaryScreen()->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void CMessageBoxDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    list_->setGeometry(0, TextScaled(kListTop), width(), height() - TextScaled(kListTop));
}

void CMessageBoxDlg::AddLineFor(const QueuedMessage& message) {
    const std::int64_t sender = SenderId(message.from);
    if (list_->FindSender(sender) >= 0) {
        return;
    }
    std::string name = hooks_.nameOf ? hooks_.nameOf(message.from) : std::string();
    if (name.empty()) {
        name = UserPart(message.from);
    }
    list_->AddLine(ToQt(name + " \r" + message.body), sender);
}

int CMessageBoxDlg::AddMessage(const QueuedMessage& message) {
    AddLineFor(message);
    stored_.push_back(message);
    UpdateCount();
    AnnounceCount(message.from);
    return 1;
}

int CMessageBoxDlg::CountFrom(const std::string& jid) const {
    return static_cast<int>(std::count_if(
        stored_.begin(), stored_.end(), [&jid](const QueuedMessage& m) { return m.from == jid; }));
}

void CMessageBoxDlg::AnnounceCount(const std::string& jid) {
    emit unreadChanged(jid, CountFrom(jid));
}

bool CMessageBoxDlg::TakeSenderMessages(int index) {
    const std::int64_t sender = list_->SenderAt(index);
    if (sender < 0) {
        return false;
    }
    const std::string jid = MakeJid(std::to_string(sender));
    bool allTaken = true;
    for (auto it = stored_.begin(); it != stored_.end();) {
        if (it->from == jid && allTaken && hooks_.deliver && hooks_.deliver(*it)) {
            it = stored_.erase(it);
            continue;
        }
        allTaken = allTaken && it->from != jid;
        ++it;
    }
    if (allTaken) {
        delete list_->takeItem(index);
    }
    UpdateCount();
    AnnounceCount(jid);
    return allTaken;
}

void CMessageBoxDlg::OnLineActivated() {
    const int row = list_->currentRow();
    if (row < 0) {
        return;
    }
    TakeSenderMessages(row);
    if (list_->count() == 0) {
        hide();
    }
}

void CMessageBoxDlg::TakeAll() {
    if (list_->count() > 0 && !takeAllTimer_.isActive()) {
        takeAllTimer_.start(hooks_.takeAllIntervalMs);
    } else if (list_->count() == 0) {
        hide();
    }
}

void CMessageBoxDlg::TakeNextLine() {
    // A line the processor refuses ends the run: its messages stay for a later try.
    if (list_->count() > 0 && TakeSenderMessages(0) && list_->count() > 0) {
        takeAllTimer_.start(hooks_.takeAllIntervalMs);
        return;
    }
    if (list_->count() == 0) {
        hide();
    }
}

void CMessageBoxDlg::UpdateCount() {
    count_->setText(QStringLiteral("消息数:%1").arg(stored_.size()));
}

void CMessageBoxDlg::RebuildLines() {
    list_->clear();
    for (const QueuedMessage& message : stored_) {
        AddLineFor(message);
    }
    UpdateCount();
}

void CMessageBoxDlg::OnLoggedOut() {
    takeAllTimer_.stop();
    hide();
}

void CMessageBoxDlg::OnLoggedIn(const std::string& memberId) {
    if (memberId != owner_) {
        std::vector<QueuedMessage> dropped;
        dropped.swap(stored_);
        owner_ = memberId;
        for (const QueuedMessage& message : dropped) {
            AnnounceCount(message.from);
        }
    }
    RebuildLines();
}

void CMessageBoxDlg::ShowFromTray() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}
