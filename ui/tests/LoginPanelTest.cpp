// The login panel over a fake session and a fake clock: what a click starts, what each
// result leaves behind, the cancel button, the reconnect countdown and the layout.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <thread>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "im/ErrorText.h"
#include "platform/NamedMutex.h"
#include "ui/controls/CHyperLink.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/res/ids.h"
#include "ui/tests/LargerText.h"
#include "ui/tests/QtWait.h"
#include "ui/tests/UiTestSupport.h"
#include "web/SiteLinks.h"

namespace {

// Every line of the file, without line ends; a missing file gives an empty list.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class LoginPanelTest : public ::testing::Test {
protected:
    // Clears the saved account and password before the panel is built, then shows it at 280 by
    // 465, a height at which the links are shown.
    void SetUp() override {
        bed.settings.userName.clear();
        bed.settings.password.clear();
        panel = std::make_unique<CLoginDlg>(nullptr, bed.Context());
        panel->resize(280, 465);
        panel->show();
    }

    template <typename T = QWidget>
    T* Control(int id) {
        return FindControl<T>(panel.get(), id);
    }
    void Type(const QString& account, const QString& password) {
        Control<QLineEdit>(ids::kLoginAccount)->setText(account);
        Control<QLineEdit>(ids::kLoginPassword)->setText(password);
    }
    QString LoginText() { return Control<QPushButton>(ids::kLoginButton)->text(); }
    // The bed's clock counts milliseconds, so each second adds 1000.
    void AdvanceSeconds(int seconds) { bed.now += static_cast<uint64_t>(seconds) * 1000; }

    WindowTestBed bed;
    std::unique_ptr<CLoginDlg> panel;
};

// With the member's larger text the panel grows with it (in the main window's size) and
// cuts no text, idle or logging in.
TEST(LoginPanelLargerTextTest, ThePanelCutsNoText) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const LargerText larger(scale);
        WindowTestBed bed;
        CLoginDlg panel(nullptr, bed.Context());
        // The panel is sized in dialog units, so its pixel size grows with the text scale.
        panel.resize(DluSize(188, 312));
        panel.show();
        EXPECT_EQ(CutTexts(panel), std::vector<std::string>{});
    }
}

TEST_F(LoginPanelTest, AnEmptyFieldStartsNothing) {
    // An empty account, an empty password, or both: none of them starts a login, the panel stays
    // idle and the account edit stays shown.
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "secret"}, {"a@b.com", ""}, {"", ""}};
    for (const auto& [account, password] : cases) {
        Type(account, password);
        QTest::mouseClick(Control<QPushButton>(ids::kLoginButton), Qt::LeftButton);
        EXPECT_TRUE(bed.session.logins.empty()) << account.toStdString();
        EXPECT_EQ(panel->State(), CLoginDlg::kIdle);
        EXPECT_FALSE(Control(ids::kLoginAccount)->isHidden());
    }
}

TEST_F(LoginPanelTest, EditsTakeAtMost49Characters) {
    const QString longText(60, QLatin1Char('x'));
    // Typing 60 characters leaves 49 in each edit.
    QTest::keyClicks(Control<QLineEdit>(ids::kLoginAccount), longText);
    QTest::keyClicks(Control<QLineEdit>(ids::kLoginPassword), longText);
    EXPECT_EQ(Control<QLineEdit>(ids::kLoginAccount)->text().size(), 49);
    EXPECT_EQ(Control<QLineEdit>(ids::kLoginPassword)->text().size(), 49);
}

