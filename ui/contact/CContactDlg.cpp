#include "ui/contact/CContactDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>

#include "common/TextConv.h"
#include "settings/AppSettings.h"
#include "ui/contact/AvatarImages.h"
#include "ui/contact/CContactTreeCtrl.h"
#include "ui/contact/CLastChatTreeCtrl.h"
#include "ui/contact/CModifyRemarksDlg.h"
#include "ui/contact/ContactIds.h"
#include "ui/contact/ContactPictures.h"
#include "ui/contact/NewsFeedPlugin.h"
#include "ui/controls/CInputEdit.h"
#include "ui/controls/QtText.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "web/SiteLinks.h"
#include "widgets/DialogUnits.h"

using namespace contact_ids;

namespace {

constexpr int kMoodBrushColour[3] = {61, 187, 236};
const QRect kOwnAvatarPaint(4, 4, 48, 48);
const QRect kOwnAvatarClick(2, 2, 48, 48);

ContactPanelContext WithMainWnd(ContactPanelContext context, IMainWnd* mainWnd) {
    context.mainWnd = mainWnd;
    return context;
}

}  // namespace

CContactDlg::CContactDlg(QWidget* parent, IMainWnd* mainWnd, ContactPanelHooks hooks)
    : QWidget(parent),
      hooks_(std::move(hooks)),
      messageBox_(hooks_.messageBox),
      controller_(WithMainWnd(hooks_.context, mainWnd), *this) {
    setObjectName(QString::number(kPanel));
    setAutoFillBackground(true);
    setMouseTracking(true);
    CreateControls();
    if (messageBox_ != nullptr) {
        // The recent chats show how many of each member's messages wait in the box.
        connect(messageBox_, &CMessageBoxDlg::unreadChanged, recentTree_,
                &CLastChatTreeCtrl::SetUnread);
    }
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &CContactDlg::OnRefreshTimer);
    if (hooks_.runTimers) {
        refreshTimer_->start(kRefreshTimerMs);
    }
    qApp->installEventFilter(this);
    alive_ = true;
    resize(DluSize(188, 310));
    LayoutControls(width(), height());
}

CContactDlg::~CContactDlg() {
    alive_ = false;
    qApp->removeEventFilter(this);
    onlineTree_->ClearRows();
    recentTree_->ClearRows();
    cartTree_->ClearRows();
}

// ---- controls and layout -------------------------------------------------------------

void CContactDlg::CreateControls() {
    profileLine_ = new QLabel(this);
    profileLine_->setObjectName(QString::number(kProfileLine));
    profileLine_->setCursor(Qt::PointingHandCursor);
    // The profile line and the mood come from the site: text, never markup.
    profileLine_->setTextFormat(Qt::PlainText);
    moodEdit_ = new QLineEdit(this);
    moodEdit_->setObjectName(QString::number(kMoodEdit));
    moodEdit_->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgb(%1,%2,%3); color: black; }")
            .arg(kMoodBrushColour[0])
            .arg(kMoodBrushColour[1])
            .arg(kMoodBrushColour[2]));
    moodEdit_->hide();
    moodText_ = new QLabel(this);
    moodText_->setObjectName(QString::number(kMoodText));
    moodText_->setTextFormat(Qt::PlainText);
    moodEdit_->setToolTip(QStringLiteral("我的签名"));
    moodText_->setToolTip(QStringLiteral("我的签名"));
    new CInputEdit(moodEdit_, this);
    connect(moodEdit_, &QLineEdit::editingFinished, this, [this] {
        if (!moodEdit_->hasFocus() && moodEdit_->isVisible()) {
            LeaveMoodEdit();
        }
    });

    onlineTree_ = new CContactTreeCtrl(this, hooks_.pictures);
    onlineTree_->setObjectName(QString::number(kOnlineTree));
    recentTree_ = new CLastChatTreeCtrl(this, hooks_.pictures);
    recentTree_->setObjectName(QString::number(kRecentTree));
    cartTree_ = new CContactTreeCtrl(this, hooks_.pictures);
    cartTree_->setObjectName(QString::number(kCartTree));
    for (MemberList list : {MemberList::Online, MemberList::Recent, MemberList::Cart}) {
        CMemberTreeCtrl* tree = Tree(list);
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, list](QTreeWidgetItem* item) { OpenChat(list, item); });
        tree->viewport()->installEventFilter(this);
    }

    const int pagingIds[5] = {kRefresh, kSearchSettings, kFirstPage, kPreviousPage, kNextPage};
    const char* pagingTexts[5] = {"刷新", "设置", "首页", "上页", "下页"};
    for (int i = 0; i < 5; ++i) {
        pagingButtons_[i] = MakeButton(pagingIds[i], pagingTexts[i], nullptr);
    }
    connect(pagingButtons_[0], &QPushButton::clicked, this,
            [this] { controller_.ShowSearchPage(controller_.Page()); });
    connect(pagingButtons_[1], &QPushButton::clicked, this, [this] {
        if (hooks_.editSearchCondition && hooks_.editSearchCondition(this)) {
            controller_.ShowSearchPage(controller_.Page());
        }
    });
    connect(pagingButtons_[2], &QPushButton::clicked, this,
            [this] { controller_.ShowSearchPage(1); });
    connect(pagingButtons_[3], &QPushButton::clicked, this, [this] { controller_.PreviousPage(); });
    connect(pagingButtons_[4], &QPushButton::clicked, this, [this] { controller_.NextPage(); });
    CreateTabs();
    CreateToolRow();
}

