#include "ui/mainwindow/CMainDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "controllers/LoginFlow.h"
#include "ui/contact/IContactPanel.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "ui/mainwindow/CAboutDlg.h"
#include "ui/mainwindow/CCloseHintDlg.h"
#include "ui/mainwindow/CConfigDlg.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/mainwindow/CTrayIcon.h"
#include "ui/mainwindow/MainWindowPlacement.h"
#include "ui/mainwindow/TrayPresence.h"
#include "ui/res/ids.h"

namespace {

constexpr int kMinWidth = 282;
constexpr int kMinHeight = 380;

QString WindowTitle() {
    return QStringLiteral("Veloria网桌面 %1").arg(QString::fromLatin1(kClientVersion));
}

}  // namespace

CMainDlg::CMainDlg(const UiContext& context)
    : QWidget(nullptr),
      context_(context),
      bossKey_(context_.hotKey),
      docking_(*this, context_.cursorPos) {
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
    loginPanel_ = new CLoginDlg(this, context_);
    contactPanel_ = context_.makeContactPanel(this, this);
    QWidget* panel = contactPanel_->Widget();
    if (panel->metaObject()->indexOfSignal("command(int)") >= 0) {
        connect(panel, SIGNAL(command(int)), this, SLOT(OnPanelCommand(int)));
    }

    tray_ = new TrayPresence(this, context_.trayAvailable);
    unreadFlash_ = std::make_unique<UnreadFlash>(*this, *tray_, WindowTitle());
    connect(tray_, &TrayPresence::command, this, &CMainDlg::OnCommand);
    connect(tray_->Icon(), &CTrayIcon::leftButtonDown, this, &CMainDlg::OnTrayLeftButton);
    setWindowIcon(ResourceIcon(ids::kIconMain));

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
    // Last: a login that started before the window reports from now on.
    context_.loginFlow->AttachView(this, [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    });
}

CMainDlg::~CMainDlg() {
    context_.loginFlow->DetachView(this);
    panelsReady_ = false;
}

void CMainDlg::OnPanelCommand(int id) {
    OnCommand(id);
}

CTrayIcon* CMainDlg::Tray() const {
    return tray_->Icon();
}

QMenu* CMainDlg::TrayMenu() const {
    return tray_->Menu();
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
    const int error = bossKey_.Register(context_.settings->mainWndHotKey);
    if (error != 0) {
        ShowMessageBox(context_.runModal, this, windowTitle(),
                       QStringLiteral("注册热键失败,代码:%1").arg(error), QMessageBox::Critical);
    }
}

// ---- ILoginView and IMainWnd --------------------------------------------------------

void CMainDlg::ShowLoginResult(LoginChange change, const LoginOutcome& outcome) {
    switch (change) {
        case LoginChange::LoggedIn:
            UpdateTrayTip(context_.settings->memberId, std::string());
            ShowContactPanel();
            contactPanel_->OnLoginReady();
            loginPanel_->OnLoginResult(outcome);
            break;
        case LoginChange::Reconnected:
            contactPanel_->OnLoginReady();
            break;
        case LoginChange::Lost:
            contactPanel_->OnLoginLost();
            ShowLoginPanel();
            loginPanel_->OnLoginResult(outcome);
            break;
        case LoginChange::Failed:
            loginPanel_->OnLoginResult(outcome);
            break;
    }
}

void CMainDlg::ShowLoginStatus(const std::string& text) {
    loginPanel_->ShowStatus(text);
}

void CMainDlg::ShowOwnProfile(const std::string& nickname) {
    contactPanel_->OnOwnProfile(nickname);
}

