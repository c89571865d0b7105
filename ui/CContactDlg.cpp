/*
 * Builds and runs the contact panel. At the top are the own avatar, a profile line and an editable
 * mood line; below is a tab bar switching between an online search tree, a recent-chat tree, a
 * cart tree and a news feed view that is made on first use; paging buttons and a tool row with
 * counters sit at the bottom. All outside work goes through ContactPanelHooks; Process() fills
 * them with the process-wide services, and the constructor takes them by value. Site requests
 * answer through observer sinks, which are made in the constructor and cancelled in the
 * destructor. Their callbacks reach the GUI thread through OnGuiThread, which drops results from
 * an earlier session or from while logged out. OnLoginReady starts a session and OnLoginLost bumps
 * the session counter and clears the trees; the refresh timer repeats presence, counter and online
 * checks and commits a finished mood edit.
 */
#include "ui/CContactDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "common/Hosts.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ContactList.h"
#include "controllers/MessagePipeline.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/IMainWnd.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "ui/CAvatarImageLists.h"
#include "ui/CContactTreeCtrl.h"
#include "ui/CLastChatTreeCtrl.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CModifyRemarksDlg.h"
#include "ui/ContactIds.h"
#include "ui/ContactPictures.h"
#include "ui/NewsFeedPlugin.h"
#include "ui/QtText.h"
#include "web/CAvatarManage.h"
#include "web/CountersThread.h"
#include "web/SiteCounters.h"
#include "web/SiteLinks.h"
#include "widgets/DialogUnits.h"

using namespace contact_ids;

