/*
 * Shows the login panel in one of two looks. The idle look has the account fields and the login
 * button; the logging-in look has the animation, the spinner and a cancel button in the same
 * place. Login hands the account to the context's loginFlow and switches looks. OnLoginResult
 * returns to the idle look and records success or failure. A one-second timer turns the spinner
 * while logging in and, when the settings connect by themselves, starts logins from idle, waiting
 * kReconnectAfterMs after a failure. Passwords loaded later from the keyring arrive through
 * TakeSavedPasswords.
 */
#include "ui/mainwindow/CLoginDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include "controllers/LoginFlow.h"
#include "platform/DebugOutput.h"
#include "settings/AppSettings.h"
#include "ui/controls/CHyperLink.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "ui/mainwindow/CConnConfDlg.h"
#include "ui/res/ids.h"
#include "web/SiteLinks.h"

namespace {

constexpr int kEditLimit = 49;
constexpr uint64_t kCancelTextAfterMs = 8000;
constexpr uint64_t kReconnectAfterMs = 20000;
constexpr int kLogoWidth = 188;
constexpr int kLogoHeight = 124;
constexpr int kAnimationTop = 180;
constexpr int kSpinnerTop = 230;
constexpr int kLinksMinHeight = 445;
constexpr int kBalloonMs = 5000;
// Four frames, stepped one per timer tick through spinnerIndex_.
const char* const kSpinner[] = {"/", "—", "\\", "|"};

// Centres with integer division. For example, a panel 300 wide and a control 140 wide put the
// control at x 80.
void CentreHorizontally(QWidget* control, int width) {
    control->move((width - control->width()) / 2, control->y());
}

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent, const UiContext& context)
    : QWidget(parent), context_(context) {
    setObjectName(QString::number(ids::kLoginDlg));
    resize(DluSize(187, 310));
    BuildControls();

    account_->setText(ToQt(context_.settings->userName));
    password_->setText(ToQt(context_.settings->password));
    saveAccount_->setChecked(context_.settings->saveAccount != 0);
    autoConnect_->setChecked(context_.settings->startAutoConnect != 0);
    // This also hides the cancel button that shares the login button's rectangle.
    ShowIdleLook();
    if (context_.whenPasswordsLoaded) {
        // The application outlives the panel, so the answer can always be queued to it.
        context_.whenPasswordsLoaded([panel = QPointer(this)](const LoadedPasswords& loaded) {
            // The QPointer drops the answer if the panel is destroyed before the queued call runs.
            QMetaObject::invokeMethod(
                qApp,
                [panel, loaded] {
                    if (panel) {
                        panel->TakeSavedPasswords(loaded);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CLoginDlg::OnTimer);
    // Without runTimers the timer exists but never starts, so nothing logs in by itself. With it,
    // the zero-delay shot runs the first tick as soon as the event loop does, not a second later.
    if (context_.runTimers) {
        timer_->start();
        QTimer::singleShot(0, this, &CLoginDlg::OnTimer);
    }
}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::BuildControls() {
    logo_ = new QLabel(this);
    logo_->setObjectName(QString::number(ids::kLoginLogo));
    logo_->setGeometry(0, 0, kLogoWidth, kLogoHeight);
    logo_->setPixmap(ResourcePixmap(ids::kLogo));

    accountLabel_ = MakeControl<QLabel>(this, ids::kLoginAccountLabel, QRect(22, 86, 140, 10),
                                        QStringLiteral("注册邮箱/认证过的手机号码:"));
    account_ = MakeControl<QLineEdit>(this, ids::kLoginAccount, QRect(22, 97, 140, 14));
    account_->setMaxLength(kEditLimit);
    passwordLabel_ = MakeControl<QLabel>(this, ids::kLoginPasswordLabel, QRect(22, 115, 24, 10),
                                         QStringLiteral("密码:"));
    passwordLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    password_ = MakeControl<QLineEdit>(this, ids::kLoginPassword, QRect(22, 126, 140, 14));
    password_->setMaxLength(kEditLimit);
    password_->setEchoMode(QLineEdit::Password);
    // Screen readers name each field by its label.
    accountLabel_->setBuddy(account_);
    passwordLabel_->setBuddy(password_);

    animation_ = new QLabel(this);
    animation_->setObjectName(QString::number(ids::kLoginAnimationCtrl));
    // The movie is parented to the panel and the label only shows it. Jumping to frame 0 gives a
    // pixmap whose size the label takes, so resizeEvent can centre it.
    movie_ = new QMovie(ResourceFile(ids::kLoginAnimation), QByteArray(), this);
    animation_->setMovie(movie_);
    movie_->jumpToFrame(0);
    animation_->resize(movie_->currentPixmap().size());
    animation_->setAttribute(Qt::WA_TranslucentBackground);
    spinner_ = MakeControl<QLabel>(this, ids::kLoginSpinner, QRect(40, 150, 108, 10));
    spinner_->setAlignment(Qt::AlignCenter);
    // The turning character is drawn; a screen reader says what is going on.
    spinner_->setAccessibleName(QStringLiteral("正在登录"));

    saveAccount_ = MakeControl<QCheckBox>(this, ids::kLoginSaveAccount, QRect(22, 146, 100, 10),
                                          QStringLiteral("记住帐号"));
    autoConnect_ = MakeControl<QCheckBox>(this, ids::kLoginAutoConnect, QRect(22, 158, 100, 10),
                                          QStringLiteral("自动连接"));
    loginButton_ = MakeControl<QPushButton>(this, ids::kLoginButton, QRect(62, 176, 64, 16),
                                            QStringLiteral("登录"));
    loginButton_->setDefault(true);
    // Same rectangle as the login button, so each look shows one of the two.
    cancelButton_ = MakeControl<QPushButton>(this, ids::kLoginCancel, QRect(62, 176, 64, 16),
                                             QStringLiteral("正在登录..."));
    status_ = MakeControl<QLabel>(this, ids::kLoginStatus, QRect(8, 198, 171, 20));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);

    const std::pair<int, const char*> links[] = {{ids::kLinkJoin, "免费注册"},
                                                 {ids::kLinkForgot, "忘记密码"},
                                                 {ids::kLinkFeedback, "意见反馈"},
                                                 {ids::kLinkConnSettings, "登录设置"}};
    // links_ has four entries matching this table, and resizeEvent moves and hides them.
    for (int i = 0; i < 4; ++i) {
        links_[i] = MakeControl<CHyperLink>(this, links[i].first, QRect(72, 250 + 12 * i, 44, 10),
                                            QString::fromUtf8(links[i].second));
        links_[i]->setAlignment(Qt::AlignCenter);
    }
    connect(links_[0], &CHyperLink::clicked, this, [this] { OpenLink(JoinPageUrl()); });
    connect(links_[1], &CHyperLink::clicked, this, [this] { OpenLink(ForgotPageUrl()); });
    connect(links_[2], &CHyperLink::clicked, this, [this] { OpenLink(FeedbackPageUrl()); });
    connect(links_[3], &CHyperLink::clicked, this, &CLoginDlg::OpenConnectionSettings);

    connect(loginButton_, &QPushButton::clicked, this, &CLoginDlg::Login);
    connect(cancelButton_, &QPushButton::clicked, this, &CLoginDlg::Cancel);
    // Enter in either edit is the default button.
    connect(account_, &QLineEdit::returnPressed, this, &CLoginDlg::Login);
    connect(password_, &QLineEdit::returnPressed, this, &CLoginDlg::Login);
    // These use clicked, not toggled, so the setChecked calls in the constructor do not write the
    // settings; only the member's clicks do.
    connect(saveAccount_, &QCheckBox::clicked, this,
            [this](bool on) { context_.settings->saveAccount = on ? 1 : 0; });
    connect(autoConnect_, &QCheckBox::clicked, this,
            [this](bool on) { context_.settings->startAutoConnect = on ? 1 : 0; });
}

void CLoginDlg::ShowIdleLook() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{accountLabel_, passwordLabel_, account_, password_,
                                         saveAccount_, autoConnect_, loginButton_}) {
        w->show();
    }
    loginButton_->setText(QStringLiteral("登录"));
    cancelButton_->hide();
    movie_->stop();
    animation_->hide();
    spinner_->hide();
    update();
}

void CLoginDlg::ShowLoggingInLook() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{accountLabel_, passwordLabel_, account_, password_,
                                         saveAccount_, autoConnect_, loginButton_}) {
        w->hide();
    }
    cancelButton_->setText(QStringLiteral("正在登录..."));
    cancelButton_->show();
    animation_->show();
    movie_->start();
    spinner_->show();
    update();
}