TEST_F(LoginPanelTest, LoginSwitchesToTheLoggingInLookAndCancelFollowsTheSession) {
    Type("demo@veloria.com", "demo1234");
    QTest::mouseClick(Control<QPushButton>(ids::kLoginButton), Qt::LeftButton);
    ASSERT_EQ(bed.session.logins.size(), 1u);
    EXPECT_EQ(bed.session.logins[0].first, "demo@veloria.com");
    EXPECT_EQ(panel->State(), CLoginDlg::kLoggingIn);
    auto* cancel = Control<QPushButton>(ids::kLoginCancel);
    EXPECT_TRUE(Control(ids::kLoginAccount)->isHidden());
    EXPECT_FALSE(cancel->isHidden());
    EXPECT_FALSE(Control(ids::kLoginAnimationCtrl)->isHidden());

    // "正在登录..." for the first 8 s, then "取消"; the spinner turns each second.
    const std::vector<std::tuple<int, QString, QString>> steps = {{1, "正在登录...", "正在登录 /"},
                                                                  {3, "正在登录...", "正在登录 —"},
                                                                  {3, "正在登录...", "正在登录 \\"},
                                                                  {2, "取消", "正在登录 |"},
                                                                  {1, "取消", "正在登录 /"}};
    for (const auto& [seconds, cancelText, spinnerText] : steps) {
        AdvanceSeconds(seconds);
        panel->OnTimer();
        EXPECT_EQ(cancel->text(), cancelText);
        EXPECT_EQ(Control<QLabel>(ids::kLoginSpinner)->text(), spinnerText);
    }
    SaveScreenshot(*panel, "login-panel-logging-in");

    // A cancel the session refuses leaves everything as it is; one it takes goes idle,
    // with the state left for the session's next result.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(bed.session.cancels, 1);
    EXPECT_FALSE(cancel->isHidden());
    bed.session.cancelResult = true;
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_FALSE(Control(ids::kLoginButton)->isHidden());
    // After a taken cancel the panel shows the login button again but its state stays kLoggingIn,
    // and 30 s later it has started no new login.
    EXPECT_EQ(panel->State(), CLoginDlg::kLoggingIn);
    AdvanceSeconds(30);
    panel->OnTimer();
    EXPECT_EQ(bed.session.logins.size(), 1u);
}

TEST_F(LoginPanelTest, ARefusedConnectionCountsDownFrom20AndLogsInAgain) {
    Type("demo@veloria.com", "demo1234");
    panel->Login();
    // A refused connection shows its error text and leaves run at 1.
    panel->OnLoginResult(LoginOutcomeFor(false, kConnRefused));
    EXPECT_EQ(Control<QLabel>(ids::kLoginStatus)->text(), ToQt(ErrorText(kConnRefused)));
    EXPECT_EQ(bed.settings.run, 1);

    // The countdown starts at 20 s on the first tick and falls with the clock: 19 after 1 s and 1
    // after 19 s. At 21 s it has passed, and a second login starts.
    panel->OnTimer();
    EXPECT_EQ(LoginText(), QStringLiteral("20秒 后连接"));
    AdvanceSeconds(1);
    panel->OnTimer();
    EXPECT_EQ(LoginText(), QStringLiteral("19秒 后连接"));
    AdvanceSeconds(18);
    panel->OnTimer();
    EXPECT_EQ(LoginText(), QStringLiteral("1秒 后连接"));
    SaveScreenshot(*panel, "login-panel-countdown");
    EXPECT_EQ(bed.session.logins.size(), 1u);
    AdvanceSeconds(2);
    panel->OnTimer();
    EXPECT_EQ(bed.session.logins.size(), 2u);
    EXPECT_EQ(panel->State(), CLoginDlg::kLoggingIn);
}

TEST_F(LoginPanelTest, AWrongPasswordShowsTheBalloonAndDoesNotReconnect) {
    Type("demo@veloria.com", "wrong");
    panel->Login();
    // The status set before the result stays. The failure adds a balloon, shown as a tooltip on
    // the account edit, sets run to 0 and starts no login even 25 s later.
    panel->ShowStatus(FromQt(QStringLiteral("无效的用户名!")));
    panel->OnLoginResult(LoginOutcomeFor(false, kConnAuthenticationFailed));
    EXPECT_EQ(Control<QLabel>(ids::kLoginStatus)->text(), QStringLiteral("无效的用户名!"));
    EXPECT_TRUE(panel->BalloonText().startsWith(QStringLiteral("如果您使用的非Veloria网注册帐号")));
    // On the account edit, which is on screen again by then.
    EXPECT_TRUE(Control<QLineEdit>(ids::kLoginAccount)->isVisible());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(panel->BalloonText()));
    EXPECT_EQ(bed.settings.run, 0);
    SaveScreenshot(*panel, "login-panel-wrong-password");
    AdvanceSeconds(25);
    panel->OnTimer();
    EXPECT_EQ(LoginText(), QStringLiteral("登录"));
    EXPECT_EQ(bed.session.logins.size(), 1u);
}

TEST_F(LoginPanelTest, QuietCodesKeepTheStatusLineAndStopReconnecting) {
    // Code 3 and a user disconnect neither replace the status line nor show a balloon, and both
    // set run from 1 back to 0.
    for (int code : {3, kConnUserDisconnected}) {
        bed.settings.run = 1;
        panel->ShowStatus("kept");
        panel->OnLoginResult(LoginOutcomeFor(false, code));
        EXPECT_EQ(Control<QLabel>(ids::kLoginStatus)->text(), QStringLiteral("kept")) << code;
        EXPECT_EQ(bed.settings.run, 0) << code;
        EXPECT_TRUE(panel->BalloonText().isEmpty()) << code;
    }
}