namespace {

// This is the least time between two refresh rounds in OnRefreshTimer, measured with
// hooks_.tick(). The timer itself fires at kRefreshTimerMs.
constexpr std::uint64_t kRefreshPeriodMs = 30000;
// This is how long after a mood edit is finished before the refresh timer commits it. The commit
// happens only on a timer tick after this delay, so the real delay also depends on the timer
// period.
constexpr std::uint64_t kMoodDelayMs = 2000;
// For this long after a mood is sent, ShowCounters leaves the shown mood alone, so mood text
// arriving with the counters does not replace the text just sent.
constexpr std::uint64_t kMoodDisplayHoldMs = 30000;
constexpr int kMoodBrushColour[3] = {61, 187, 236};
// The paint and click rectangles of the own avatar differ by 2 px on each axis. Clicks test
// kOwnAvatarClick, while painting and the hand cursor use kOwnAvatarPaint.
const QRect kOwnAvatarPaint(4, 4, 48, 48);
const QRect kOwnAvatarClick(2, 2, 48, 48);

std::string Ansi(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

// Capped counters show "5+" above 5: 6 gives "5+" and 5 gives "5". Uncapped counters always show
// the number.
QString CounterText(int value, bool capped) {
    return capped && value > 5 ? QStringLiteral("5+") : QString::number(value);
}

// Strips spaces, tabs, CR and LF at both ends, and gives an empty string for empty or all-blank
// text. For "  hi \n", first is 2 and the last kept character is at 3, so substr(2, 2) gives "hi".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Fills each hook with the process-wide service it stands for. runTimers, sendPresence,
// editSearchCondition and runModal are not set here.
ContactPanelHooks ContactPanelHooks::Process() {
    ContactPanelHooks hooks;
    hooks.settings = &AppSettings::Instance();
    hooks.store = &TheUserStore();
    hooks.tick = [] { return TickCount(); };
    // Wall-clock seconds since the epoch, which OnChatActivity uses to stamp recent-chat activity.
    hooks.now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    hooks.openUrl = [](const std::string& url) { OpenSitePage(url); };
    hooks.pluginFolder = ProgramFolder();
    hooks.startCounters = [](ObserverSinkPtr<ICountersObserver> sink) {
        StartCountersThread(std::move(sink));
    };
    hooks.pipelineLogin = [] { MessagePipeline::Instance().Login(); };
    hooks.pipelineLogout = [] { MessagePipeline::Instance().Logout(); };
    hooks.focusChat = [](const std::string& jid, bool allowed) {
        return MessagePipeline::Instance().RequestFocusChat(jid, allowed);
    };
    hooks.openChat = [](const std::string& memberId) {
        MessagePipeline::Instance().RequestOpenChat(memberId);
    };
    hooks.showMessage = [](const QueuedMessage& message) {
        return MessagePipeline::Instance().RequestShowMessage(message);
    };
    return hooks;
}

// Each sink wraps this panel so that request callbacks reach it. The message box delivers through
// the same showMessage hook as the panel. LayoutControls does nothing until alive_ is set, so it
// never runs on controls that do not exist yet.
CContactDlg::CContactDlg(QWidget* parent, IMainWnd* mainWnd, ContactPanelHooks hooks)
    : QWidget(parent), mainWnd_(mainWnd), hooks_(std::move(hooks)) {
    setObjectName(QString::number(kPanel));
    setAutoFillBackground(true);
    setMouseTracking(true);
    avatarSink_ = ObserverSink<IAvatarWnd>::Make(this);
    chatListSink_ = ObserverSink<IChatListObserver>::Make(this);
    userInfoSink_ = ObserverSink<IUserInfoObserver>::Make(this);
    presenceSink_ = ObserverSink<IUserPresenceObserver>::Make(this);
    profileSink_ = ObserverSink<IMyProfileObserver>::Make(this);
    searchSink_ = ObserverSink<ISearchUsersObserver>::Make(this);
    collectionSink_ = ObserverSink<IGetCollectionListObserver>::Make(this);
    blogSink_ = ObserverSink<ISendBlogObserver>::Make(this);
    countersSink_ = ObserverSink<ICountersObserver>::Make(this);

    MessageBoxHooks boxHooks = MessageBoxHooks::Process();
    boxHooks.deliver = hooks_.showMessage;
    messageBox_ = new CMessageBoxDlg(boxHooks);
    CreateControls();
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &CContactDlg::OnRefreshTimer);
    if (hooks_.runTimers) {
        refreshTimer_->start(kRefreshTimerMs);
    }
    // This is an application-wide filter, so mouse presses on any child reach eventFilter, where
    // IsDescendant narrows them to this panel.
    qApp->installEventFilter(this);
    alive_ = true;
    resize(DluSize(188, 310));
    // The panel is laid out once here, so the controls have their geometry without waiting for a
    // resizeEvent.
    LayoutControls(width(), height());
}

// alive_ is cleared and the filter removed first, so no layout or mouse handling runs during
// teardown. The avatar cache's sink is cleared and every sink is cancelled before the rows are
// removed.
CContactDlg::~CContactDlg() {
    alive_ = false;
    qApp->removeEventFilter(this);
    CAvatarManage::Instance().SetSink(nullptr);
    avatarSink_->Cancel();
    chatListSink_->Cancel();
    userInfoSink_->Cancel();
    presenceSink_->Cancel();
    profileSink_->Cancel();
    searchSink_->Cancel();
    collectionSink_->Cancel();
    blogSink_->Cancel();
    countersSink_->Cancel();
    onlineTree_->ClearRows();
    recentTree_->ClearRows();
    cartTree_->ClearRows();
    // messageBox_ was made without this panel as its parent, so it is deleted here by hand.
    delete messageBox_;
}

// ---- controls and layout -------------------------------------------------------------

void CContactDlg::CreateControls() {
    profileLine_ = new QLabel(this);
    profileLine_->setObjectName(QString::number(kProfileLine));
    profileLine_->setCursor(Qt::PointingHandCursor);
    moodEdit_ = new QLineEdit(this);
    moodEdit_->setObjectName(QString::number(kMoodEdit));
    moodEdit_->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgb(%1,%2,%3); color: black; }")
            .arg(kMoodBrushColour[0])
            .arg(kMoodBrushColour[1])
            .arg(kMoodBrushColour[2]));
    // The mood editor starts hidden. moodText_ shows the mood until a press in the mood area swaps
    // them in StartMoodEdit.
    moodEdit_->hide();
    moodText_ = new QLabel(this);
    moodText_->setObjectName(QString::number(kMoodText));
    moodEdit_->setToolTip(QStringLiteral("我的签名"));
    moodText_->setToolTip(QStringLiteral("我的签名"));
    // Enter marks the mood finished, so the refresh timer commits it later, and switches back to
    // the label.
    connect(moodEdit_, &QLineEdit::returnPressed, this, [this] {
        MoodFinished();
        LeaveMoodEdit();
    });
    // This switches back only when the editor has lost focus but still shows, and it does not mark
    // the mood finished. A focus loss other than Enter or a press in this panel therefore leaves
    // the edit uncommitted.
    connect(moodEdit_, &QLineEdit::editingFinished, this, [this] {
        if (!moodEdit_->hasFocus() && moodEdit_->isVisible()) {
            LeaveMoodEdit();
        }
    });

    onlineTree_ = new CContactTreeCtrl(this);
    onlineTree_->setObjectName(QString::number(kOnlineTree));
    recentTree_ = new CLastChatTreeCtrl(this);
    recentTree_->setObjectName(QString::number(kRecentTree));
    cartTree_ = new CContactTreeCtrl(this);
    cartTree_->setObjectName(QString::number(kCartTree));
    // The three trees share double-click and right-press handling. The filter sits on each
    // viewport, because mouse presses arrive there rather than at the tree.
    for (CMemberTreeCtrl* tree :
         {static_cast<CMemberTreeCtrl*>(onlineTree_), static_cast<CMemberTreeCtrl*>(recentTree_),
          static_cast<CMemberTreeCtrl*>(cartTree_)}) {
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, tree](QTreeWidgetItem* item) { OpenChat(tree, item); });
        tree->viewport()->installEventFilter(this);
    }

    // The pagingButtons_ order is refresh, search settings, first, previous, next. The indices
    // used here, in LayoutControls and in ShowPage rely on this order.
    const int pagingIds[5] = {kRefresh, kSearchSettings, kFirstPage, kPreviousPage, kNextPage};
    const char* pagingTexts[5] = {"刷新", "设置", "首页", "上页", "下页"};
    for (int i = 0; i < 5; ++i) {
        pagingButtons_[i] = MakeButton(pagingIds[i], pagingTexts[i], nullptr);
    }
    connect(pagingButtons_[0], &QPushButton::clicked, this, [this] { Paging(page_); });
    // Re-runs the current page only when the hook exists and reports that the search condition
    // changed.
    connect(pagingButtons_[1], &QPushButton::clicked, this, [this] {
        if (hooks_.editSearchCondition && hooks_.editSearchCondition(this)) {
            Paging(page_);
        }
    });
    connect(pagingButtons_[2], &QPushButton::clicked, this, [this] { Paging(1); });
    // Previous does nothing on page 1; ShowPage and Paging also hide it there.
    connect(pagingButtons_[3], &QPushButton::clicked, this, [this] {
        if (page_ > 1) {
            Paging(page_ - 1);
        }
    });
    // Next has no upper bound. A page past the last results comes back empty, and OnSearchFinished
    // then leaves the online tree cleared.
    connect(pagingButtons_[4], &QPushButton::clicked, this, [this] { Paging(page_ + 1); });
    CreateTabs();
    CreateToolRow();
}

// tip may be null, which means no tooltip. Both text and tip are read as UTF-8.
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
    // The tab order is online, recent, cart, news feed, so ShowPage takes the indices 0 to 3.
    const char* texts[4] = {"在线", "最近", "购物车", "新鲜事"};
    for (int i = 0; i < 4; ++i) {
        tabs_->addTab(QIcon(ContactPictureFile(kTabPictures[i])), QString::fromUtf8(texts[i]));
    }
    tabs_->setIconSize(QSize(16, 16));
    // The signal is connected after the tabs are added, so adding them does not call ShowPage.
    connect(tabs_, &QTabBar::currentChanged, this, &CContactDlg::ShowPage);
}

