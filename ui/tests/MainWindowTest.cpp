// The main window over fakes: placement, the panel swap, the boss key, flashing, docking,
// the tray host coming back, closing and the exit sequence.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "platform/GlobalHotKey.h"
#include "ui/contact/IContactPanel.h"
#include "ui/controls/ControlIds.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/mainwindow/CMainDlg.h"
#include "ui/mainwindow/CTrayIcon.h"
#include "ui/mainwindow/HotKeyValue.h"
#include "ui/res/ids.h"
#include "ui/tests/FakeContactPanel.h"
#include "ui/tests/UiTestSupport.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    CMainDlg& Open() {
        window = std::make_unique<CMainDlg>(bed.Context());
        window->show();
        return *window;
    }
    void LogIn() {
        bed.settings.memberId = "10001";
        bed.shared.flow.OnLoginResult(true, 1);
    }
    QAction* TrayAction(int id) {
        return window->TrayMenu()->findChild<QAction*>(QString::number(id));
    }

    WindowTestBed bed;
    std::unique_ptr<CMainDlg> window;
};

TEST_F(MainWindowTest, TitleSizeAndASavedNarrowWidthRaisedTo282) {
    bed.settings.x = 40;
    bed.settings.y = 30;
    bed.settings.width = 200;
    bed.settings.height = 400;
    CMainDlg& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Veloria网桌面 3.13"));
    EXPECT_EQ(w.minimumSize(), QSize(282, 380));
    EXPECT_EQ(w.width(), 282);
    EXPECT_EQ(w.pos(), QPoint(40, 30));
    EXPECT_EQ(bed.settings.width, 282);
    // Both panels fill the client area; the login panel is the one shown.
    EXPECT_EQ(w.LoginPanel()->geometry(), w.rect());
    EXPECT_EQ(w.ContactPanel()->Widget()->geometry(), w.rect());
    EXPECT_TRUE(w.LoginPanelShown());
    EXPECT_FALSE(TrayAction(ids::kCmdSettings)->isEnabled());
    SaveScreenshot(w, "main-window-login");
}

TEST_F(MainWindowTest, ASavedPositionAtTheEdgeIsIgnored) {
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 50}, {50, -3}, {100000, 50}}) {
        bed.settings.x = x;
        bed.settings.y = y;
        bed.settings.width = 300;
        bed.settings.height = 500;
        CMainDlg& w = Open();
        EXPECT_NE(w.pos(), QPoint(x, y));
        EXPECT_EQ(w.width(), 282) << x << "," << y;  // the template's size
    }
}

TEST_F(MainWindowTest, LoginSwapsThePanelsAndALostSessionSwapsThemBack) {
    CMainDlg& w = Open();
    LogIn();
    EXPECT_FALSE(w.LoginPanelShown());
    EXPECT_TRUE(w.LoginPanel()->isHidden());
    EXPECT_FALSE(w.ContactPanel()->Widget()->isHidden());
    EXPECT_TRUE(TrayAction(ids::kCmdSettings)->isEnabled());
    bed.shared.flow.OnOwnProfile("nick");
    SaveScreenshot(w, "main-window-logged-in");

    bed.shared.flow.OnLoginResult(false, 9);
    EXPECT_TRUE(w.LoginPanelShown());
    EXPECT_FALSE(w.LoginPanel()->isHidden());
    EXPECT_EQ(FindControl<QLabel>(w.LoginPanel(), ids::kLoginStatus)->text(),
              QStringLiteral("连接被服务器拒绝!"));
}

TEST_F(MainWindowTest, LogoutAsksTheSessionOrShowsTheLoginPanelAtOnce) {
    CMainDlg& w = Open();
    LogIn();
    TrayAction(ids::kCmdLogout)->trigger();
    EXPECT_EQ(bed.session.logouts, 1);
    EXPECT_FALSE(w.LoginPanelShown());  // the session's result swaps the panels
    // Asked again while that disconnect is pending: the panels go back at once, and the
    // logged-in panel ends its session as after a lost connection.
    bed.session.logoutResult = false;
    TrayAction(ids::kCmdLogout)->trigger();
    EXPECT_TRUE(w.LoginPanelShown());
    EXPECT_EQ(static_cast<FakeContactPanel*>(w.ContactPanel())->LoginsLost(), 1);
    TrayAction(ids::kCmdLogout)->trigger();  // logged out already: nothing more to end
    EXPECT_EQ(static_cast<FakeContactPanel*>(w.ContactPanel())->LoginsLost(), 1);
}