void CMainDlg::UpdateTrayTip(std::string userId, std::string profileText) {
    const std::string nick = profileText.substr(0, profileText.find('('));
    const QString member = ToQt(nick) + QStringLiteral("(") + ToQt(userId) + QStringLiteral(")");
    // From any thread: queued to the window, which a GUI-thread call reaches as well.
    QMetaObject::invokeMethod(
        this, [this, member] { tray_->SetMember(member, unreadFlash_->Count()); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void CMainDlg::AddUnread() {
    if (contactPanel_ && contactPanel_->MessageBoxVisible()) {
        return;
    }
    unreadFlash_->Add();
}

void CMainDlg::RemoveUnread() {
    unreadFlash_->Remove();
}

// ---- Panels -------------------------------------------------------------------------

void CMainDlg::ShowLoginPanel() {
    loginPanelShown_ = true;
    loginPanel_->show();
    contactPanel_->Widget()->hide();
    contactPanel_->ResetToLoggedOut();
    TrayMenu()->findChild<QAction*>(QString::number(ids::kCmdSettings))->setEnabled(false);
    emit panelChanged(false);
}

void CMainDlg::ShowContactPanel() {
    loginPanelShown_ = false;
    loginPanel_->hide();
    contactPanel_->Widget()->show();
    TrayMenu()->findChild<QAction*>(QString::number(ids::kCmdSettings))->setEnabled(true);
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
    ComeForward();
    if (!loginPanelShown_) {
        contactPanel_->ReshowSelectedPage();
    }
}

void CMainDlg::ComeForward() {
    showNormal();
    docking_.Undock();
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
    context_.loginFlow->Logout();
}

void CMainDlg::OpenAbout() {
    CAboutDlg dialog(this);
    context_.runModal(dialog);
}

// Without a tray nothing could bring a hidden window back: it goes to the task bar.
void CMainDlg::HideToTray() {
    if (tray_->Usable()) {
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
        Unhide();
    }
    ComeForward();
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
        tray_->Icon()->Remove();
        bossKeyHidden_ = true;
    } else {
        showNormal();
        raise();
        activateWindow();
        Unhide();
    }
}

void CMainDlg::Unhide() {
    tray_->Icon()->AddAgain();
    bossKeyHidden_ = false;
    emit unhidden();
}

void CMainDlg::OnTrayLeftButton() {
    if (unreadFlash_->Count() > 0) {
        OpenMessageBox();
    }
}

void CMainDlg::OpenMessageBox() {
    if (contactPanel_) {
        contactPanel_->OpenMessageBox();
        unreadFlash_->Clear();
        ShowUnread();
    }
}

// ---- Timer 103 ----------------------------------------------------------------------

void CMainDlg::OnTimer() {
    unreadFlash_->Flash();
    ShowUnread();
    if (context_.placesWindows) {
        docking_.Follow();
    }
    // The tray went away with the window hidden in it: the window comes back to the task
    // bar. One the boss key hid stays hidden; the key brings it back.
    if (tray_->HostGone() && !isVisible() && !bossKeyHidden_ && !exiting_) {
        showMinimized();
    }
}

void CMainDlg::ShowUnread() {
    if (contactPanel_ != nullptr) {
        if (auto* entry = contactPanel_->Widget()->findChild<QAction*>(
                QString::number(ids::kCmdMessageBox))) {
            const int unread = unreadFlash_->Count();
            entry->setText(unread > 0 ? QStringLiteral("消息盒子(%1)").arg(unread)
                                      : QStringLiteral("消息盒子"));
        }
    }
    unreadFlash_->Show();
}

// ---- Exit ---------------------------------------------------------------------------

void CMainDlg::ExitProgram() {
    if (exiting_) {
        return;
    }
    exiting_ = true;
    panelsReady_ = false;
    tray_->Icon()->Delete();
    // First, so no session call waits on this thread from now on.
    context_.loginFlow->DetachView(this);
    AppSettings& s = *context_.settings;
    const QRect frame = frameGeometry();
    s.x = frame.left();
    s.y = frame.top();
    s.width = width();
    s.height = height();
    timer_->stop();
    bossKey_.Unregister();
    // The panels go once the IM session no longer reports to them.
    context_.releaseOnExit([this] {
        delete contactPanel_->Widget();
        contactPanel_ = nullptr;
        delete loginPanel_;
        loginPanel_ = nullptr;
    });
    hide();
    if (context_.ended) {
        context_.ended();
    }
}