void CContactDlg::CreateToolRow() {
    // The toolButtons_ order is settings, home, mail, cart, visitors, tasks. The tasks button and
    // its counter start hidden.
    const int ids[6] = {kSettings, kHome, kMail, kCart, kVisitors, kTasks};
    const char* texts[6] = {"设置", "主页", "邮件", "购物", "访客", "任务"};
    const char* tips[6] = {"设置", "我的Veloria", "未读消息", "购物车", "新访客", "任务"};
    for (int i = 0; i < 6; ++i) {
        toolButtons_[i] = MakeButton(ids[i], texts[i], tips[i]);
    }
    toolButtons_[5]->hide();
    settingsMenu_ = new QMenu(QStringLiteral("设置"), this);
    settingsMenu_->setObjectName(QString::number(kSettingsMenu));
    settingsMenu_->addAction(QStringLiteral("系统设置(&S)"), this,
                             [this] { emit command(kCmdSystemSettings); });
    settingsMenu_->addSeparator();
    settingsMenu_->addAction(QStringLiteral("退出到登录界面"), this,
                             [this] { emit command(kCmdLogout); });
    settingsMenu_->addAction(QStringLiteral("退出程序"), this, [this] { emit command(kCmdExit); });
    // The settings button pops up a menu under its own bottom-left corner. The menu entries reach
    // the owner only through the command signal.
    connect(toolButtons_[0], &QPushButton::clicked, this, [this] {
        settingsMenu_->popup(toolButtons_[0]->mapToGlobal(toolButtons_[0]->rect().bottomLeft()));
    });
    connect(toolButtons_[1], &QPushButton::clicked, this, [this] { OpenPage(HomePageUrl()); });
    // Mail opens the same page as the home button.
    connect(toolButtons_[2], &QPushButton::clicked, this, [this] { OpenPage(HomePageUrl()); });
    connect(toolButtons_[3], &QPushButton::clicked, this,
            [this] { OpenPage(CollectionPageUrl()); });
    connect(toolButtons_[4], &QPushButton::clicked, this, [this] { OpenPage(VisitorsPageUrl()); });
    connect(toolButtons_[5], &QPushButton::clicked, this, [this] { OpenPage(TasksPageUrl()); });

    // counters_ sit beside mail, cart, visitors and tasks. OnCollectionFinished sets the cart
    // count from the cart tree, and ShowCounters sets the rest.
    const int counterIds[4] = {kMailCount, kCartCount, kVisitorCount, kTaskCount};
    for (int i = 0; i < 4; ++i) {
        counters_[i] = new QLabel(QStringLiteral("0"), this);
        counters_[i]->setObjectName(QString::number(counterIds[i]));
    }
    counters_[3]->hide();
}

// Lays out the controls in pixels for a panel cx by cy. It does nothing before the constructor
// sets alive_ or after the destructor clears it. For cx = 250, each tab is (250 - 4) / 4 - 2 = 59
// px wide.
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
    // The news feed widget exists only after its tab has been shown once.
    if (newsFeedWidget_ != nullptr) {
        newsFeedWidget_->setGeometry(3, 84, cx - 7, cy - 118);
    }
    // The online tree is 30 px shorter than the other pages to leave room for the paging row at cy
    // - 59.
    onlineTree_->setGeometry(3, 84, cx - 7, cy - 148);

    const int pagingY = cy - 59;
    pagingButtons_[4]->setGeometry(cx - 49, pagingY, 40, 22);
    pagingButtons_[3]->setGeometry(cx - 94, pagingY, 40, 22);
    pagingButtons_[2]->setGeometry(cx - 139, pagingY, 40, 22);
    pagingButtons_[0]->setGeometry(8, pagingY, 40, 22);
    pagingButtons_[1]->setGeometry(58, pagingY, 40, 22);
    // The current tab's visibility of trees and paging buttons is applied again after every
    // layout.
    ShowPage(tabs_->currentIndex());

    // The tool buttons' size is that of "主页" (the skin's button pictures).
    const int w = 32;
    const int h = 22;
    const int toolY = cy - 24;
    // With w = 32, the buttons start at x 2 (64 wide), 88, 136, 184, 232 and 280. Each counter
    // sits at its button's x + 32, just right of the button and 6 px lower.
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

// Draws the own avatar when one is loaded, and always a 2 px white frame around its rectangle.
// Nothing is drawn while the panel is minimized.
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

// Index 0 is online, 1 recent, 2 cart and 3 news feed. Refresh, settings and next show only on the
// online tab; first and previous show there only past page 1.
void CContactDlg::ShowPage(int index) {
    const bool online = index == 0;
    for (QPushButton* button : {pagingButtons_[0], pagingButtons_[1], pagingButtons_[4]}) {
        button->setVisible(online);
    }
    pagingButtons_[2]->setVisible(online && page_ > 1);
    pagingButtons_[3]->setVisible(online && page_ > 1);
    onlineTree_->setVisible(online);
    recentTree_->setVisible(index == 1);
    cartTree_->setVisible(index == 2);
    if (index == 3) {
        ShowNewsFeed();
    } else if (newsFeedWidget_ != nullptr) {
        newsFeedWidget_->hide();
    }
    // Focus goes to the shown page's control, and only while the panel itself is visible.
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
    // The view is made once. When the plugin fails to load, a label with an error text takes its
    // place, and since newsFeed_ stays null, no page is ever navigated.
    if (newsFeedWidget_ == nullptr) {
        newsFeed_ = LoadNewsFeedView(hooks_.pluginFolder, this, hooks_.openUrl);
        newsFeedWidget_ = newsFeed_ != nullptr
                              ? newsFeed_->Widget()
                              : new QLabel(QStringLiteral("无法加载动态页面"), this);
        newsFeedWidget_->setObjectName(QString::number(kNewsFeed));
        newsFeedWidget_->setGeometry(3, 84, width() - 7, height() - 118);
    }
    // OnLoginReady sets newsFeedWanted_ and OnLoginLost clears it. The page therefore loads once
    // per login, on the first showing after both flags hold.
    if (newsFeedWanted_ && loggedIn_ && newsFeed_ != nullptr) {
        newsFeedWanted_ = false;
        newsFeed_->Navigate(NewsFeedUrl());
    }
    newsFeedWidget_->show();
}