QPushButton* CContactDlg::MakeButton(int id, const char* text, const char* tip) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(QString::number(id));
    if (tip != nullptr) {
        button->setToolTip(QString::fromUtf8(tip));
    }
    return button;
}

void CContactDlg::CreateTabs() {
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QString::number(kTabs));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    const char* texts[4] = {"在线", "最近", "购物车", "新鲜事"};
    for (int i = 0; i < 4; ++i) {
        tabs_->addTab(QIcon(ContactPictureFile(kTabPictures[i])), QString::fromUtf8(texts[i]));
    }
    tabs_->setIconSize(QSize(16, 16));
    connect(tabs_, &QTabBar::currentChanged, this, &CContactDlg::ShowPage);
}

void CContactDlg::CreateToolRow() {
    const int ids[6] = {kSettings, kHome, kMail, kCart, kVisitors, kTasks};
    const char* texts[6] = {"设置", "主页", "邮件", "购物", "访客", "任务"};
    const char* tips[6] = {"设置", "我的Veloria", "未读消息", "购物车", "新访客", "任务"};
    for (int i = 0; i < 6; ++i) {
        toolButtons_[i] = MakeButton(ids[i], texts[i], tips[i]);
    }
    toolButtons_[5]->hide();
    settingsMenu_ = new QMenu(QStringLiteral("设置"), this);
    settingsMenu_->setObjectName(QString::number(kSettingsMenu));
    // The main window names the count; without a tray this is the way to waiting mail.
    settingsMenu_
        ->addAction(QStringLiteral("消息盒子"), this, [this] { emit command(kCmdMessageBox); })
        ->setObjectName(QString::number(kCmdMessageBox));
    settingsMenu_
        ->addAction(QStringLiteral("查找聊天记录"), this,
                    [this] { emit command(kCmdSearchHistory); })
        ->setObjectName(QString::number(kCmdSearchHistory));
    settingsMenu_->addAction(QStringLiteral("系统设置(&S)"), this,
                             [this] { emit command(kCmdSystemSettings); });
    settingsMenu_->addSeparator();
    settingsMenu_->addAction(QStringLiteral("退出到登录界面"), this,
                             [this] { emit command(kCmdLogout); });
    settingsMenu_->addAction(QStringLiteral("退出程序"), this, [this] { emit command(kCmdExit); });
    connect(toolButtons_[0], &QPushButton::clicked, this, [this] {
        settingsMenu_->popup(toolButtons_[0]->mapToGlobal(toolButtons_[0]->rect().bottomLeft()));
    });
    const std::pair<QPushButton*, std::string (*)()> pages[] = {
        {toolButtons_[1], HomePageUrl},
        {toolButtons_[2], HomePageUrl},
        {toolButtons_[3], CollectionPageUrl},
        {toolButtons_[4], VisitorsPageUrl},
        {toolButtons_[5], TasksPageUrl}};
    for (const auto& [button, url] : pages) {
        connect(button, &QPushButton::clicked, this,
                [this, url = url] { controller_.OpenPage(url()); });
    }

    const int counterIds[4] = {kMailCount, kCartCount, kVisitorCount, kTaskCount};
    for (int i = 0; i < 4; ++i) {
        counters_[i] = new QLabel(QStringLiteral("0"), this);
        counters_[i]->setTextFormat(Qt::PlainText);
        counters_[i]->setObjectName(QString::number(counterIds[i]));
    }
    counters_[3]->hide();
}

