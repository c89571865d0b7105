#include "ui/mainwindow/CMainDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <future>

#include "controllers/LoginFlow.h"
#include "platform/GlobalHotKey.h"
#include "ui/app/ILoginSession.h"
#include "ui/contact/IContactPanel.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "ui/mainwindow/CAboutDlg.h"
#include "ui/mainwindow/CCloseHintDlg.h"
#include "ui/mainwindow/CConfigDlg.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/mainwindow/CTrayIcon.h"
#include "ui/mainwindow/HotKeyValue.h"
#include "ui/mainwindow/MainWindowPlacement.h"
#include "ui/res/ids.h"

namespace {

constexpr int kMinWidth = 282;
constexpr int kMinHeight = 380;
constexpr int kDockTrigger = 10;  // a top above this docks the window
constexpr int kDockStrip = 5;     // what stays on screen while docked
constexpr auto kDetachPoll = std::chrono::milliseconds(20);

QString WindowTitle() {
    return QStringLiteral("Veloria网桌面 %1").arg(QString::fromLatin1(kClientVersion));
}

// The program's name with the count of unread messages while there are any, then the
// member. The first line is the client's own text: tips that begin with markup are drawn
// as markup, and the nickname is the member's own.
QString TrayTip(const QString& member, int unread) {
    QString tip = QStringLiteral("Veloria网桌面");
    if (unread > 0) {
        tip += QStringLiteral(" - %1 条未读消息").arg(unread);
    }
    if (!member.isEmpty()) {
        tip += QStringLiteral("\n") + member;
    }
    return tip;
}

unsigned HotKeyModifiers(const HotKeyParts& parts) {
    return (parts.ctrl ? kHotKeyModControl : 0u) | (parts.alt ? kHotKeyModAlt : 0u) |
           (parts.shift ? kHotKeyModShift : 0u);
}

}  // namespace

CMainDlg::CMainDlg(const UiContext& context)
    : QWidget(nullptr),
      context_(context),
      mainIcon_(ResourceIcon(ids::kIconMain)),
      alternateIcon_(ResourceIcon(ids::kIconAlternate)) {
    setObjectName(QString::number(ids::kMainDlg));
    // The system menu's About entry: Linux desktops have no system menu to extend, so it
    // is the window's own context menu.
    auto* about = new QAction(QStringLiteral("关于 Veloria网桌面(&A)..."), this);
    about->setObjectName(QString::number(ids::kCmdAbout));
    connect(about, &QAction::triggered, this, [this] { OnCommand(ids::kCmdAbout); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    RegisterBossKey();
    setWindowTitle(WindowTitle());
    resize(DluSize(188, 312));
    setMinimumSize(kMinWidth, kMinHeight);

    hiddenStatic_ = new QLabel(this);
    hiddenStatic_->setObjectName(QString::number(ids::kMainHiddenStatic));
    hiddenStatic_->hide();
    loginPanel_ = new CLoginDlg(this, this, context_);
    contactPanel_ = context_.makeContactPanel(this, this);
    QWidget* panel = contactPanel_->Widget();
    if (panel->metaObject()->indexOfSignal("command(int)") >= 0) {
        connect(panel, SIGNAL(command(int)), this, SLOT(OnPanelCommand(int)));
    }

    BuildTrayMenu();
    tray_ = new CTrayIcon(this);
    trayHostSeen_ = context_.trayAvailable();
    tray_->Create(mainIcon_, ids::kIconMain, trayMenu_, trayHostSeen_);
    mainIconShown_ = true;
    connect(tray_, &CTrayIcon::leftButtonDown, this, &CMainDlg::OnTrayLeftButton);
    connect(tray_, &CTrayIcon::doubleClicked, this, [this] {
        activateWindow();
        OnCommand(ids::kCmdOpenPanel);
    });
    connect(tray_, &CTrayIcon::menuRequested, this, [this] { activateWindow(); });
    setWindowIcon(mainIcon_);

    RestorePosition();
    ShowLoginPanel();

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CMainDlg::OnTimer);
    if (context_.runTimers) {
        timer_->start();
    }
    panelsReady_ = true;
    hiddenStatic_->setGeometry(rect());
    loginPanel_->setGeometry(rect());
    panel->setGeometry(rect());
}

CMainDlg::~CMainDlg() {
    detached_ = true;
    panelsReady_ = false;
    if (hotKeyRegistered_ && context_.hotKey) {
        context_.hotKey->Unregister(kBossHotKeyId);
    }
}

void CMainDlg::OnPanelCommand(int id) {
    OnCommand(id);
}

void CMainDlg::BuildTrayMenu() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QString::number(ids::kTrayMenu));
    const std::pair<int, const char*> items[] = {{ids::kCmdOpenPanel, "打开面板"},
                                                 {ids::kCmdSettings, "系统设置"},
                                                 {0, nullptr},
                                                 {ids::kCmdLogout, "退出到登录界面"},
                                                 {ids::kCmdExit, "退出程序(&X)"}};
    for (const auto& [id, text] : items) {
        if (id == 0) {
            trayMenu_->addSeparator();
            continue;
        }
        QAction* action = trayMenu_->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
    }
    trayMenu_->setDefaultAction(trayMenu_->actions().first());
}