void CLoginDlg::Login() {
    const std::string account = FromQt(account_->text());
    const std::string password = FromQt(password_->text());
    // Login does nothing while either field is empty, including when OnTimer calls it, so
    // auto-connect tries again each second until both are filled.
    if (account.empty() || password.empty()) {
        return;
    }
    status_->clear();
    // The timer never logs in while it waits for the member, so this is the member's own choice.
    waitsForMember_ = false;
    // After StartLogin, AdoptRunningLogin switches the look and starts the clock that OnTimer
    // measures the cancel text against.
    context_.loginFlow->StartLogin(account, password);
    AdoptRunningLogin();
}

void CLoginDlg::AdoptRunningLogin() {
    state_ = kLoggingIn;
    ShowLoggingInLook();
    loginStarted_ = context_.tick();
}

// The keyring answers while the panel is up: what it gave fills what is still empty, the
// password edit only while the member has typed neither a password nor another account.
void CLoginDlg::TakeSavedPasswords(const LoadedPasswords& loaded) {
    DebugOutput("lumora_talk: keyring answered");
    AppSettings& settings = *context_.settings;
    // The proxy password is taken only when none is set yet, whatever happens to the account part.
    if (loaded.proxy && settings.proxyPassword.empty()) {
        settings.proxyPassword = *loaded.proxy;
    }
    // A password already in the settings wins, and nothing else changes.
    if (!loaded.account || !settings.password.empty()) {
        return;
    }
    settings.password = *loaded.account;
    // For example, if the member has edited the account field, the settings get the password but
    // the edit stays empty.
    if (state_ == kIdle && password_->text().isEmpty() &&
        account_->text() == ToQt(settings.userName)) {
        password_->setText(ToQt(settings.password));
        if (context_.runTimers) {
            OnTimer();  // a saved account that connects by itself logs in now
        }
    }
}