// ---- login and logout ----------------------------------------------------------------

void CContactDlg::ResetToLoggedOut() {
    // Unlike OnLoginLost, this leaves the trees and the session counter alone. It resets the
    // caches and counters, selects the online tab and shows the mood placeholder.
    CAvatarManage& cache = CAvatarManage::Instance();
    CAvatarImageLists::Instance();  // the cache's picture lists exist before its reset
    cache.ResetAvatarCache();
    UnreadQueue::Instance().ClearQueue();
    ContactList::Instance().ClearContacts();
    // OnLoginLost clears this sink, so it is set again after the reset.
    cache.SetSink(avatarSink_);
    tabs_->setCurrentIndex(0);
    ShowPage(0);
    SiteCounters::Reset();
    ShowMoodText(Ansi(kMoodPlaceholder));
    loggedIn_ = false;
}

void CContactDlg::OnLoginReady() {
    // Bumping session_ first makes any queued callback or retry from the previous session drop
    // itself in OnGuiThread and RetryLater.
    ++session_;
    const std::string memberId = hooks_.settings->memberId;
    ownJid_ = MakeJid(memberId);
    messageBox_->OnLoggedIn(memberId);

    // Recent chats from the local store go in first, labelled with their jid until user info
    // arrives. RequestInfo batches their info requests.
    std::vector<LastChatRecord> recent;
    hooks_.store->LastChat().LoadAll(recent);
    for (const LastChatRecord& record : recent) {
        const std::string jid = MakeJid(record.uid);
        recentTree_->AddRow(jid, jid, false);
        ContactList::Instance().RegisterContact(jid, jid);
        CAvatarManage::Instance().RequestAvatar(jid);
        RequestInfo(record.uid);
    }
    moodText_->show();
    moodText_->clear();
    moodEdit_->clear();
    // Counters are not fetched while a mood edit is pending or focused. ShowCounters writes the
    // counters' mood into moodEdit_, which CommitMood reads, so that would wipe out the edit.
    if (!moodPending_ && !moodEdit_->hasFocus()) {
        hooks_.startCounters(countersSink_);
    }
    ResetProfile();
    RequestProfile();

    // Shows the cached picture for the member at once, or the default picture when none loads, and
    // requests a fresh one that OnAvatarReady may show later.
    const QImage cached = LoadAvatarPicture(hooks_.settings->avatarFolder + memberId + ".jpg");
    LoadOwnAvatar(cached.isNull() ? DefaultAvatarPicture() : cached);
    CAvatarManage::Instance().RequestAvatar(ownJid_);

    std::string requested;
    // A chat asked for before login is kept and opened through a queued call. That call runs after
    // this method returns, when the pipeline has logged in and loggedIn_ is true.
    if (PendingOpenChat::Instance().Take(requested)) {
        pendingOpenChat_ = requested;
    }
    hooks_.pipelineLogin();
    QMetaObject::invokeMethod(this, &CContactDlg::ServePendingOpenChat, Qt::QueuedConnection);
    loggedIn_ = true;
    // lastRefresh_ starts now, so the first refresh round comes more than 30 s after login.
    lastRefresh_ = hooks_.tick();

    // The news feed page loads now only if its tab is showing; otherwise it loads on the tab's
    // next showing.
    newsFeedWanted_ = true;
    if (newsFeedWidget_ != nullptr && newsFeedWidget_->isVisible()) {
        ShowNewsFeed();
    }
    RequestChatList();
    RequestCollection();
    moodSending_ = false;
    // Returns to page 1 with first and previous hidden and paging disabled until the search
    // finishes.
    page_ = 1;
    pagingButtons_[2]->hide();
    pagingButtons_[3]->hide();
    EnablePaging(false);
    RunSearch();
}

void CContactDlg::OnLoginLost() {
    // Bumping session_ makes the ending session's queued callbacks and retries drop themselves.
    // Emptying infoQueue_ means a flush already queued sends nothing.
    ++session_;
    loggedIn_ = false;
    infoQueue_.clear();
    messageBox_->OnLoggedOut();
    onlineTree_->ClearRows();
    recentTree_->ClearRows();
    cartTree_->ClearRows();
    hooks_.pipelineLogout();
    profileLine_->clear();
    moodText_->clear();
    moodEdit_->clear();
    moodPending_ = false;
    CAvatarManage& cache = CAvatarManage::Instance();
    // The avatar cache loses this panel as its sink before it is stopped.
    cache.SetSink(nullptr);
    ContactList::Instance().ClearContacts();
    UnreadQueue::Instance().ClearQueue();
    cache.StopAvatarCache();
    if (newsFeed_ != nullptr) {
        newsFeed_->Clear();
    }
    newsFeedWanted_ = false;
}

// This runs queued from OnLoginReady. The request is taken and reset first, so it is served at
// most once, and the member enters the recent list before the chat opens.
void CContactDlg::ServePendingOpenChat() {
    if (!pendingOpenChat_) {
        return;
    }
    const std::string memberId = *pendingOpenChat_;
    pendingOpenChat_.reset();
    OnChatActivity(MakeJid(memberId));
    hooks_.openChat(memberId);
}

void CContactDlg::ResetProfile() {
    profile_ = MyProfile{};
}

// Scales the picture to a kAvatarSize square, ignoring aspect ratio. It repaints only the avatar
// rectangle grown by 2 px, which is enough to cover the frame.
void CContactDlg::LoadOwnAvatar(const QImage& picture) {
    ownAvatar_ =
        picture.scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update(kOwnAvatarPaint.adjusted(-2, -2, 2, 2));
}

