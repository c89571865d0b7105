// The main window and login panel with the real IM session against the site stand-in and
// its prosody: a login, the logout, a wrong password and the exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "controllers/ClientLoginStepsFor.h"
#include "im/CIM.h"
#include "platform/NamedMutex.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFile.h"
#include "tests/integration/DevSiteSuite.h"
#include "ui/contact/IContactPanel.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/mainwindow/CMainDlg.h"
#include "ui/res/ids.h"
#include "ui/tests/FakeContactPanel.h"
#include "ui/tests/UiTestSupport.h"

namespace {

constexpr int kLoginWaitMs = 15000;
// What the program's exit gives the login thread.
constexpr int kLoginThreadWaitMs = 1000;

// Fixture pairing a real CIM session with a main window, both wired to the global AppSettings
// instance. Settings the window saves are therefore the same ones the tests read back from
// setup.ini in the site folder.
class LoginSessionTest : public DevSiteSuite {
protected:
    // The fatal assertion returns from SetUp when the suite has no site, so nothing below runs
    // against a missing folder.
    void SetUp() override {
        ASSERT_NE(site_, nullptr);
        AppSettings& settings = AppSettings::Instance();
        // Resetting the singleton to defaults before loading keeps values written by an earlier
        // test out of this one.
        settings = AppSettings();
        LoadSettings(settings, site_->Folder());
        im_ = std::make_unique<CIM>(ClientLoginStepsFor(AppSettings::Instance()));
        // The session is handed to the flow before Context() is taken and the window built, so the
        // window's flow drives this real session.
        bed_.shared.flow.SetSession(im_.get());
        context_ = bed_.Context();
        // The bed's own settings are replaced by the singleton, so the window and the session's
        // login steps share one object.
        context_.settings = &settings;
        context_.saveSettings = [](const AppSettings& s) { return SaveSettings(s, false); };
        // On exit, the login thread is given up to kLoginThreadWaitMs to finish.
        context_.releaseOnExit = ExitOver(bed_.shared.flow, settings, kLoginThreadWaitMs);
        context_.makeContactPanel = [](QWidget* parent, IMainWnd* mainWnd) -> IContactPanel* {
            return new FakeContactPanel(parent, mainWnd, AppSettings::Instance());
        };
        window_ = std::make_unique<CMainDlg>(context_);
        window_->show();
    }
    // LoginPanel() is null once the program has exited, so the exit runs only for tests that did
    // not already exit. The window is destroyed before im_ because the flow holds im_ by raw
    // pointer.
    void TearDown() override {
        if (window_ && window_->LoginPanel()) {
            window_->ExitProgram();
        }
        window_.reset();
        im_.reset();
    }

    // Fills in the panel's fields and clicks the button. The login then proceeds on its own, so
    // callers must poll with WaitUntil.
    void LogIn(const char* account, const char* password) {
        CLoginDlg* panel = window_->LoginPanel();
        FindControl<QLineEdit>(panel, ids::kLoginAccount)->setText(QString::fromUtf8(account));
        FindControl<QLineEdit>(panel, ids::kLoginPassword)->setText(QString::fromUtf8(password));
        FindControl<QPushButton>(panel, ids::kLoginButton)->click();
    }
    // Tray actions carry their command id as a decimal object name; triggering one matches a
    // choice from the tray menu.
    void Command(int id) {
        window_->TrayMenu()->findChild<QAction*>(QString::number(id))->trigger();
    }
    // Plain concatenation, so Folder() must already end with a separator.
    std::string SetupIni() const { return site_->Folder() + "setup.ini"; }

    WindowTestBed bed_;
    UiContext context_;
    std::unique_ptr<CIM> im_;
    std::unique_ptr<CMainDlg> window_;
};

TEST_F(LoginSessionTest, LoginSwapsPanelsSavesAndHoldsTheMutexUntilLogout) {
    LogIn(DemoAccount::kEmail, DemoAccount::kPassword);
    ASSERT_TRUE(WaitUntil([&] { return !window_->LoginPanelShown(); }, kLoginWaitMs));
    EXPECT_EQ(window_->LoginPanel()->State(), CLoginDlg::kLoggedIn);
    // The named mutex exists only while the session is logged in; the check after logout expects
    // it gone.
    EXPECT_TRUE(NamedMutex::Exists(kLoginStateMutexName));
    EXPECT_EQ(IniValue(SetupIni(), "user", "name"), DemoAccount::kEmail);
    EXPECT_EQ(IniValue(SetupIni(), "user", "id"), std::to_string(DemoAccount::kUid));

    // The nickname of the member's vCard reaches the panel.
    auto* profile =
        FindControl<QLabel>(window_->ContactPanel()->Widget(), ids::kContactProfileLine);
    // The profile line must hold the uid in parentheses and must not start with '('. For example,
    // "nick(10001)" passes, but a bare "(10001)" fails, since it means the vCard nickname has not
    // arrived yet.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return profile->text().contains(QStringLiteral("(10001)")) &&
                   !profile->text().startsWith(QLatin1Char('('));
        },
        kLoginWaitMs))
        << profile->text().toStdString();
    SaveScreenshot(*window_, "main-window-logged-in-devsite");

    // Logout goes through the tray command, the same path a user takes.
    Command(ids::kCmdLogout);
    ASSERT_TRUE(WaitUntil([&] { return window_->LoginPanelShown(); }, kLoginWaitMs));
    EXPECT_FALSE(NamedMutex::Exists(kLoginStateMutexName));
    EXPECT_EQ(window_->LoginPanel()->State(), CLoginDlg::kIdle);

    Command(ids::kCmdExit);
    // The exit writes run=0 as the clean-exit mark.
    EXPECT_EQ(IniValue(SetupIni(), "im", "run"), "0");
}