TEST_F(LoginPanelTest, AutomaticConnectionLogsInAtTheFirstStep) {
    // With automatic connection on and both fields filled, the first tick starts the login.
    bed.settings.startAutoConnect = 1;
    Type("demo@veloria.com", "demo1234");
    panel->OnTimer();
    EXPECT_EQ(bed.session.logins.size(), 1u);
}

TEST_F(LoginPanelTest, AnAdoptedLoginRunsOnWithoutASecondStartAndEndsAsItsOwn) {
    bed.settings.startAutoConnect = 1;
    Type("demo@veloria.com", "demo1234");
    // Adopting takes over a login that is already running: the panel shows the logging-in look
    // without asking the session for a login, and the later success ends in kLoggedIn.
    panel->AdoptRunningLogin();
    panel->OnTimer();
    EXPECT_TRUE(bed.session.logins.empty());
    EXPECT_EQ(panel->State(), CLoginDlg::kLoggingIn);
    EXPECT_TRUE(Control(ids::kLoginAccount)->isHidden());
    EXPECT_FALSE(Control(ids::kLoginCancel)->isHidden());
    panel->OnLoginResult(LoginOutcomeFor(true, 1));
    EXPECT_EQ(panel->State(), CLoginDlg::kLoggedIn);
}

TEST_F(LoginPanelTest, SuccessTakesTheLoginStateMutexAndSavesTheAccount) {
    bed.settings.saveAccount = 0;
    Type("demo@veloria.com", "demo1234");
    panel->Login();
    // Success then writes the account to the setup file even though saveAccount is 0, and it sets
    // run to 0.
    bed.settings.userName = "demo@veloria.com";  // the session stores what it was given
    bed.settings.run = 1;
    panel->OnLoginResult(LoginOutcomeFor(true, 1));
    EXPECT_EQ(panel->State(), CLoginDlg::kLoggedIn);
    // The named mutex exists after the success and is gone after the later disconnect result.
    EXPECT_TRUE(NamedMutex::Exists(kLoginStateMutexName));
    EXPECT_EQ(bed.settings.run, 0);
    EXPECT_EQ(IniValue(bed.SetupIni(), "user", "name"), "demo@veloria.com");
    panel->OnLoginResult(LoginOutcomeFor(false, kConnUserDisconnected));
    EXPECT_FALSE(NamedMutex::Exists(kLoginStateMutexName));
}

TEST_F(LoginPanelTest, LinksShowOnlyFromAHeightOf445) {
    const int linkIds[] = {ids::kLinkJoin, ids::kLinkForgot, ids::kLinkFeedback,
                           ids::kLinkConnSettings};
    // Below a height of 445 all four links stay hidden.
    panel->resize(280, 444);
    for (int id : linkIds) {
        EXPECT_TRUE(Control(id)->isHidden()) << id;
    }
    panel->resize(300, 445);
    // At 445 the links sit 20 pixels apart, with the last one 30 above the bottom: 355, 375, 395
    // and 415.
    const int expectedY[] = {445 - 90, 445 - 70, 445 - 50, 445 - 30};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Control(linkIds[i])->isHidden()) << linkIds[i];
        EXPECT_EQ(Control(linkIds[i])->y(), expectedY[i]);
    }
    // The account edit is centred and the labels line up with it.
    const int left = Control(ids::kLoginAccount)->x();
    // (300 - width) / 2 centres the edit in the panel, which is 300 pixels wide.
    EXPECT_EQ(left, (300 - Control(ids::kLoginAccount)->width()) / 2);
    EXPECT_EQ(Control(ids::kLoginAccountLabel)->x(), left);
    EXPECT_EQ(Control(ids::kLoginAutoConnect)->x(), left);
    SaveScreenshot(*panel, "login-panel-idle");
}

TEST_F(LoginPanelTest, CheckBoxesWriteTheirSettings) {
    Control<QCheckBox>(ids::kLoginAutoConnect)->click();
    EXPECT_EQ(bed.settings.startAutoConnect, 1);
    // Set to 1 first so that the click can be seen turning it to 0.
    bed.settings.saveAccount = 1;
    Control<QCheckBox>(ids::kLoginSaveAccount)->click();
    EXPECT_EQ(bed.settings.saveAccount, 0);
}