// Rebuilds the line as the text before "(", then "(", the sex, and everything from the first ",".
// For "Bob(男,25)", this gives nick "Bob", rest ",25)" and the line "Bob(男,25)". With no "(", the
// whole nickname counts as the name; any nickname without 男 gets 女.
void CContactDlg::OnOwnProfile(const std::string& nickname) {
    const std::string open = "(";
    const std::string nick = nickname.substr(0, nickname.find(open));
    const std::string sex =
        nickname.find(Ansi("男")) != std::string::npos ? Ansi("男") : Ansi("女");
    const size_t comma = nickname.find(',');
    // Without a "," the line ends with the sex in its parentheses.
    const std::string rest = comma != std::string::npos ? nickname.substr(comma) : ")";
    const std::string line = nick + open + sex + rest;
    // AutoConnection runs the update at once on the panel's thread and queues it when called from
    // another thread.
    QMetaObject::invokeMethod(
        this, [this, line] { profileLine_->setText(ToQt(line)); }, Qt::AutoConnection);
    if (mainWnd_ != nullptr) {
        mainWnd_->UpdateTrayTip(hooks_.settings->memberId, line);
    }
}

// ---- site requests and their observers -----------------------------------------------

void CContactDlg::OnGuiThread(std::function<void()> work) {
    // Captures the session at call time. The queued work runs only if no login or logout came in
    // between and the member is still logged in.
    const std::uint64_t session = session_.load();
    QMetaObject::invokeMethod(
        this,
        [this, session, work = std::move(work)] {
            if (session == session_ && loggedIn_) {
                work();
            }
        },
        Qt::QueuedConnection);
}

// Runs the request again after the backoff's delay for this failure, under the same session check
// as OnGuiThread. A repeated failure schedules the next try through the request's Finished
// callback.
void CContactDlg::RetryLater(RetryBackoff& backoff, void (CContactDlg::*request)()) {
    const std::uint64_t session = session_;
    QTimer::singleShot(backoff.OnFailure(), this, [this, session, request] {
        if (session == session_ && loggedIn_) {
            (this->*request)();
        }
    });
}

void CContactDlg::RequestChatList() {
    ::RequestChatList(chatListSink_);
}

void CContactDlg::RequestProfile() {
    RequestMyProfile(profileSink_);
}

void CContactDlg::RequestCollection() {
    RequestCollectionList(collectionSink_);
}

// Builds the query from the stored search condition and the current page_. Results arrive through
// OnSearchUser and OnSearchFinished.
void CContactDlg::RunSearch() {
    SearchCondition condition;
    hooks_.store->Search().Load(condition);
    UserSearchQuery query;
    query.page = page_;
    query.provinceId = condition.StateId;
    query.cityId = condition.CityId;
    query.ageMin = condition.MinAge;
    query.ageMax = condition.MaxAge;
    query.heightMin = condition.MinHeight;
    query.heightMax = condition.MaxHeight;
    query.onlineOnly = condition.Online;
    RequestSearchResult(query, searchSink_);
}

// clearBeforeResults_ makes the first result of the new page, or an empty finish, clear the online
// tree, so the old page stays shown until then. Paging stays disabled until a search finishes
// without error.
void CContactDlg::Paging(int page) {
    page_ = page;
    EnablePaging(false);
    clearBeforeResults_ = true;
    RunSearch();
    pagingButtons_[2]->setVisible(page_ > 1 && tabs_->currentIndex() == 0);
    pagingButtons_[3]->setVisible(page_ > 1 && tabs_->currentIndex() == 0);
    onlineTree_->setFocus();
}

void CContactDlg::EnablePaging(bool enable) {
    for (QPushButton* button : pagingButtons_) {
        button->setEnabled(enable);
    }
}

void CContactDlg::RegisterAndDescribe(const std::string& jid) {
    CAvatarManage::Instance().RequestAvatar(jid);
    ContactList::Instance().RegisterContact(jid, jid);
    RequestInfo(UserPart(jid));
}

// Batches uid lookups. The first uid put into an empty queue schedules one queued
// FlushInfoRequests, and later uids join that batch until it runs.
void CContactDlg::RequestInfo(const std::string& uid) {
    if (infoQueue_.empty()) {
        QMetaObject::invokeMethod(this, &CContactDlg::FlushInfoRequests, Qt::QueuedConnection);
    }
    infoQueue_.push_back(uid);
}

// Sends the queue as comma-joined groups of up to 100 uids; for example, 250 queued uids make
// three requests of 100, 100 and 50.
void CContactDlg::FlushInfoRequests() {
    constexpr size_t kPerRequest = 100;
    for (size_t first = 0; first < infoQueue_.size(); first += kPerRequest) {
        std::string uids;
        for (size_t i = first; i < std::min(infoQueue_.size(), first + kPerRequest); ++i) {
            uids += (uids.empty() ? "" : ",") + infoQueue_[i];
        }
        RequestUserInfo(uids, userInfoSink_);
    }
    infoQueue_.clear();
}

void CContactDlg::AddMember(CContactTreeCtrl* tree, const std::string& uid,
                            const std::string& label) {
    const std::string jid = MakeJid(uid);
    // A member already in the tree under that label is skipped, so repeated results add no row and
    // no new requests.
    if (tree->FindRow(jid, label)) {
        return;
    }
    tree->AddRow(jid, jid, label);
    RegisterAndDescribe(jid);
}

void CContactDlg::OnChatListItem(const SiteUser* user) {
    // The user is copied, so the queued work does not depend on the pointer staying valid. A row
    // already present only takes the new info, while a new row also requests the avatar and
    // registers the contact under its name.
    const SiteUser copy = *user;
    OnGuiThread([this, copy] {
        const std::string jid = MakeJid(copy.uid);
        if (recentTree_->FindRow(jid)) {
            recentTree_->ApplyUserInfo(copy);
            return;
        }
        recentTree_->AddRow(copy);
        CAvatarManage::Instance().RequestAvatar(jid);
        ContactList::Instance().RegisterContact(jid, copy.name);
    });
}