void CLoginDlg::Cancel() {
    // When CancelLogin refuses, the panel keeps the logging-in look.
    if (context_.loginFlow->CancelLogin()) {
        ShowIdleLook();
    }
}

void CLoginDlg::OnTimer() {
    const uint64_t now = context_.tick();
    if (state_ == kLoggingIn) {
        spinner_->setText(
            QStringLiteral("正在登录 %1").arg(QString::fromUtf8(kSpinner[spinnerIndex_])));
        spinnerIndex_ = (spinnerIndex_ + 1) % 4;
        // For the first kCancelTextAfterMs of a login the button reads "正在登录...", then "取消".
        // Clicking it calls Cancel either way.
        cancelButton_->setText(now - loginStarted_ < kCancelTextAfterMs
                                   ? QStringLiteral("正在登录...")
                                   : QStringLiteral("取消"));
        return;
    }
    // Only the idle state logs in by itself. The logged-in state never does, nor a failure whose
    // outcome did not ask to reconnect.
    if (state_ == kIdle && !waitsForMember_ && context_.settings->ConnectsByItself()) {
        const uint64_t elapsed = now - lastFailure_;
        // The first attempt, before any failure, runs at once. For example, 7500 ms after a
        // failure the button reads "13秒 后连接" (20 - 7), and once elapsed passes kReconnectAfterMs,
        // Login runs.
        if (!failedBefore_ || elapsed > kReconnectAfterMs) {
            Login();
        } else {
            loginButton_->setText(
                QStringLiteral("%1秒 后连接").arg(20 - static_cast<int>(elapsed / 1000)));
        }
    }
}

