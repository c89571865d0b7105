/*
 * Builds the contact panel's widgets, lays them out and turns the member's clicks, keys, tab
 * changes and menu choices into calls on the attached ContactPanelController. The
 * IContactPanelView calls go the other way, each handed to a tree, the tool row, the mood editor
 * or the paging buttons. The lambdas and forwards use controller_ without a null check, so Attach
 * must come before any signal, timer or view call runs. The constructor creates every control
 * before it sets alive_ and lays them out. An application-wide event filter sees mouse presses on
 * any child of the panel, for context menus, the own avatar and the mood editor.
 */
#include "ui/contact/CContactDlg.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>

#include "controllers/ContactPanelController.h"
#include "settings/AppSettings.h"
#include "ui/contact/AvatarImages.h"
#include "ui/contact/CContactTreeCtrl.h"
#include "ui/contact/CLastChatTreeCtrl.h"
#include "ui/contact/CModifyRemarksDlg.h"
#include "ui/contact/ContactIds.h"
#include "ui/contact/ContactPictures.h"
#include "ui/contact/MoodEditor.h"
#include "ui/contact/NewsFeedPlugin.h"
#include "ui/contact/PanelButton.h"
#include "ui/contact/PanelToolRow.h"
#include "ui/controls/QtText.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "widgets/DialogUnits.h"

using namespace contact_ids;

namespace {

// The own picture and its white frame are painted at this rectangle, which also sets the hand
// cursor; the press that opens the own profile is tested against kOwnAvatarClick, 2 pixels up and
// left of it.
const QRect kOwnAvatarPaint(4, 4, 48, 48);
const QRect kOwnAvatarClick(2, 2, 48, 48);

}  // namespace

CContactDlg::CContactDlg(QWidget* parent, ContactPanelHooks hooks)
    : QWidget(parent), hooks_(std::move(hooks)), messageBox_(hooks_.messageBox) {
    setObjectName(QString::number(kPanel));
    setAutoFillBackground(true);
    setMouseTracking(true);
    CreateControls();
    if (messageBox_ != nullptr) {
        // The recent chats show how many of each member's messages wait in the box.
        connect(messageBox_, &CMessageBoxDlg::unreadChanged, recentTree_,
                &CLastChatTreeCtrl::SetUnread);
    }
    // Parented to the panel, so it is deleted with it; it only starts when the hooks allow timers.
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &CContactDlg::OnRefreshTimer);
    if (hooks_.runTimers) {
        refreshTimer_->start(kRefreshTimerMs);
    }
    // Presses on any widget reach eventFilter, which keeps only those whose target lies inside
    // this panel; the destructor removes the filter again.
    qApp->installEventFilter(this);
    // Set only now because LayoutControls returns at once while alive_ is false, so no layout runs
    // before every control exists.
    alive_ = true;
    resize(DluSize(188, 310));
    LayoutControls(width(), height());
}