TEST_F(MainWindowTest, BossKeyHidesWindowAndTrayIconAndBringsBothBack) {
    bed.settings.mainWndHotKey = PackHotKey({true, true, false, 'K'});
    CMainDlg& w = Open();
    ASSERT_EQ(bed.hotKey.registered.count(kBossHotKeyId), 1u);
    EXPECT_EQ(bed.hotKey.registered[kBossHotKeyId],
              std::make_pair(kHotKeyModControl | kHotKeyModAlt, 75u));
    ASSERT_TRUE(w.Tray()->Created());

    w.OnHotKey(kBossHotKeyId);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Tray()->Hidden());
    EXPECT_TRUE(w.BossKeyHidden());
    w.OnHotKey(kBossHotKeyId);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Tray()->Hidden());
    EXPECT_FALSE(w.BossKeyHidden());

    // Hidden to the tray by other means, the key shows the window and keeps the icon.
    TrayAction(ids::kCmdOpenPanel)->trigger();
    EXPECT_FALSE(w.isVisible());
    w.OnHotKey(kBossHotKeyId);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Tray()->Hidden());
}

TEST_F(MainWindowTest, BossKeyOffOrFailing) {
    bed.hotKey.registered[kBossHotKeyId] = {1, 1};
    Open();
    EXPECT_TRUE(bed.hotKey.registered.empty());  // 0 removes an earlier registration
    EXPECT_TRUE(bed.messages.isEmpty());

    bed.settings.mainWndHotKey = PackHotKey({false, false, false, 116});
    bed.hotKey.failWith = kHotKeyAlreadyTaken;
    window->RegisterBossKey();
    EXPECT_EQ(bed.messages, QStringList{QStringLiteral("注册热键失败,代码:1409")});
}

TEST_F(MainWindowTest, TheTrayFlashesWhileMessagesWaitAndEndsOnTheMainIcon) {
    CMainDlg& w = Open();
    LogIn();
    w.OnTimer();
    EXPECT_EQ(w.Tray()->IconId(), ids::kIconMain);
    w.AddUnread();
    w.AddUnread();
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        w.OnTimer();
        shown.push_back(w.Tray()->IconId());
    }
    EXPECT_EQ(shown, (std::vector<int>{226, 225, 226, 225}));
    w.OnTimer();
    w.RemoveUnread();
    w.RemoveUnread();
    w.OnTimer();
    EXPECT_EQ(w.Tray()->IconId(), ids::kIconMain);

    // A click on the icon while messages wait takes them all; a double click shows or
    // hides the window.
    w.AddUnread();
    emit w.Tray()->leftButtonDown();
    EXPECT_EQ(w.UnreadCount(), 0);
    emit w.Tray()->doubleClicked();
    EXPECT_FALSE(w.isVisible());
    emit w.Tray()->doubleClicked();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, TheTipCarriesTheNickIdAndTheUnreadCount) {
    CMainDlg& w = Open();
    LogIn();
    w.UpdateTrayTip("10001", "Lin(M,29)");
    QApplication::processEvents();
    EXPECT_EQ(w.Tray()->Tip(), QStringLiteral("Veloria网桌面\nLin(10001)"));
    w.AddUnread();
    w.AddUnread();
    w.OnTimer();
    EXPECT_EQ(w.Tray()->Tip(), QStringLiteral("Veloria网桌面 - 2 条未读消息\nLin(10001)"));
    w.RemoveUnread();
    w.OnTimer();
    EXPECT_EQ(w.Tray()->Tip(), QStringLiteral("Veloria网桌面 - 1 条未读消息\nLin(10001)"));
    emit w.Tray()->leftButtonDown();  // the message box opens: nothing is unread any more
    EXPECT_EQ(w.Tray()->Tip(), QStringLiteral("Veloria网桌面\nLin(10001)"));
}

TEST_F(MainWindowTest, DockingTucksTheWindowUpAndTheCursorBringsItBack) {
    CMainDlg& w = Open();
    w.move(100, 4);
    bed.cursor = QPoint(600, 600);
    w.OnTimer();
    ASSERT_TRUE(w.Docked());
    EXPECT_EQ(w.frameGeometry().bottom() + 1, 5);  // a 5-pixel strip stays on screen
    w.OnTimer();
    EXPECT_TRUE(w.Docked());

    bed.cursor = QPoint(110, 2);
    w.OnTimer();
    EXPECT_FALSE(w.Docked());
    EXPECT_EQ(w.frameGeometry().top(), 0);
    // With the cursor on it, the window stays; below 10 pixels it never docks.
    w.OnTimer();
    EXPECT_FALSE(w.Docked());
    w.move(100, 10);
    bed.cursor = QPoint(600, 600);
    w.OnTimer();
    EXPECT_FALSE(w.Docked());
}