void CMainDlg::RestorePosition() {
    AppSettings& s = *context_.settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const MainWindowPlace place =
        PlaceMainWindow({s.x, s.y, s.width, s.height}, size(), kMinWidth, screen->virtualGeometry(),
                        screen->availableGeometry());
    if (place.savedSize) {
        s.width = place.geometry.width();
    }
    move(place.geometry.topLeft());
    resize(place.geometry.size());
}

void CMainDlg::RegisterBossKey() {
    IGlobalHotKey* hotKey = context_.hotKey;
    if (!hotKey) {
        return;
    }
    if (hotKeyRegistered_) {
        hotKey->Unregister(kBossHotKeyId);
    }
    const unsigned value = context_.settings->mainWndHotKey;
    // A desktop without system-wide keys: the settings dialog says so instead of a box at
    // every start.
    if (value == 0 || !hotKey->Available()) {
        hotKey->Unregister(kBossHotKeyId);
        hotKeyRegistered_ = false;
        return;
    }
    const HotKeyParts parts = UnpackHotKey(value);
    const int error = hotKey->Register(kBossHotKeyId, HotKeyModifiers(parts), parts.virtualKey);
    hotKeyRegistered_ = error == 0;
    if (error != 0) {
        ShowMessageBox(context_.runModal, this, windowTitle(),
                       QStringLiteral("注册热键失败,代码:%1").arg(error), QMessageBox::Critical);
    }
}

// ---- IUiWnd and IMainWnd ------------------------------------------------------------

void CMainDlg::CallOnGuiThread(const std::function<void()>& call) {
    if (detached_) {
        return;
    }
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, call, done] {
            if (!detached_) {
                call();
            }
            done->set_value();
        },
        Qt::QueuedConnection);
    while (finished.wait_for(kDetachPoll) != std::future_status::ready) {
        if (detached_) {
            return;
        }
    }
}

void CMainDlg::PostToGuiThread(std::function<void()> call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CMainDlg::OnLoginResult(bool succeeded, int code) {
    CallOnGuiThread([this, succeeded, code] { HandleLoginResult(succeeded, code); });
}

void CMainDlg::HandleLoginResult(bool succeeded, int code) {
    switch (context_.loginFlow->OnLoginResult(succeeded)) {
        case LoginChange::LoggedIn:
            UpdateTrayTip(context_.settings->memberId, std::string());
            ShowContactPanel();
            contactPanel_->OnLoginReady();
            loginPanel_->OnLoginResult(true, code);
            break;
        case LoginChange::Reconnected:
            contactPanel_->OnLoginReady();
            break;
        case LoginChange::Lost:
            contactPanel_->OnLoginLost();
            ShowLoginPanel();
            loginPanel_->OnLoginResult(false, code);
            break;
        case LoginChange::Failed:
            loginPanel_->OnLoginResult(false, code);
            break;
    }
}

void CMainDlg::ShowLoginStatus(const std::string& text) {
    CallOnGuiThread([this, text] {
        if (loginPanel_) {
            loginPanel_->ShowStatus(text);
        }
    });
}

void CMainDlg::OnOwnProfile(const std::string& nickname) {
    CallOnGuiThread([this, nickname] {
        if (contactPanel_) {
            contactPanel_->OnOwnProfile(nickname);
        }
    });
}

void CMainDlg::UpdateTrayTip(std::string userId, std::string profileText) {
    const std::string nick = profileText.substr(0, profileText.find('('));
    const QString member = ToQt(nick) + QStringLiteral("(") + ToQt(userId) + QStringLiteral(")");
    PostToGuiThread([this, member] {
        trayMember_ = member;
        tray_->SetTip(TrayTip(trayMember_, unread_.load()));
    });
}

void CMainDlg::AddUnread() {
    if (contactPanel_ && contactPanel_->MessageBoxVisible()) {
        return;
    }
    ++unread_;
}

// Never below zero: the tray may have reset the count while these messages waited.
void CMainDlg::RemoveUnread() {
    int count = unread_.load();
    while (count > 0 && !unread_.compare_exchange_weak(count, count - 1)) {
    }
}

// ---- Panels -------------------------------------------------------------------------

void CMainDlg::ShowLoginPanel() {
    loginPanelShown_ = true;
    loginPanel_->show();
    contactPanel_->Widget()->hide();
    contactPanel_->ResetToLoggedOut();
    trayMenu_->findChild<QAction*>(QString::number(ids::kCmdSettings))->setEnabled(false);
    emit panelChanged(false);
}

void CMainDlg::ShowContactPanel() {
    loginPanelShown_ = false;
    loginPanel_->hide();
    contactPanel_->Widget()->show();
    trayMenu_->findChild<QAction*>(QString::number(ids::kCmdSettings))->setEnabled(true);
    emit panelChanged(true);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!panelsReady_) {
        return;
    }
    hiddenStatic_->setGeometry(rect());
    loginPanel_->setGeometry(rect());
    contactPanel_->Widget()->setGeometry(rect());
}