void CLoginDlg::OnLoginResult(const LoginOutcome& outcome) {
    if (outcome.statusText) {
        status_->setText(ToQt(*outcome.statusText));
    }
    // loginState_ is closed on every outcome and created again under kLoginStateMutexName only
    // after success, which is also the only case that saves the settings.
    loginState_.Close();
    if (outcome.succeeded) {
        state_ = kLoggedIn;
        context_.saveSettings(*context_.settings);
        loginState_.Create(kLoginStateMutexName);
    } else {
        state_ = kIdle;
        lastFailure_ = context_.tick();
        failedBefore_ = true;
        // A failure the flow will not retry sets waitsForMember_, which stops the timer's logins
        // until the member presses login.
        waitsForMember_ = !outcome.reconnects;
    }
    // run takes the outcome's runMark on success and failure alike.
    context_.settings->run = outcome.runMark;
    ShowIdleLook();
    // Once the account edit is back on screen: a tip over a hidden edit is never seen.
    if (outcome.accountHint) {
        ShowAccountBalloon();
    }
}

void CLoginDlg::ShowStatus(const std::string& text) {
    status_->setText(ToQt(text));
}

void CLoginDlg::ShowAccountBalloon() {
    balloon_ = QStringLiteral(
        "如果您使用的非Veloria网注册帐号（比如：人人网帐号），请先登录网站进入“账户设置”，"
        "修改“邮箱地址”和“修改密码”后就可以登录了。");
    // It stays until the member types or clicks, or for kBalloonMs.
    QToolTip::showText(account_->mapToGlobal(QPoint(account_->width() / 2, account_->height())),
                       QStringLiteral("<b>登录提示</b><br>") + balloon_, account_, QRect(),
                       kBalloonMs);
}

void CLoginDlg::OpenLink(const std::string& url) {
    // When the page cannot be opened, the panel beeps if the context provides a beep.
    if (!OpenSitePage(url) && context_.beep) {
        context_.beep();
    }
}

void CLoginDlg::OpenConnectionSettings() {
    // The dialog gets the panel's own context, so proxy changes land in the same settings record
    // this panel logs in with.
    CConnConfDlg dialog(this, context_);
    context_.runModal(dialog);
}

void CLoginDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    // The logo keeps its fixed size, centred at the top. The animation and spinner are centred at
    // the fixed tops kAnimationTop and kSpinnerTop.
    logo_->setGeometry((cx - kLogoWidth) / 2, 0, kLogoWidth, kLogoHeight);
    animation_->move((cx - animation_->width()) / 2, kAnimationTop);
    spinner_->move((cx - spinner_->width()) / 2, kSpinnerTop);
    CentreHorizontally(account_, cx);
    // Labels and check boxes line up with the centred account edit's left edge and keep their own
    // heights.
    const int left = account_->x();
    for (QWidget* w :
         std::initializer_list<QWidget*>{password_, status_, loginButton_, cancelButton_}) {
        CentreHorizontally(w, cx);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{accountLabel_, passwordLabel_, saveAccount_,
                                                      autoConnect_}) {
        w->move(left, w->y());
    }
    // The links show only when the panel is at least kLinksMinHeight tall, anchored to the bottom.
    // For example, a height of 500 puts them at 410, 430, 450 and 470.
    const bool roomForLinks = cy >= kLinksMinHeight;
    for (int i = 0; i < 4; ++i) {
        links_[i]->setVisible(roomForLinks);
        if (roomForLinks) {
            links_[i]->move(links_[i]->x(), cy - 90 + 20 * i);
        }
    }
}