// alive_ drops first so that a resize during teardown lays nothing out, and the filter goes before
// the children do.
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
    // The profile line comes from the site: text, never markup.
    profileLine_->setTextFormat(Qt::PlainText);
    // The first callback tells the own-profile controller that mood editing finished; the second
    // hands the focus back to the online tree.
    mood_ = new MoodEditor(this, {[this] { controller_->Own().OnMoodFinished(); },
                                  [this] { onlineTree_->setFocus(); }});

    onlineTree_ = new CContactTreeCtrl(this, hooks_.pictures);
    onlineTree_->setObjectName(QString::number(kOnlineTree));
    recentTree_ = new CLastChatTreeCtrl(this, hooks_.pictures);
    recentTree_->setObjectName(QString::number(kRecentTree));
    cartTree_ = new CContactTreeCtrl(this, hooks_.pictures);
    cartTree_->setObjectName(QString::number(kCartTree));
    // Screen readers name each list by what it lists.
    onlineTree_->setAccessibleName(QStringLiteral("在线会员"));
    recentTree_->setAccessibleName(QStringLiteral("最近联系人"));
    cartTree_->setAccessibleName(QStringLiteral("购物车"));
    // The list is captured in each lambda, so a row's activation opens the chat for the tree it
    // came from.
    for (MemberList list : {MemberList::Online, MemberList::Recent, MemberList::Cart}) {
        CMemberTreeCtrl* tree = Tree(list);
        // A double click or Enter on a member.
        connect(tree, &QTreeWidget::itemActivated, this,
                [this, list](QTreeWidgetItem* item) { OpenChat(list, item); });
        // The filter sits on the viewport because its presses carry positions in the viewport's
        // coordinates, which HitTest and the menu position expect.
        tree->viewport()->installEventFilter(this);
    }

    // The button order matters: ShowPage, ShowSearchPage and LayoutControls index them as refresh
    // 0, settings 1, first 2, previous 3, next 4.
    const int pagingIds[5] = {kRefresh, kSearchSettings, kFirstPage, kPreviousPage, kNextPage};
    const char* pagingTexts[5] = {"刷新", "设置", "首页", "上页", "下页"};
    for (int i = 0; i < 5; ++i) {
        pagingButtons_[i] = MakePanelButton(this, pagingIds[i], pagingTexts[i]);
    }
    connect(pagingButtons_[0], &QPushButton::clicked, this,
            [this] { controller_->Online().ShowSearchPage(Page()); });
    // The page is only reloaded when the hook exists and reports a changed condition; a cancelled
    // dialog leaves the list as it is.
    connect(pagingButtons_[1], &QPushButton::clicked, this, [this] {
        if (hooks_.editSearchCondition && hooks_.editSearchCondition(this)) {
            controller_->Online().ShowSearchPage(Page());
        }
    });
    connect(pagingButtons_[2], &QPushButton::clicked, this,
            [this] { controller_->Online().ShowSearchPage(1); });
    connect(pagingButtons_[3], &QPushButton::clicked, this,
            [this] { controller_->Online().PreviousPage(); });
    connect(pagingButtons_[4], &QPushButton::clicked, this,
            [this] { controller_->Online().NextPage(); });
    CreateTabs();
    // Tool commands leave the panel as the command signal; site pages go through the controller.
    toolRow_ =
        new PanelToolRow(this, {[this](int id) { emit command(id); },
                                [this](PanelSitePage page) { controller_->OpenSitePage(page); }});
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
    // Every tab change runs ShowPage, which sets the visible list, the paging buttons and the
    // focus.
    connect(tabs_, &QTabBar::currentChanged, this, &CContactDlg::ShowPage);
    // The keyboard switches the tabs from anywhere in the panel, as in a desktop's tabs.
    const std::pair<QKeySequence, int> steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& [keys, step] : steps) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            // Adding count keeps the left side non-negative, since % on a negative number stays
            // negative in C++: with 4 tabs, index 0 and step -1 gives (0 - 1 + 4) % 4 = 3, and
            // index 3 with step 1 gives 0.
            tabs_->setCurrentIndex((tabs_->currentIndex() + step + tabs_->count()) %
                                   tabs_->count());
        });
    }
}

void CContactDlg::LayoutControls(int cx, int cy) {
    // Resizes before the constructor finishes, or during destruction, do nothing.
    if (!alive_) {
        return;
    }
    // The heights and the buttons grow with the member's larger text.
    const auto px = TextScaled;
    profileLine_->setGeometry(58, 6, cx - 63, px(18));
    mood_->SetGeometry(QRect(58, px(28), cx - 5 - 58, px(22)));

    // Four tabs share the width: with cx 300 each is (296 / 4) - 2 = 72 pixels wide.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; height: %2px; padding: 0px; }")
                             .arg((cx - 4) / 4 - 2)
                             .arg(px(24)));
    tabs_->setGeometry(0, px(56), cx, px(28));
    // Below the tabs, all four pages share one rectangle that leaves px(118) at the bottom for the
    // paging buttons and the tool row; the online tree is px(30) shorter so that the paging row
    // fits beneath it.
    const QRect lists(3, px(84), cx - 7, cy - px(118));
    recentTree_->setGeometry(lists);
    cartTree_->setGeometry(lists);
    if (newsFeedWidget_ != nullptr) {
        newsFeedWidget_->setGeometry(lists);
    }
    onlineTree_->setGeometry(lists.adjusted(0, 0, 0, -px(30)));

    const int pagingY = cy - px(59);
    const QSize paging(px(40), px(22));
    // Refresh and settings sit at the left, the other three flush right, 5 apart: at scale 1 and
    // cx 300 they start at 161, 206 and 251, and the last ends at 291.
    const int pagingX[5] = {px(8), px(58), cx - px(139), cx - px(94), cx - px(49)};
    for (int i = 0; i < 5; ++i) {
        pagingButtons_[i]->setGeometry(QRect(QPoint(pagingX[i], pagingY), paging));
    }
    // Reapplies which page and buttons show, since ShowPage also creates the news feed on tab 3.
    ShowPage(tabs_->currentIndex());
    toolRow_->Layout(cy);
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
    // The 2-pixel white frame is drawn even while no own picture is loaded.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kOwnAvatarPaint);
}