void CContactDlg::LayoutControls(int cx, int cy) {
    if (!alive_) {
        return;
    }
    profileLine_->setGeometry(58, 6, cx - 63, 18);
    const QRect mood(58, 28, cx - 5 - 58, 22);
    moodEdit_->setGeometry(mood);
    moodText_->setGeometry(mood);

    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; height: 24px; padding: 0px; }")
                             .arg((cx - 4) / 4 - 2));
    tabs_->setGeometry(0, 56, cx, 28);
    recentTree_->setGeometry(3, 84, cx - 7, cy - 118);
    cartTree_->setGeometry(3, 84, cx - 7, cy - 118);
    if (newsFeedWidget_ != nullptr) {
        newsFeedWidget_->setGeometry(3, 84, cx - 7, cy - 118);
    }
    onlineTree_->setGeometry(3, 84, cx - 7, cy - 148);

    const int pagingY = cy - 59;
    pagingButtons_[4]->setGeometry(cx - 49, pagingY, 40, 22);
    pagingButtons_[3]->setGeometry(cx - 94, pagingY, 40, 22);
    pagingButtons_[2]->setGeometry(cx - 139, pagingY, 40, 22);
    pagingButtons_[0]->setGeometry(8, pagingY, 40, 22);
    pagingButtons_[1]->setGeometry(58, pagingY, 40, 22);
    ShowPage(tabs_->currentIndex());

    // The tool buttons' size is that of "主页" (the skin's button pictures).
    const int w = 32;
    const int h = 22;
    const int toolY = cy - 24;
    toolButtons_[0]->setGeometry(2, toolY, 2 * w, h);
    toolButtons_[1]->setGeometry(88, toolY, w, h);
    toolButtons_[2]->setGeometry(w + 104, toolY, w, h);
    toolButtons_[3]->setGeometry(2 * w + 120, toolY, w, h);
    toolButtons_[4]->setGeometry(3 * w + 136, toolY, w, h);
    toolButtons_[5]->setGeometry(4 * w + 152, toolY, w, h);
    const int counterY = cy - 18;
    counters_[0]->setGeometry(2 * w + 104, counterY, 16, 14);
    counters_[1]->setGeometry(3 * w + 120, counterY, 16, 14);
    counters_[2]->setGeometry(4 * w + 136, counterY, 16, 14);
    counters_[3]->setGeometry(5 * w + 152, counterY, 16, 14);
}

void CContactDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(width(), height());
}

void CContactDlg::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (isMinimized()) {
        return;
    }
    QPainter painter(this);
    if (!ownAvatar_.isNull()) {
        painter.drawImage(kOwnAvatarPaint.topLeft(), ownAvatar_);
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kOwnAvatarPaint);
}

void CContactDlg::ShowPage(int index) {
    const bool online = index == 0;
    for (QPushButton* button : {pagingButtons_[0], pagingButtons_[1], pagingButtons_[4]}) {
        button->setVisible(online);
    }
    pagingButtons_[2]->setVisible(online && searchPage_ > 1);
    pagingButtons_[3]->setVisible(online && searchPage_ > 1);
    onlineTree_->setVisible(online);
    recentTree_->setVisible(index == 1);
    cartTree_->setVisible(index == 2);
    if (index == 3) {
        ShowNewsFeed();
    } else if (newsFeedWidget_ != nullptr) {
        newsFeedWidget_->hide();
    }
    QWidget* focus = index == 0   ? static_cast<QWidget*>(onlineTree_)
                     : index == 1 ? static_cast<QWidget*>(recentTree_)
                     : index == 2 ? static_cast<QWidget*>(cartTree_)
                                  : newsFeedWidget_;
    if (focus != nullptr && isVisible()) {
        focus->setFocus();
    }
}