TEST_F(MainWindowTest, ATrayHostThatComesBackGetsTheIconAgain) {
    bed.trayAvailable = false;
    CMainDlg& w = Open();
    EXPECT_FALSE(w.Tray()->Created());
    w.OnTimer();
    bed.trayAvailable = true;
    w.OnTimer();
    EXPECT_TRUE(w.Tray()->Created());

    // Also an icon that the boss key had removed.
    w.OnHotKey(kBossHotKeyId);
    ASSERT_TRUE(w.Tray()->Hidden());
    bed.trayAvailable = false;
    w.OnTimer();
    bed.trayAvailable = true;
    w.OnTimer();
    EXPECT_FALSE(w.Tray()->Hidden());
}

// Without a tray nothing may hide the window for good: minimise and the close button leave
// it on the task bar, waiting mail shows in the title, and a second start brings it back.
TEST_F(MainWindowTest, WithoutATrayTheWindowStaysOnTheTaskBarAndTheTitleCounts) {
    bed.trayAvailable = false;
    bed.settings.closeHint = 0;
    bed.settings.closeMode = 0;
    CMainDlg& w = Open();
    LogIn();
    w.close();
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    w.showNormal();
    w.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());

    w.AddUnread();
    w.AddUnread();
    w.OnTimer();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("(2) Veloria网桌面 3.13"));
    w.OnCommand(ids::kCmdMessageBox);
    EXPECT_EQ(w.UnreadCount(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Veloria网桌面 3.13"));

    w.BringForward("");
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

// With a tray the design stands: the count flashes in the tray, not in the title, and a
// tray that goes away gives back a window hidden in it.
TEST_F(MainWindowTest, ATrayThatGoesAwayGivesTheHiddenWindowBack) {
    CMainDlg& w = Open();
    w.OnTimer();
    w.AddUnread();
    w.OnTimer();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Veloria网桌面 3.13"));
    w.OnCommand(ids::kCmdOpenPanel);
    ASSERT_FALSE(w.isVisible());
    bed.trayAvailable = false;
    w.OnTimer();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("(1) Veloria网桌面 3.13"));
}

TEST_F(MainWindowTest, CloseWithTheHintAsks) {
    bed.settings.closeHint = 1;
    CMainDlg& w = Open();
    w.close();
    QApplication::processEvents();
    EXPECT_EQ(bed.dialogsRun, QStringList{QString::number(ids::kCloseHintDlg)});
    EXPECT_TRUE(w.isVisible());  // cancelled
    EXPECT_FALSE(bed.ended);

    bed.answer = [this](QDialog&) {
        bed.settings.closeMode = 1;
        return int(QDialog::Accepted);
    };
    w.close();
    EXPECT_TRUE(bed.ended);
}

TEST_F(MainWindowTest, CloseWithoutTheHintFollowsCloseMode) {
    bed.settings.closeHint = 0;
    bed.settings.closeMode = 0;
    CMainDlg& w = Open();
    w.close();
    QApplication::processEvents();
    EXPECT_TRUE(bed.dialogsRun.isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(bed.ended);

    w.show();
    bed.settings.closeMode = 1;
    w.close();
    EXPECT_TRUE(bed.ended);
}

TEST_F(MainWindowTest, ExitDetachesLogsOutAndWritesTheCleanExitMark) {
    CMainDlg& w = Open();
    LogIn();
    w.move(120, 80);
    EXPECT_EQ(IniValue(bed.SetupIni(), "im", "run"), "1");
    TrayAction(ids::kCmdExit)->trigger();
    EXPECT_TRUE(bed.session.detached);
    EXPECT_EQ(bed.session.logouts, 1);
    EXPECT_TRUE(bed.ended);
    EXPECT_EQ(IniValue(bed.SetupIni(), "im", "run"), "0");
    EXPECT_EQ(IniValue(bed.SetupIni(), "setup", "x"), "120");
    EXPECT_EQ(IniValue(bed.SetupIni(), "setup", "width"), "282");
    EXPECT_EQ(w.LoginPanel(), nullptr);
    // A late session call after the exit reaches nothing.
    bed.shared.flow.OnLoginResult(false, 17);
}

TEST_F(MainWindowTest, SettingsAndAboutOpenTheirDialogs) {
    CMainDlg& w = Open();
    LogIn();
    bed.answer = [this](QDialog& dialog) {
        if (dialog.objectName() == QString::number(ids::kConfigDlg)) {
            bed.settings.mainWndHotKey = PackHotKey({true, false, false, 'B'});
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    TrayAction(ids::kCmdSettings)->trigger();
    EXPECT_EQ(bed.hotKey.registered[kBossHotKeyId], std::make_pair(kHotKeyModControl, 66u));
    w.OnCommand(ids::kCmdAbout);
    EXPECT_EQ(bed.dialogsRun,
              (QStringList{QString::number(ids::kConfigDlg), QString::number(ids::kAboutDlg)}));
}

}  // namespace