void CContactDlg::ShowPage(int index) {
    const bool online = index == 0;
    // Refresh, settings and next belong to the online tab only; first and previous also need a
    // search page past 1.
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
    // Focus goes only to a visible panel; the news feed entry can be null for an index outside 0
    // to 3.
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
    // Either the plugin's web view or a note label fills the page; its geometry is set here so
    // that it sits in the list area before the next layout.
    if (newsFeedWidget_ == nullptr) {
        newsFeed_ = LoadNewsFeedView(hooks_.pluginFolder, this, [this](const std::string& url) {
            controller_->OpenPage(url);
        });
        newsFeedWidget_ = newsFeed_ != nullptr
                              ? newsFeed_->Widget()
                              : new QLabel(QStringLiteral("无法加载动态页面"), this);
        newsFeedWidget_->setObjectName(QString::number(kNewsFeed));
        newsFeedWidget_->setGeometry(3, 84, width() - 7, height() - 118);
    }
    // newsFeedWanted_ is cleared once the page is requested, so each login loads the feed once and
    // later tab visits keep what is shown.
    if (newsFeedWanted_ && LoggedIn() && newsFeed_ != nullptr) {
        newsFeedWanted_ = false;
        newsFeed_->Navigate(controller_->NewsFeedAddress());
    }
    newsFeedWidget_->show();
}

// ---- login and logout ----------------------------------------------------------------

void CContactDlg::ResetToLoggedOut() {
    // ShowPage is called directly because setCurrentIndex emits currentChanged only when the index
    // changes, and tab 0 may already be current.
    tabs_->setCurrentIndex(0);
    ShowPage(0);
    controller_->ResetToLoggedOut();
}

void CContactDlg::OnLoginReady() {
    if (messageBox_ != nullptr) {
        // With a message box, hooks_.settings must be set, since it is read here without a check.
        messageBox_->OnLoggedIn(hooks_.settings->memberId);
    }
    mood_->ShowDisplay();
    controller_->OnLoginReady();
    newsFeedWanted_ = true;
    // The feed is loaded now only if its page is on screen; otherwise newsFeedWanted_ makes the
    // next ShowNewsFeed load it.
    if (newsFeedWidget_ != nullptr && newsFeedWidget_->isVisible()) {
        ShowNewsFeed();
    }
}

void CContactDlg::OnLoginLost() {
    if (messageBox_ != nullptr) {
        messageBox_->OnLoggedOut();
    }
    controller_->OnLoginLost();
    // The feed is emptied and the load request dropped, so only the next login loads it again.
    if (newsFeed_ != nullptr) {
        newsFeed_->Clear();
    }
    newsFeedWanted_ = false;
}

void CContactDlg::OnOwnProfile(const std::string& nickname) {
    controller_->Own().OnOwnProfile(nickname);
}

void CContactDlg::OnRefreshTimer() {
    controller_->OnRefreshTimer();
}

int CContactDlg::Page() const {
    return controller_->Online().Page();
}

bool CContactDlg::LoggedIn() const {
    return controller_->LoggedIn();
}

// ---- IContactPanelView -----------------------------------------------------------------

void CContactDlg::RunLater(std::uint32_t ms, std::function<void()> work) {
    // With the panel as context, Qt drops the work if the panel is destroyed before the delay
    // ends.
    QTimer::singleShot(static_cast<int>(ms), this, std::move(work));
}

// Online is also the result for any value the switch does not name.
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
    // Any list other than the cart goes to the online tree; the jid serves as both the row key and
    // its text.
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
    // The recent list is sorted again after every touch, since the touched row's time changed.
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
    // Stored so that ShowPage applies the same first/previous rule when the tab changes later.
    searchPage_ = page;
    pagingButtons_[2]->setVisible(page > 1 && tabs_->currentIndex() == 0);
    pagingButtons_[3]->setVisible(page > 1 && tabs_->currentIndex() == 0);
    if (tabs_->currentIndex() == 0 && isVisible()) {
        onlineTree_->setFocus();
    }
}

void CContactDlg::EnablePaging(bool enable) {
    // All five buttons, refresh and settings included, follow the flag.
    for (QPushButton* button : pagingButtons_) {
        button->setEnabled(enable);
    }
}

void CContactDlg::ShowCartCount(std::size_t count) {
    toolRow_->ShowCartCount(count);
}

void CContactDlg::ShowCounters(const std::string& mail, const std::string& visitors,
                               const std::string& tasks) {
    toolRow_->ShowCounters(mail, visitors, tasks);
    update();
}

std::string CContactDlg::MoodEditorText() const {
    return mood_->Text();
}

bool CContactDlg::MoodEditorFocused() const {
    return mood_->Focused();
}

void CContactDlg::ShowMoodText(const std::string& text) {
    mood_->Show(text);
}

void CContactDlg::ShowProfileLine(const std::string& line) {
    profileLine_->setText(ToQt(line));
}