void CContactDlg::OnChatListFinished(int code) {
    OnGuiThread([this, code] {
        // A failed list is requested again after the backoff, and a success resets the backoff.
        if (code != 0) {
            RetryLater(chatListRetry_, &CContactDlg::RequestChatList);
        } else {
            chatListRetry_.OnSuccess();
        }
    });
}

void CContactDlg::OnUserInfo(int code, const SiteUser* user) {
    // Failed lookups are not retried.
    if (code != 0 || user == nullptr) {
        return;  // the row keeps its jid text
    }
    const SiteUser copy = *user;
    OnGuiThread([this, copy] {
        onlineTree_->ApplyUserInfo(copy);
        recentTree_->ApplyUserInfo(copy);
        cartTree_->ApplyUserInfo(copy);
        ContactList::Instance().UpdateFromUserInfo(copy);
    });
}

// Marks every contact offline before a presence round. OnUserOnline then sets back each member
// that the check reports.
void CContactDlg::OnPresenceCheckBegin() {
    OnGuiThread([this] {
        ContactList::Instance().SetAllUnavailable();
        onlineTree_->SetAllOffline();
        recentTree_->SetAllOffline();
        cartTree_->SetAllOffline();
    });
}

void CContactDlg::OnUserOnline(const std::string& uid) {
    OnGuiThread([this, jid = MakeJid(uid)] {
        ContactList::Instance().SetPresence(jid, 1);
        onlineTree_->SetOnline(jid, true);
        recentTree_->SetOnline(jid, true);
        cartTree_->SetOnline(jid, true);
    });
}

void CContactDlg::OnMyProfile(int code, const MyProfile* profile) {
    std::optional<MyProfile> copy;
    // An empty optional stands for a failed request, which is retried after the backoff.
    if (code == 0 && profile != nullptr) {
        copy = *profile;
    }
    OnGuiThread([this, copy] {
        if (!copy) {
            RetryLater(profileRetry_, &CContactDlg::RequestProfile);
            return;
        }
        profileRetry_.OnSuccess();
        profile_ = *copy;
    });
}

void CContactDlg::OnSearchUser(const std::string& uid) {
    OnGuiThread([this, uid] {
        // The first result after Paging clears the old page before this result is added.
        if (clearBeforeResults_) {
            onlineTree_->ClearRows();
            clearBeforeResults_ = false;
        }
        AddMember(onlineTree_, uid, Ansi("在线用户"));
    });
}

void CContactDlg::OnSearchFinished(int code) {
    OnGuiThread([this, code] {
        // A failed search is retried for the same page after the backoff, and paging stays
        // disabled meanwhile.
        if (code != 0) {
            RetryLater(searchRetry_, &CContactDlg::RunSearch);
            return;
        }
        searchRetry_.OnSuccess();
        // An empty page leaves the earlier results cleared too.
        if (clearBeforeResults_) {
            onlineTree_->ClearRows();
            clearBeforeResults_ = false;
        }
        OnRosterEnd();
        EnablePaging(true);
    });
}

void CContactDlg::OnCollectionItem(const std::string& uid) {
    OnGuiThread([this, uid] { AddMember(cartTree_, uid, Ansi("我的购物车")); });
}

void CContactDlg::OnCollectionFinished(int code) {
    OnGuiThread([this, code] {
        if (code != 0) {
            RetryLater(collectionRetry_, &CContactDlg::RequestCollection);
            return;
        }
        collectionRetry_.OnSuccess();
        OnRosterEnd();
        // The cart counter is the row count of the cart tree, shown without the "5+" cap.
        counters_[1]->setText(QString::number(cartTree_->topLevelItemCount()));
    });
}

// Any result lets the next mood be sent, because the result code is not checked.
void CContactDlg::OnBlogSent(int) {
    QMetaObject::invokeMethod(
        this, [this] { moodSending_ = false; }, Qt::QueuedConnection);
}

void CContactDlg::OnAvatarReady(const std::string& jid, int colourIndex) {
    QMetaObject::invokeMethod(
        this,
        [this, jid, colourIndex] {
            // The own avatar is replaced only while logged in and only with a picture other than
            // the cache's default colour. Every result repaints that member's rows in all three
            // trees.
            if (jid == ownJid_ && loggedIn_) {
                const QImage picture = CAvatarImageLists::Instance()->ColourPicture(colourIndex);
                if (!picture.isNull() &&
                    colourIndex != CAvatarManage::Instance().DefaultIndices().colour) {
                    LoadOwnAvatar(picture);
                }
            }
            onlineTree_->RepaintRows(jid);
            recentTree_->RepaintRows(jid);
            cartTree_->RepaintRows(jid);
        },
        Qt::QueuedConnection);
}

// Runs after each successful search page and collection list, so stored aliases and avatars apply
// to the rows just added.
void CContactDlg::OnRosterEnd() {
    hooks_.store->Aliase().LoadAll(this);
    CAvatarManage::Instance().AnnounceAvatars();
    listsLoaded_ = true;
}

// Sets the remark in the contact list and in all three trees.
void CContactDlg::ApplyAlias(const std::string& uid, const std::string& truename) {
    const std::string jid = MakeJid(uid);
    ContactList::Instance().SetRemark(jid, truename);
    onlineTree_->ApplyRemark(jid, truename);
    cartTree_->ApplyRemark(jid, truename);
    recentTree_->ApplyRemark(jid, truename);
}

// Queues ShowCounters on the panel's thread, whatever thread reports the change.
void CContactDlg::OnCountersChanged() {
    QMetaObject::invokeMethod(this, &CContactDlg::ShowCounters, Qt::QueuedConnection);
}

