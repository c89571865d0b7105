#pragma once
// The login panel: account and password, the login with its animation and status texts,
// the reconnect countdown, the links to the site's pages and the connection settings, and
// the login-state mutex (kLoginStateMutexName) that tells other programs, the browser
// control among them, that the member is logged in.
#include <QWidget>
#include <cstdint>
#include <string>

#include "controllers/LoginOutcome.h"
#include "controllers/SingleInstance.h"
#include "platform/NamedMutex.h"
#include "ui/app/UiContext.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QTimer;
class CHyperLink;

// The design's ILoginWnd.
class ILoginWnd {
public:
    virtual void OnLoginResult(const LoginOutcome& outcome) = 0;
    virtual void ShowStatus(const std::string& text) = 0;

protected:
    ~ILoginWnd() = default;
};

class CLoginDlg : public QWidget, public ILoginWnd {
    Q_OBJECT
public:
    // State values.
    static constexpr int kIdle = 0;
    static constexpr int kLoggingIn = -1;
    static constexpr int kLoggedIn = 1;

    CLoginDlg(QWidget* parent, const UiContext& context);
    ~CLoginDlg() override;

    // GUI thread: what the login flow decided about a result of the session.
    void OnLoginResult(const LoginOutcome& outcome) override;
    void ShowStatus(const std::string& text) override;

    // Timer 102, once a second: spinner, cancel text, reconnect countdown. The first step
    // runs as soon as the panel is up, so an automatic login does not wait a second.
    void OnTimer();
    void Login();
    // The running login is this panel's own: it shows it running and takes its result.
    // Login ends with it; the program calls it for the login it started before the panel
    // existed.
    void AdoptRunningLogin();
    void Cancel();
    int State() const { return state_; }
    // The text of the balloon tip last shown on the account edit (empty when none).
    QString BalloonText() const { return balloon_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void ShowIdleLook();
    void ShowLoggingInLook();
    // A failed open only beeps.
    void OpenLink(const std::string& url);
    void OpenConnectionSettings();
    void ShowAccountBalloon();
    void TakeSavedPasswords(const LoadedPasswords& loaded);

    UiContext context_;
    int state_ = kIdle;
    uint64_t lastFailure_ = 0;
    bool failedBefore_ = false;
    // No login by the timer until the member logs in by hand (the account logged in
    // elsewhere and took the session).
    bool waitsForMember_ = false;
    uint64_t loginStarted_ = 0;
    int spinnerIndex_ = 0;
    NamedMutex loginState_;
    QString balloon_;

    QLabel* logo_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QLineEdit* account_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* animation_ = nullptr;
    QMovie* movie_ = nullptr;
    QLabel* spinner_ = nullptr;
    QCheckBox* saveAccount_ = nullptr;
    QCheckBox* autoConnect_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* status_ = nullptr;
    CHyperLink* links_[4] = {};
    QTimer* timer_ = nullptr;
};