void CContactDlg::ShowOwnAvatarFile(const std::string& file) {
    // An unreadable file or one that is not a picture shows the default picture 208 instead.
    const QImage cached = LoadAvatarPicture(file);
    LoadOwnAvatar(cached.isNull() ? DefaultAvatarPicture() : cached);
}

void CContactDlg::ShowOwnAvatar(int colourIndex) {
    // Without the avatar lists, or for an index with no picture, the own picture shown stays as it
    // was.
    const QImage picture = hooks_.pictures != nullptr
                               ? ToImage(hooks_.pictures->ColourPicture(colourIndex))
                               : QImage();
    if (!picture.isNull()) {
        LoadOwnAvatar(picture);
    }
}

void CContactDlg::LoadOwnAvatar(const QImage& picture) {
    // Stretched to 48 × 48 whatever its shape; the repaint area grows by 2 on each side so that
    // the 2-pixel frame is drawn again too.
    ownAvatar_ =
        picture.scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update(kOwnAvatarPaint.adjusted(-2, -2, 2, 2));
}

std::optional<std::string> CContactDlg::AskRemark(const std::string& currentText) {
    CModifyRemarksDlg dialog(this, currentText);
    // Through the runModal seam, so tests can answer the dialog; any result but Accepted means no
    // change.
    if (hooks_.runModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.NewRemark();
}

bool CContactDlg::ConfirmRemoveRecent(const std::string& name) {
    const QString question = QStringLiteral("确认要从最近联系中删除 %1 吗?").arg(ToQt(name));
    // Only Yes confirms; No or closing the box keeps the row.
    return ShowMessageBox(hooks_.runModal, this, QStringLiteral("提示"), question,
                          QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---- mouse: double-click, context menus, own avatar, mood editor -----------------------

bool CContactDlg::IsDescendant(QObject* object) const {
    // The panel counts as its own descendant, so presses on the panel itself pass too.
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (o == this) {
            return true;
        }
    }
    return false;
}

bool CContactDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse presses on this panel or its children are handled; everything else passes on
    // untouched.
    if (event->type() != QEvent::MouseButtonPress || !IsDescendant(watched)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The target may be any child, so the global position is mapped into the panel's own
    // coordinates for the avatar, profile-line and mood tests.
    const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
    if (mouse->button() == Qt::RightButton) {
        for (MemberList list : {MemberList::Online, MemberList::Recent, MemberList::Cart}) {
            CMemberTreeCtrl* tree = Tree(list);
            // The press is consumed only when it hits a row of a visible tree and a menu opened; a
            // press on empty space passes on.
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
    // Both the own picture and the profile line open the own profile page.
    if (kOwnAvatarClick.contains(local) || profileLine_->geometry().contains(local)) {
        controller_->OpenOwnProfile();
    }
    // Every left press in the panel reaches the mood editor, and the press is never consumed, so
    // its target still receives it.
    mood_->OnPanelClick(local);
    return QWidget::eventFilter(watched, event);
}

void CContactDlg::mouseMoveEvent(QMouseEvent* event) {
    // Only the painted picture gets the hand cursor; the profile line has its own cursor.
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
    // Selecting the row lets OnMenuCommand read it back with SelectedJid, and menuSource_ records
    // which tree that is.
    tree->setCurrentItem(item);
    tree->viewport()->update();
    menuSource_ = list;
    // The previous menu is deleted before a new one is made, so only one context menu exists at a
    // time.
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
    // Only the recent list's menu gets the remove entry.
    if (list == MemberList::Recent) {
        add(kCmdRemoveRecent, "从最近联系列表移除");
    }
    // popup does not block; the choice arrives later through the triggered connection.
    contextMenu_->popup(tree->viewport()->mapToGlobal(pos));
    return true;
}

void CContactDlg::OnMenuCommand(int id) {
    CMemberTreeCtrl* tree = Tree(menuSource_);
    const std::string jid = tree->SelectedJid();
    // Nothing happens when no row is selected, as when the selection was cleared before the
    // choice.
    if (jid.empty()) {
        return;
    }
    switch (id) {
        case kCmdProfile:
            controller_->OpenProfilePage(jid);
            break;
        case kCmdReport:
            controller_->OpenReportPage(jid);
            break;
        case kCmdRemark:
            // The row's visible text becomes the starting text of the remark.
            controller_->Members().ChangeRemark(jid, tree->VisibleText(jid));
            break;
        case kCmdRemoveRecent:
            if (menuSource_ == MemberList::Recent) {
                controller_->Recent().Remove(jid);
            }
            break;
        default:
            break;
    }
}

void CContactDlg::OpenChat(MemberList list, QTreeWidgetItem* item) {
    const auto row = Tree(list)->FindRow(item);
    // The item may not be a member row, in which case no chat opens.
    if (row) {
        controller_->OpenChat(list, row->jid);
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