void CContactDlg::ShowCounters() {
    const SiteCounters counters = SiteCounters::Current();
    counters_[0]->setText(CounterText(counters.unreadMail, true));
    counters_[2]->setText(CounterText(counters.visitors, true));
    counters_[3]->setText(CounterText(counters.tasks, false));
    // The mood from the counters replaces the shown mood only when more than 30 s have passed
    // since the last send and the editor lacks focus. An empty mood shows the placeholder.
    if (hooks_.tick() - moodChanged_ > kMoodDisplayHoldMs && !moodEdit_->hasFocus()) {
        ShowMoodText(counters.moodText.empty() ? Ansi(kMoodPlaceholder) : counters.moodText);
    }
    update();
}

// ---- timer, mood ---------------------------------------------------------------------

void CContactDlg::OnRefreshTimer() {
    // Ticks are ignored while logged out, so neither a refresh round nor a pending mood commit
    // happens then.
    if (!loggedIn_) {
        return;
    }
    const std::uint64_t now = hooks_.tick();
    // The tick difference is unsigned. With lastRefresh_ at 10000, a tick at 40001 (30001 > 30000)
    // starts a round, while a tick at 40000 still waits.
    if (now - lastRefresh_ > kRefreshPeriodMs) {
        lastRefresh_ = now;
        if (hooks_.sendPresence) {
            hooks_.sendPresence();
        }
        if (!moodPending_ && !moodEdit_->hasFocus()) {
            hooks_.startCounters(countersSink_);
        }
        const std::string members = ContactList::Instance().MemberIdList();
        // The online check is skipped when no member ids are known.
        if (!members.empty()) {
            RequestCheckOnlineUser(members, presenceSink_);
        }
    }
    // A mood finished at tick 5000 is committed on the first tick after 7000. moodPending_ is
    // cleared whether or not CommitMood sends anything.
    if (moodPending_ && now - moodFinished_ > kMoodDelayMs) {
        CommitMood();
        moodPending_ = false;
    }
}

void CContactDlg::ShowMoodText(const std::string& ansi) {
    // Sets both the editor and the label, so whichever one shows has the same text.
    moodEdit_->setText(ToQt(ansi));
    moodText_->setText(ToQt(ansi));
}

void CContactDlg::StartMoodEdit() {
    // On first entry the label's text is copied into the editor and selected. The placeholder is
    // cleared rather than edited.
    if (moodEdit_->isHidden()) {
        moodText_->hide();
        moodEdit_->setText(moodText_->text());
        moodEdit_->show();
        moodEdit_->selectAll();
    }
    if (moodEdit_->text() == QString::fromUtf8(kMoodPlaceholder)) {
        moodEdit_->clear();
    }
    moodEdit_->setFocus();
}

void CContactDlg::MoodFinished() {
    moodPending_ = true;
    moodFinished_ = hooks_.tick();
}

void CContactDlg::LeaveMoodEdit() {
    // Blank text becomes the placeholder before the editor is hidden and its text copied to the
    // label and both tooltips.
    if (moodEdit_->text().trimmed().isEmpty()) {
        ShowMoodText(Ansi(kMoodPlaceholder));
    }
    const QString text = moodEdit_->text();
    moodEdit_->hide();
    moodText_->setText(text);
    moodText_->show();
    moodEdit_->setToolTip(text);
    moodText_->setToolTip(text);
    // Focus moves to the online tree only if the hidden editor still holds it.
    if (moodEdit_->hasFocus()) {
        onlineTree_->setFocus();
    }
}

void CContactDlg::CommitMood() {
    const std::string text = Trimmed(FromQt(moodEdit_->text()));
    // The mood is sent only when it is new: not blank, not the placeholder, not while a send is in
    // flight, and not equal to the site's current mood or the last text sent.
    if (text.empty() || text == Ansi(kMoodPlaceholder) || moodSending_ ||
        text == SiteCounters::Current().moodText || text == lastSentMood_) {
        return;
    }
    moodSending_ = true;
    lastSentMood_ = text;
    RequestEditProfile(text, blogSink_);
    // moodChanged_ starts the 30 s hold that ShowCounters respects.
    moodChanged_ = hooks_.tick();
}

// ---- mouse: double-click, context menus, own avatar, mood editor -----------------------

bool CContactDlg::IsDescendant(QObject* object) const {
    // Walks the parent chain. The watched object itself counts, so presses on the panel itself
    // pass too.
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (o == this) {
            return true;
        }
    }
    return false;
}