// ---- Commands -----------------------------------------------------------------------

void CMainDlg::OnCommand(int id) {
    switch (id) {
        case ids::kCmdOpenPanel:
            TogglePanel();
            break;
        case ids::kCmdSettings:
            OpenSettings();
            break;
        case ids::kCmdLogout:
            Logout();
            break;
        case ids::kCmdExit:
            ExitProgram();
            break;
        case ids::kCmdAbout:
            OpenAbout();
            break;
        case ids::kCmdMessageBox:
            OpenMessageBox();
            break;
        case ids::kCmdSearchHistory:
            if (context_.openHistorySearch) {
                context_.openHistorySearch(this);
            }
            break;
        default:
            break;
    }
}

void CMainDlg::TogglePanel() {
    if (isVisible() && !isMinimized()) {
        HideToTray();
        return;
    }
    showNormal();
    if (docked_) {
        move(frameGeometry().left(), kDockTrigger);
        docked_ = false;
    }
    if (!loginPanelShown_) {
        contactPanel_->ReshowSelectedPage();
    }
    raise();
    activateWindow();
}

void CMainDlg::OpenSettings() {
    if (settingsOpen_) {
        return;
    }
    settingsOpen_ = true;
    CConfigDlg dialog(this, context_);
    const int result = context_.runModal(dialog);
    settingsOpen_ = false;
    if (result == QDialog::Accepted) {
        RegisterBossKey();
    }
}

void CMainDlg::Logout() {
    if (isMinimized()) {
        showNormal();
    }
    // The session answers a requested disconnect with OnLoginResult(false, 17), which
    // switches the panels; without a connection there is nothing to wait for.
    if (!context_.session->Logout()) {
        HandleLoginResult(false, 17);
    }
}

void CMainDlg::OpenAbout() {
    CAboutDlg dialog(this);
    context_.runModal(dialog);
}

bool CMainDlg::TrayUsable() const {
    return tray_->Created() && context_.trayAvailable();
}

// Without a tray nothing could bring a hidden window back: it goes to the task bar.
void CMainDlg::HideToTray() {
    if (TrayUsable()) {
        hide();
    } else if (!isMinimized()) {
        showMinimized();
    }
}

void CMainDlg::BringForward(const std::string& activationToken) {
    if (!activationToken.empty()) {
        // Qt's Wayland platform raises the next window it activates with this token.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    }
    if (bossKeyHidden_) {
        tray_->AddAgain();
        bossKeyHidden_ = false;
        emit unhidden();
    }
    showNormal();
    if (docked_) {
        move(frameGeometry().left(), kDockTrigger);
        docked_ = false;
    }
    raise();
    activateWindow();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (exiting_) {
        event->accept();
        return;
    }
    event->ignore();
    OnClose();
}

void CMainDlg::OnClose() {
    AppSettings& s = *context_.settings;
    if (s.closeHint == 1) {
        CCloseHintDlg dialog(this, s);
        if (context_.runModal(dialog) != QDialog::Accepted) {
            return;
        }
    }
    if (s.closeMode == 1) {
        ExitProgram();
    } else {
        QTimer::singleShot(0, this, &CMainDlg::HideToTray);
    }
}

void CMainDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising hides the window where the tray can bring it back.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QTimer::singleShot(0, this, &CMainDlg::HideToTray);
    }
}

void CMainDlg::OnHotKey(int id) {
    if (id != kBossHotKeyId) {
        return;
    }
    if (isVisible()) {
        hide();
        tray_->Remove();
        bossKeyHidden_ = true;
    } else {
        showNormal();
        raise();
        activateWindow();
        tray_->AddAgain();
        bossKeyHidden_ = false;
        emit unhidden();
    }
}