TEST_F(LoginSessionTest, AWrongPasswordShowsTheBalloonWithoutACountdown) {
    LogIn(DemoAccount::kEmail, "not-the-password");
    CLoginDlg* panel = window_->LoginPanel();
    // A rejected password brings the panel back to idle without leaving the login panel.
    ASSERT_TRUE(WaitUntil([&] { return panel->State() == CLoginDlg::kIdle; }, kLoginWaitMs));
    EXPECT_TRUE(window_->LoginPanelShown());
    EXPECT_FALSE(panel->BalloonText().isEmpty());
    EXPECT_FALSE(NamedMutex::Exists(kLoginStateMutexName));
    // The clock moves 25 seconds ahead, then the timer ticks. An unchanged button label and idle
    // state show that no countdown to a retry was started.
    bed_.now += 25000;
    panel->OnTimer();
    EXPECT_EQ(FindControl<QPushButton>(panel, ids::kLoginButton)->text(), QStringLiteral("登录"));
    EXPECT_EQ(panel->State(), CLoginDlg::kIdle);
    SaveScreenshot(*window_, "main-window-wrong-password");
}

TEST_F(LoginSessionTest, ExitWhileLoggedInLogsOutAndMarksACleanExit) {
    LogIn(DemoAccount::kMobile, DemoAccount::kPassword);
    ASSERT_TRUE(WaitUntil([&] { return !window_->LoginPanelShown(); }, kLoginWaitMs));
    // run stays 1 while logged in, so a crash would leave an unclean-exit mark.
    EXPECT_EQ(IniValue(SetupIni(), "im", "run"), "1");
    Command(ids::kCmdExit);
    EXPECT_TRUE(bed_.ended);
    EXPECT_EQ(IniValue(SetupIni(), "im", "run"), "0");
    // The exit must still let the login thread end within 5 seconds.
    EXPECT_TRUE(im_->WaitForLoginThread(5000));
}

// One account on two computers (two data folders here, each with its own session): the
// second login takes the session; the first says so and stays out, even with automatic
// connection on, until its member logs in there by hand and takes the session back.
TEST_F(LoginSessionTest, AnAccountTakenElsewhereStaysOutUntilLoggedInByHand) {
    const QString replaced = QStringLiteral("您的帐号已在其他地方登录。");
    // Automatic connection is switched on first, to show that even with it the replaced window
    // does not reconnect.
    FindControl<QCheckBox>(window_->LoginPanel(), ids::kLoginAutoConnect)->click();
    ASSERT_EQ(AppSettings::Instance().startAutoConnect, 1);
    LogIn(DemoAccount::kEmail, DemoAccount::kPassword);
    ASSERT_TRUE(WaitUntil([&] { return !window_->LoginPanelShown(); }, kLoginWaitMs));

    // The second window gets its own bed, settings and session, like a second computer with its
    // own data folder.
    WindowTestBed otherBed;
    CIM otherIm(ClientLoginStepsFor(otherBed.settings));
    otherBed.shared.flow.SetSession(&otherIm);
    UiContext otherContext = otherBed.Context();
    otherContext.releaseOnExit =
        ExitOver(otherBed.shared.flow, otherBed.settings, kLoginThreadWaitMs);
    CMainDlg other(otherContext);
    other.show();
    CLoginDlg* otherPanel = other.LoginPanel();
    FindControl<QLineEdit>(otherPanel, ids::kLoginAccount)
        ->setText(QString::fromUtf8(DemoAccount::kEmail));
    FindControl<QLineEdit>(otherPanel, ids::kLoginPassword)
        ->setText(QString::fromUtf8(DemoAccount::kPassword));
    FindControl<QPushButton>(otherPanel, ids::kLoginButton)->click();
    ASSERT_TRUE(WaitUntil([&] { return !other.LoginPanelShown(); }, kLoginWaitMs));

    // The second login pushes the first window back to its login panel.
    ASSERT_TRUE(WaitUntil([&] { return window_->LoginPanelShown(); }, kLoginWaitMs));
    CLoginDlg* panel = window_->LoginPanel();
    EXPECT_EQ(FindControl<QLabel>(panel, ids::kLoginStatus)->text(), replaced);
    EXPECT_EQ(AppSettings::Instance().run, 0);
    SaveScreenshot(*window_, "main-window-account-taken-elsewhere");
    // A timer tick 25 seconds later still leaves the panel idle, with no automatic reconnect.
    bed_.now += 25000;
    panel->OnTimer();
    EXPECT_EQ(panel->State(), CLoginDlg::kIdle);
    EXPECT_EQ(FindControl<QPushButton>(panel, ids::kLoginButton)->text(), QStringLiteral("登录"));
    EXPECT_FALSE(other.LoginPanelShown());

    // A login by hand takes the session back, and the second window is now the one replaced.
    FindControl<QPushButton>(panel, ids::kLoginButton)->click();
    ASSERT_TRUE(WaitUntil([&] { return !window_->LoginPanelShown(); }, kLoginWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return other.LoginPanelShown(); }, kLoginWaitMs));
    EXPECT_EQ(FindControl<QLabel>(otherPanel, ids::kLoginStatus)->text(), replaced);
    other.ExitProgram();
    // The second window's login thread must end within 5 seconds after its exit.
    EXPECT_TRUE(otherIm.WaitForLoginThread(5000));
}

}  // namespace