bool CContactDlg::eventFilter(QObject* watched, QEvent* event) {
    // Every mouse press in the application arrives here, but only those on this panel or its
    // children are handled. All other events pass on untouched.
    if (event->type() != QEvent::MouseButtonPress || !IsDescendant(watched)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The global position is mapped into panel coordinates, because watched may be any child and
    // position() is relative to it.
    const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
    if (mouse->button() == Qt::RightButton) {
        const std::pair<CMemberTreeCtrl*, MenuSource> trees[3] = {{onlineTree_, MenuSource::Online},
                                                                  {recentTree_, MenuSource::Recent},
                                                                  {cartTree_, MenuSource::Cart}};
        // A right press on a visible tree's viewport over a row opens that tree's menu and is
        // consumed. Any other right press passes on.
        for (const auto& [tree, source] : trees) {
            if (watched == tree->viewport() && tree->isVisible() &&
                ShowContextMenu(tree, source, mouse->position().toPoint())) {
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (mouse->button() != Qt::LeftButton) {
        return QWidget::eventFilter(watched, event);
    }
    // Left presses are always passed on after this handling. A press on the avatar or the profile
    // line opens the member's own profile page.
    if (kOwnAvatarClick.contains(local) || profileLine_->geometry().contains(local)) {
        OpenOwnProfile();
    }
    // moodEdit_ keeps its geometry while hidden and shares it with moodText_, so a press on the
    // label starts editing. A press elsewhere ends the edit and marks it finished only if the
    // editor had focus.
    if (moodEdit_->geometry().contains(local)) {
        StartMoodEdit();
    } else {
        if (moodEdit_->hasFocus()) {
            MoodFinished();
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

// Returns false on an empty spot so the press goes on. Otherwise it selects the row, records which
// tree the menu belongs to for OnMenuCommand, and replaces any earlier menu; only the recent
// tree's menu offers removal.
bool CContactDlg::ShowContextMenu(CMemberTreeCtrl* tree, MenuSource source, const QPoint& pos) {
    QTreeWidgetItem* item = tree->HitTest(pos);
    if (item == nullptr) {
        return false;
    }
    tree->setCurrentItem(item);
    tree->viewport()->update();
    menuSource_ = source;
    delete contextMenu_;
    contextMenu_ = new QMenu(QStringLiteral("联系人操作"), this);
    contextMenu_->setObjectName(
        QString::number(source == MenuSource::Recent ? kRecentMenu : kContactMenu));
    auto add = [this](int id, const char* text) {
        QAction* action = contextMenu_->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    };
    add(kCmdProfile, "资料");
    add(kCmdReport, "举报");
    contextMenu_->addSeparator();
    add(kCmdRemark, "修改备注姓名");
    if (source == MenuSource::Recent) {
        add(kCmdRemoveRecent, "从最近联系列表移除");
    }
    contextMenu_->popup(tree->viewport()->mapToGlobal(pos));
    return true;
}

// Online is also the fallback for any value outside the three listed.
CMemberTreeCtrl* CContactDlg::MenuTree() const {
    switch (menuSource_) {
        case MenuSource::Recent:
            return recentTree_;
        case MenuSource::Cart:
            return cartTree_;
        case MenuSource::Online:
            break;
    }
    return onlineTree_;
}

void CContactDlg::OnMenuCommand(int id) {
    // Acts on the row selected in the menu's tree when the action fires. With no selection it does
    // nothing.
    const std::string jid = MenuTree()->SelectedJid();
    if (jid.empty()) {
        return;
    }
    switch (id) {
        case kCmdProfile:
            OpenPage(ProfilePageUrl(UserPart(jid)));
            break;
        case kCmdReport:
            OpenPage(ReportPageUrl(UserPart(jid)));
            break;
        case kCmdRemark:
            ChangeRemark(jid);
            break;
        case kCmdRemoveRecent:
            // Checked again, so removal only ever applies to the recent tree.
            if (menuSource_ == MenuSource::Recent) {
                RemoveRecent(jid);
            }
            break;
        default:
            break;
    }
}

void CContactDlg::ChangeRemark(const std::string& jid) {
    // Opens the dialog with the row's visible text. Only when the dialog is accepted is the remark
    // saved, or removed from the store when empty.
    CModifyRemarksDlg dialog(this, MenuTree()->VisibleText(jid));
    if (hooks_.runModal(dialog) != QDialog::Accepted) {
        return;
    }
    const std::string remark = dialog.NewRemark();
    const std::string uid = UserPart(jid);
    if (!remark.empty()) {
        hooks_.store->Aliase().Save(uid, remark);
    } else {
        hooks_.store->Aliase().RemoveByUid(uid);
    }
    // An empty remark clears the rows' remark, so they show the member's name again and
    // follow later user info.
    ApplyAlias(uid, remark);
}

// Asks first. On Yes it removes the member from the site's chat list, the local store and the
// tree, in that order.
void CContactDlg::RemoveRecent(const std::string& jid) {
    const QString question = QStringLiteral("确认要从最近联系中删除 %1 吗?")
                                 .arg(ToQt(ContactList::Instance().NameOf(jid)));
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    if (hooks_.runModal(box) != QMessageBox::Yes) {
        return;
    }
    const std::string uid = UserPart(jid);
    RequestSetChatList(uid, kChatListRemove);
    hooks_.store->LastChat().RemoveByUid(uid);
    recentTree_->RemoveRow(jid);
}

void CContactDlg::OpenChat(CMemberTreeCtrl* tree, QTreeWidgetItem* item) {
    const auto row = tree->FindRow(item);
    if (!row || !hooks_.focusChat) {
        return;
    }
    // A chat is allowed when the member is in recent chats or the own profile has a mobile number
    // or a verified email. focusChat receives that decision along with the jid.
    const bool allowed = tree == recentTree_ || recentTree_->FindRow(row->jid) ||
                         profile_.hasMobile || profile_.emailVerified;
    hooks_.focusChat(row->jid, allowed);
}

void CContactDlg::OnChatActivity(const std::string& jid) {
    // Ignores the system member, the IM host and an empty jid. A known member is stamped with the
    // current time and the list is resorted. A new member is added to the site's chat list and the
    // tree, then described.
    if (jid == MakeJid(SYSTEM_MEMBER_ID) || jid == IM_HOST || jid.empty()) {
        return;
    }
    if (recentTree_->FindRow(jid)) {
        recentTree_->TouchRow(jid, hooks_.now());
        recentTree_->SortByActivity();
        return;
    }
    RequestSetChatList(UserPart(jid), kChatListAdd);
    recentTree_->AddRow(jid, jid, true);
    RegisterAndDescribe(jid);
}

void CContactDlg::OpenOwnProfile() {
    OpenPage(ProfilePageUrl(hooks_.settings->memberId));
}

void CContactDlg::OpenPage(const std::string& url) {
    // Nothing happens when there is no openUrl hook.
    if (hooks_.openUrl) {
        hooks_.openUrl(url);
    }
}

// ---- message box ---------------------------------------------------------------------

bool CContactDlg::MessageBoxVisible() const {
    return messageBox_->isVisible();
}

void CContactDlg::OpenMessageBox() {
    messageBox_->ShowFromTray();
}

int CContactDlg::ForwardToMessageBox(int64_t time, int type, const std::string& senderJid,
                                     const std::string& body) {
    // Wraps the fields in a QueuedMessage and returns the message box's result unchanged.
    return messageBox_->AddMessage(QueuedMessage{time, type, senderJid, body});
}