TEST_F(LoginPanelTest, LinksOpenTheSitePagesAndTheConnectionDialog) {
    const std::string log = bed.settings.programFolder + "opened.txt";
    // With this variable set, each opened address is written as a line to the log, which the test
    // then reads back in order.
    setenv("LUMORA_OPEN_URL_LOG", log.c_str(), 1);
    for (int id : {ids::kLinkJoin, ids::kLinkForgot, ids::kLinkFeedback}) {
        QTest::mouseClick(Control<CHyperLink>(id), Qt::LeftButton);
    }
    EXPECT_EQ(ReadLines(log),
              (std::vector<std::string>{JoinPageUrl(), ForgotPageUrl(), FeedbackPageUrl()}));
    EXPECT_EQ(bed.beeps, 0);
    EXPECT_TRUE(bed.dialogsRun.isEmpty());

    // A page that cannot be opened (here: the opener's log cannot be written) only beeps.
    setenv("LUMORA_OPEN_URL_LOG", (log + ".missing/opened.txt").c_str(), 1);
    QTest::mouseClick(Control<CHyperLink>(ids::kLinkJoin), Qt::LeftButton);
    unsetenv("LUMORA_OPEN_URL_LOG");
    EXPECT_EQ(bed.beeps, 1);
    EXPECT_TRUE(bed.dialogsRun.isEmpty());

    // The connection-settings link runs the dialog with id kConnConfDlg instead of opening a page.
    QTest::mouseClick(Control<CHyperLink>(ids::kLinkConnSettings), Qt::LeftButton);
    EXPECT_EQ(bed.dialogsRun, QStringList{QString::number(ids::kConnConfDlg)});
}

}  // namespace

// The desktop's keyring answers after the panel is up: its passwords fill what is still
// empty, never what the member typed meanwhile.
TEST(LoginPanelKeyringTest, TheKeyringsAnswerFillsOnlyWhatTheMemberLeftEmpty) {
    // Three cases. With nothing typed, the keyring's password is shown; a typed password is kept;
    // with another account typed, the password stays empty. In every case the settings receive
    // both of the keyring's passwords.
    const struct {
        const char* name;
        QString typedAccount;  // empty: the saved account as shown
        QString typedPassword;
        QString shownPassword;
    } cases[] = {
        {"untouched", "", "", "from-keyring"},
        {"password typed", "", "typed", "typed"},
        {"other account typed", "other@example.com", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowTestBed bed;
        bed.settings.userName = "saved@example.com";
        bed.settings.password.clear();
        bed.settings.proxyPassword.clear();
        bed.settings.startAutoConnect = 1;
        std::function<void(const LoadedPasswords&)> answer;
        UiContext context = bed.Context();
        // Keeps the callback instead of calling it, so the test decides when the keyring answers.
        context.whenPasswordsLoaded = [&answer](auto done) { answer = std::move(done); };
        CLoginDlg panel(nullptr, context);
        // The panel must ask for the passwords while it is being built.
        ASSERT_TRUE(answer);
        auto* account = FindControl<QLineEdit>(&panel, ids::kLoginAccount);
        auto* password = FindControl<QLineEdit>(&panel, ids::kLoginPassword);
        EXPECT_EQ(password->text(), "");
        if (!c.typedAccount.isEmpty()) {
            account->setText(c.typedAccount);
        }
        password->setText(c.typedPassword);

        // As the keyring's worker thread hands it over.
        std::thread([&answer] {
            answer(LoadedPasswords{"from-keyring", "proxy-from-keyring"});
        }).join();
        EXPECT_TRUE(WaitUntil([&] { return bed.settings.password == "from-keyring"; }, 5000));
        EXPECT_EQ(password->text(), c.shownPassword);
        EXPECT_EQ(bed.settings.proxyPassword, "proxy-from-keyring");
    }
}

TEST(LoginPanelKeyringTest, AnAccountThatConnectsByItselfLogsInWithTheKeyringsPassword) {
    WindowTestBed bed;
    bed.settings.userName = "saved@example.com";
    bed.settings.password.clear();
    bed.settings.startAutoConnect = 1;
    UiContext context = bed.Context();
    // Answers at once, during construction, yet the password reaches the settings only later, so
    // the first tick finds none and starts nothing.
    context.whenPasswordsLoaded = [](auto done) { done(LoadedPasswords{"from-keyring", {}}); };
    CLoginDlg panel(nullptr, context);
    panel.OnTimer();  // the first tick: no password yet, nothing starts
    EXPECT_TRUE(bed.session.logins.empty());
    ASSERT_TRUE(WaitUntil([&] { return bed.settings.password == "from-keyring"; }, 5000));
    panel.OnTimer();
    ASSERT_EQ(bed.session.logins.size(), 1u);
    // The second field of the recorded login is the password it was started with.
    EXPECT_EQ(bed.session.logins[0].second, "from-keyring");
}