void CMainDlg::OnTrayLeftButton() {
    if (unread_ > 0) {
        OpenMessageBox();
    }
}

void CMainDlg::OpenMessageBox() {
    if (contactPanel_) {
        contactPanel_->OpenMessageBox();
        unread_ = 0;
        ShowUnreadInWindow();
    }
}

// ---- Timer 103 ----------------------------------------------------------------------

void CMainDlg::OnTimer() {
    Flash();
    ShowUnreadInWindow();
    if (context_.placesWindows) {
        Dock();
    }
    const bool trayHost = context_.trayAvailable();
    if (trayHost && !trayHostSeen_) {
        ReAddTrayIcon();
    }
    // The tray went away with the window hidden in it: the window comes back to the task
    // bar. One the boss key hid stays hidden; the key brings it back.
    if (!trayHost && trayHostSeen_ && !isVisible() && !bossKeyHidden_ && !exiting_) {
        showMinimized();
    }
    trayHostSeen_ = trayHost;
}

void CMainDlg::ShowUnreadInWindow() {
    const int unread = unread_.load();
    if (contactPanel_ != nullptr) {
        if (auto* entry = contactPanel_->Widget()->findChild<QAction*>(
                QString::number(ids::kCmdMessageBox))) {
            entry->setText(unread > 0 ? QStringLiteral("消息盒子(%1)").arg(unread)
                                      : QStringLiteral("消息盒子"));
        }
    }
    tray_->SetTip(TrayTip(trayMember_, unread));
    const int inTitle = TrayUsable() ? 0 : unread;
    if (inTitle == unreadShown_) {
        return;
    }
    // Where no tray icon can flash, the desktop marks the window as asking for attention.
    if (inTitle > unreadShown_ && inTitle > 0) {
        QApplication::alert(this);
    }
    unreadShown_ = inTitle;
    setWindowTitle(inTitle > 0 ? QStringLiteral("(%1) ").arg(inTitle) + WindowTitle()
                               : WindowTitle());
}

void CMainDlg::Flash() {
    if (unread_ > 0) {
        mainIconShown_ = !mainIconShown_;
        tray_->SetIcon(mainIconShown_ ? mainIcon_ : alternateIcon_,
                       mainIconShown_ ? ids::kIconMain : ids::kIconAlternate);
    } else if (!mainIconShown_) {
        mainIconShown_ = true;
        tray_->SetIcon(mainIcon_, ids::kIconMain);
    }
}

void CMainDlg::Dock() {
    const QRect frame = frameGeometry();
    const bool cursorInside = frame.contains(context_.cursorPos());
    if (docked_ && cursorInside) {
        move(frame.left(), 0);
        docked_ = false;
    } else if (!docked_ && frame.top() < kDockTrigger && !cursorInside && !isMinimized()) {
        move(frame.left(), kDockStrip - frame.height());
        docked_ = true;
    }
}

// A tray host that came (back): the icon is added again, also one the boss key removed.
void CMainDlg::ReAddTrayIcon() {
    if (!tray_->Created()) {
        tray_->Create(mainIconShown_ ? mainIcon_ : alternateIcon_,
                      mainIconShown_ ? ids::kIconMain : ids::kIconAlternate, trayMenu_, true);
        return;
    }
    tray_->Remove();
    tray_->AddAgain();
}

// ---- Exit ---------------------------------------------------------------------------

void CMainDlg::ExitProgram() {
    if (exiting_) {
        return;
    }
    exiting_ = true;
    panelsReady_ = false;
    tray_->Delete();
    // Detached first, so no session call can wait on this thread from now on; a
    // logged-in session is then asked to end.
    detached_ = true;
    context_.session->Detach();
    if (context_.loginFlow->LoggedIn()) {
        context_.session->Logout();
    }
    AppSettings& s = *context_.settings;
    const QRect frame = frameGeometry();
    s.x = frame.left();
    s.y = frame.top();
    s.width = width();
    s.height = height();
    context_.session->WaitForLoginThread(context_.loginThreadWaitMs);
    timer_->stop();
    if (hotKeyRegistered_ && context_.hotKey) {
        context_.hotKey->Unregister(kBossHotKeyId);
        hotKeyRegistered_ = false;
    }
    delete contactPanel_->Widget();
    contactPanel_ = nullptr;
    delete loginPanel_;
    loginPanel_ = nullptr;
    if (context_.releaseOnExit) {
        context_.releaseOnExit();
    }
    hide();
    if (context_.ended) {
        context_.ended();
    }
}