void CContactDlg::ReshowSelectedPage() {
    ShowPage(tabs_->currentIndex());
}

// The web view costs a browser process and maps the web engine, so its plugin is loaded
// the first time its tab is shown, and only loads the page once the member is logged in.
void CContactDlg::ShowNewsFeed() {
    if (newsFeedWidget_ == nullptr) {
        newsFeed_ = LoadNewsFeedView(hooks_.pluginFolder, this, hooks_.context.openUrl);
        newsFeedWidget_ = newsFeed_ != nullptr
                              ? newsFeed_->Widget()
                              : new QLabel(QStringLiteral("无法加载动态页面"), this);
        newsFeedWidget_->setObjectName(QString::number(kNewsFeed));
        newsFeedWidget_->setGeometry(3, 84, width() - 7, height() - 118);
    }
    if (newsFeedWanted_ && controller_.LoggedIn() && newsFeed_ != nullptr) {
        newsFeedWanted_ = false;
        newsFeed_->Navigate(NewsFeedUrl());
    }
    newsFeedWidget_->show();
}

// ---- login and logout ----------------------------------------------------------------

void CContactDlg::ResetToLoggedOut() {
    tabs_->setCurrentIndex(0);
    ShowPage(0);
    controller_.ResetToLoggedOut();
}

void CContactDlg::OnLoginReady() {
    if (messageBox_ != nullptr) {
        messageBox_->OnLoggedIn(hooks_.context.settings->memberId);
    }
    moodText_->show();
    controller_.OnLoginReady();
    newsFeedWanted_ = true;
    if (newsFeedWidget_ != nullptr && newsFeedWidget_->isVisible()) {
        ShowNewsFeed();
    }
}

void CContactDlg::OnLoginLost() {
    if (messageBox_ != nullptr) {
        messageBox_->OnLoggedOut();
    }
    controller_.OnLoginLost();
    if (newsFeed_ != nullptr) {
        newsFeed_->Clear();
    }
    newsFeedWanted_ = false;
}

// ---- IContactPanelView -----------------------------------------------------------------

void CContactDlg::RunOnGuiThread(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CContactDlg::RunLater(std::uint32_t ms, std::function<void()> work) {
    QTimer::singleShot(static_cast<int>(ms), this, std::move(work));
}

CMemberTreeCtrl* CContactDlg::Tree(MemberList list) const {
    switch (list) {
        case MemberList::Recent:
            return recentTree_;
        case MemberList::Cart:
            return cartTree_;
        case MemberList::Online:
            break;
    }
    return onlineTree_;
}

std::array<CMemberTreeCtrl*, 3> CContactDlg::Trees() const {
    return {onlineTree_, recentTree_, cartTree_};
}

void CContactDlg::AddMemberRow(MemberList list, const std::string& jid,
                               const std::string& groupLabel) {
    CContactTreeCtrl* tree = list == MemberList::Cart ? cartTree_ : onlineTree_;
    tree->AddRow(jid, jid, groupLabel);
}

void CContactDlg::AddRecentRow(const std::string& jid, bool first) {
    recentTree_->AddRow(jid, jid, first);
}

void CContactDlg::AddRecentRow(const SiteUser& user) {
    recentTree_->AddRow(user);
}

void CContactDlg::TouchRecentRow(const std::string& jid, std::int64_t time) {
    recentTree_->TouchRow(jid, time);
    recentTree_->SortByActivity();
}

void CContactDlg::RemoveRecentRow(const std::string& jid) {
    recentTree_->RemoveRow(jid);
}

void CContactDlg::ClearRows(MemberList list) {
    Tree(list)->ClearRows();
}

void CContactDlg::DescribeMember(const SiteUser& user) {
    for (CMemberTreeCtrl* tree : Trees()) {
        tree->ApplyUserInfo(user);
    }
}

void CContactDlg::ShowOnline(const std::string& jid) {
    for (CMemberTreeCtrl* tree : Trees()) {
        tree->SetOnline(jid, true);
    }
}

void CContactDlg::ShowAllOffline() {
    for (CMemberTreeCtrl* tree : Trees()) {
        tree->SetAllOffline();
    }
}

void CContactDlg::ShowRemark(const std::string& jid, const std::string& remark) {
    for (CMemberTreeCtrl* tree : Trees()) {
        tree->ApplyRemark(jid, remark);
    }
}

void CContactDlg::RepaintMember(const std::string& jid) {
    for (CMemberTreeCtrl* tree : Trees()) {
        tree->RepaintRows(jid);
    }
}

void CContactDlg::ShowSearchPage(int page) {
    searchPage_ = page;
    pagingButtons_[2]->setVisible(page > 1 && tabs_->currentIndex() == 0);
    pagingButtons_[3]->setVisible(page > 1 && tabs_->currentIndex() == 0);
    if (tabs_->currentIndex() == 0 && isVisible()) {
        onlineTree_->setFocus();
    }
}

void CContactDlg::EnablePaging(bool enable) {
    for (QPushButton* button : pagingButtons_) {
        button->setEnabled(enable);
    }
}

void CContactDlg::ShowCartCount(std::size_t count) {
    counters_[1]->setText(QString::number(count));
}

void CContactDlg::ShowCounters(const std::string& mail, const std::string& visitors,
                               const std::string& tasks) {
    counters_[0]->setText(QString::fromStdString(mail));
    counters_[2]->setText(QString::fromStdString(visitors));
    counters_[3]->setText(QString::fromStdString(tasks));
    update();
}

std::string CContactDlg::MoodEditorText() const {
    return FromQt(moodEdit_->text());
}

bool CContactDlg::MoodEditorFocused() const {
    return moodEdit_->hasFocus();
}

void CContactDlg::ShowMoodText(const std::string& text) {
    moodEdit_->setText(ToQt(text));
    moodText_->setText(ToQt(text));
}

void CContactDlg::ShowProfileLine(const std::string& line) {
    profileLine_->setText(ToQt(line));
}

void CContactDlg::ShowOwnAvatarFile(const std::string& file) {
    const QImage cached = LoadAvatarPicture(file);
    LoadOwnAvatar(cached.isNull() ? DefaultAvatarPicture() : cached);
}

void CContactDlg::ShowOwnAvatar(int colourIndex) {
    const QImage picture = hooks_.pictures != nullptr
                               ? ToImage(hooks_.pictures->ColourPicture(colourIndex))
                               : QImage();
    if (!picture.isNull()) {
        LoadOwnAvatar(picture);
    }
}

void CContactDlg::LoadOwnAvatar(const QImage& picture) {
    ownAvatar_ =
        picture.scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update(kOwnAvatarPaint.adjusted(-2, -2, 2, 2));
}

std::optional<std::string> CContactDlg::AskRemark(const std::string& currentText) {
    CModifyRemarksDlg dialog(this, currentText);
    if (hooks_.runModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.NewRemark();
}

bool CContactDlg::ConfirmRemoveRecent(const std::string& name) {
    const QString question = QStringLiteral("确认要从最近联系中删除 %1 吗?").arg(ToQt(name));
    return ShowMessageBox(hooks_.runModal, this, QStringLiteral("提示"), question,
                          QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---- mood editor -----------------------------------------------------------------------

bool CContactDlg::OnEditEnter(CInputEdit*) {
    controller_.OnMoodFinished();
    LeaveMoodEdit();
    return true;
}

void CContactDlg::StartMoodEdit() {
    if (moodEdit_->isHidden()) {
        moodText_->hide();
        moodEdit_->setText(moodText_->text());
        moodEdit_->show();
        moodEdit_->selectAll();
    }
    if (moodEdit_->text() == QString::fromUtf8(ContactPanelController::kMoodPlaceholder)) {
        moodEdit_->clear();
    }
    moodEdit_->setFocus();
}

void CContactDlg::LeaveMoodEdit() {
    if (moodEdit_->text().trimmed().isEmpty()) {
        ShowMoodText(Utf8ToAnsi(ContactPanelController::kMoodPlaceholder));
    }
    const QString text = moodEdit_->text();
    moodEdit_->hide();
    moodText_->setText(text);
    moodText_->show();
    // Tooltips take any text that looks like markup for markup.
    const QString tip = Qt::convertFromPlainText(text);
    moodEdit_->setToolTip(tip);
    moodText_->setToolTip(tip);
    if (moodEdit_->hasFocus()) {
        onlineTree_->setFocus();
    }
}

// ---- mouse: double-click, context menus, own avatar, mood editor -----------------------

bool CContactDlg::IsDescendant(QObject* object) const {
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (o == this) {
            return true;
        }
    }
    return false;
}

bool CContactDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !IsDescendant(watched)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
    if (mouse->button() == Qt::RightButton) {
        for (MemberList list : {MemberList::Online, MemberList::Recent, MemberList::Cart}) {
            CMemberTreeCtrl* tree = Tree(list);
            if (watched == tree->viewport() && tree->isVisible() &&
                ShowContextMenu(list, mouse->position().toPoint())) {
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (mouse->button() != Qt::LeftButton) {
        return QWidget::eventFilter(watched, event);
    }
    if (kOwnAvatarClick.contains(local) || profileLine_->geometry().contains(local)) {
        controller_.OpenOwnProfile();
    }
    if (moodEdit_->geometry().contains(local)) {
        StartMoodEdit();
    } else {
        if (moodEdit_->hasFocus()) {
            controller_.OnMoodFinished();
        }
        if (moodEdit_->isVisible()) {
            LeaveMoodEdit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CContactDlg::mouseMoveEvent(QMouseEvent* event) {
    if (kOwnAvatarPaint.contains(event->position().toPoint())) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

bool CContactDlg::ShowContextMenu(MemberList list, const QPoint& pos) {
    CMemberTreeCtrl* tree = Tree(list);
    QTreeWidgetItem* item = tree->HitTest(pos);
    if (item == nullptr) {
        return false;
    }
    tree->setCurrentItem(item);
    tree->viewport()->update();
    menuSource_ = list;
    delete contextMenu_;
    contextMenu_ = new QMenu(QStringLiteral("联系人操作"), this);
    contextMenu_->setObjectName(
        QString::number(list == MemberList::Recent ? kRecentMenu : kContactMenu));
    auto add = [this](int id, const char* text) {
        QAction* action = contextMenu_->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    };
    add(kCmdProfile, "资料");
    add(kCmdReport, "举报");
    contextMenu_->addSeparator();
    add(kCmdRemark, "修改备注姓名");
    if (list == MemberList::Recent) {
        add(kCmdRemoveRecent, "从最近联系列表移除");
    }
    contextMenu_->popup(tree->viewport()->mapToGlobal(pos));
    return true;
}

void CContactDlg::OnMenuCommand(int id) {
    CMemberTreeCtrl* tree = Tree(menuSource_);
    const std::string jid = tree->SelectedJid();
    if (jid.empty()) {
        return;
    }
    switch (id) {
        case kCmdProfile:
            controller_.OpenProfilePage(jid);
            break;
        case kCmdReport:
            controller_.OpenReportPage(jid);
            break;
        case kCmdRemark:
            controller_.ChangeRemark(jid, tree->VisibleText(jid));
            break;
        case kCmdRemoveRecent:
            if (menuSource_ == MemberList::Recent) {
                controller_.RemoveRecent(jid);
            }
            break;
        default:
            break;
    }
}

void CContactDlg::OpenChat(MemberList list, QTreeWidgetItem* item) {
    const auto row = Tree(list)->FindRow(item);
    if (row) {
        controller_.OpenChat(list, row->jid);
    }
}

// ---- message box ---------------------------------------------------------------------

bool CContactDlg::MessageBoxVisible() const {
    return messageBox_ != nullptr && messageBox_->isVisible();
}

void CContactDlg::OpenMessageBox() {
    if (messageBox_ != nullptr) {
        messageBox_->ShowFromTray();
    }
}
