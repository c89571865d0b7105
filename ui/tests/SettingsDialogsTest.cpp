// The settings dialogs: boss-key capture, the proxy test gate, the remark rule, the close
// question and the About text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/contact/CModifyRemarksDlg.h"
#include "ui/controls/ControlIds.h"
#include "ui/mainwindow/CAboutDlg.h"
#include "ui/mainwindow/CCloseHintDlg.h"
#include "ui/mainwindow/CConfigDlg.h"
#include "ui/mainwindow/CConnConfDlg.h"
#include "ui/mainwindow/HotKeyValue.h"
#include "ui/res/ids.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// Each press replaces both the edit's text and the captured value with the keys down at that
// moment; nothing carries over from the case before.
TEST(ConfigDialogTest, HotKeyEditCapturesTheKeysDownAtThatMoment) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        unsigned value;
    };
    // A lone modifier shows with a trailing plus and its own value, while Space is refused and
    // leaves the edit empty and the value 0.
    const std::vector<Case> cases = {
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+K",
         0x11000000u | 0x00120000u | 75u},
        {Qt::Key_Shift, Qt::ShiftModifier, "Shift+", 0x00001000u},
        {Qt::Key_F5, Qt::NoModifier, "F5", 116u},
        {Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+7", 0x11001000u | 55u},
        {Qt::Key_Space, Qt::NoModifier, "", 0u},  // not a key the boss key takes
    };
    // The bed owns the settings the context points at; declared first, it is destroyed after the
    // dialog.
    WindowTestBed bed;
    CConfigDlg dialog(nullptr, bed.Context());
    dialog.show();
    auto* edit = FindControl<QLineEdit>(&dialog, ids::kCfgHotKey);
    for (const Case& c : cases) {
        QTest::keyPress(edit, c.key, c.modifiers);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(dialog.CapturedHotKey(), c.value) << c.text.toStdString();
    }
    // The Space case left the edit empty, so a combination is pressed again to give the screenshot
    // a filled field.
    QTest::keyPress(edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    SaveScreenshot(dialog, "config-dialog");
    // The clear button resets both the shown text and the captured value.
    QTest::mouseClick(FindControl<QPushButton>(&dialog, ids::kCfgHotKeyClear), Qt::LeftButton);
    EXPECT_EQ(dialog.CapturedHotKey(), 0u);
    EXPECT_TRUE(edit->text().isEmpty());
}

// Ticks and radio choices write to the settings record at once, but a captured hot key reaches the
// record and setup.ini only when OK is pressed.
TEST(ConfigDialogTest, ChecksTakeEffectAtOnceAndOkSavesTheHotKey) {
    WindowTestBed bed;
    // The edit shows this packing as Alt+Q when the dialog opens.
    bed.settings.mainWndHotKey = PackHotKey({false, true, false, 'Q'});
    CConfigDlg dialog(nullptr, bed.Context());
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, ids::kCfgHotKey)->text(), QStringLiteral("Alt+Q"));
    // Each pair holds a control id and a pointer to the int field of AppSettings that the box
    // drives.
    const std::vector<std::pair<int, int AppSettings::*>> checks = {
        {ids::kCfgRecvShow, &AppSettings::recvShow},
        {ids::kCfgOnlineHint, &AppSettings::onlineHint},
        {ids::kCfgChatSound, &AppSettings::chatSound},
        {ids::kCfgSysMsgSound, &AppSettings::sysMsgSound},
        {ids::kCfgChatNotify, &AppSettings::chatNotify}};
    for (const auto& [id, field] : checks) {
        // One click must leave the field at 0, so each box starts ticked under the fresh settings
        // record.
        FindControl<QCheckBox>(&dialog, id)->click();
        EXPECT_EQ(bed.settings.*field, 0) << id;
    }
    FindControl<QRadioButton>(&dialog, ids::kCfgCtrlEnterSend)->click();
    EXPECT_EQ(bed.settings.enterSend, 0);
    // F9 is only captured here; the record keeps Alt+Q until OK.
    QTest::keyPress(FindControl<QLineEdit>(&dialog, ids::kCfgHotKey), Qt::Key_F9);
    EXPECT_EQ(bed.settings.mainWndHotKey, PackHotKey({false, true, false, 'Q'}));  // not yet
    FindControl<QPushButton>(&dialog, ids::kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // After OK the captured F9 value is stored and written to setup.ini together with the cleared
    // RecvShow.
    EXPECT_EQ(bed.settings.mainWndHotKey, 120u);
    EXPECT_EQ(IniValue(bed.SetupIni(), "setup", "MainWndHotKey"), "120");
    EXPECT_EQ(IniValue(bed.SetupIni(), "setup", "RecvShow"), "0");
}

// Unchosen, the notices follow the desktop: pop-ups where they can be placed, the
// desktop's notifications elsewhere; once the member ticks or clears the box it is stored.
TEST(ConfigDialogTest, TheSystemNotificationBoxShowsWhatIsInEffectAndStoresTheChoice) {
    // Each pass gets a fresh bed, so the stored choice of one pass cannot leak into the other.
    for (const bool placesWindows : {true, false}) {
        WindowTestBed bed;
        UiContext context = bed.Context();
        context.placesWindows = placesWindows;
        CConfigDlg dialog(nullptr, context);
        auto* box = FindControl<QCheckBox>(&dialog, ids::kCfgSysNotify);
        // A sysNotify of -1 means no choice yet; the box then shows what is in effect, ticked only
        // where windows cannot be placed.
        EXPECT_EQ(box->isChecked(), !placesWindows);
        EXPECT_EQ(bed.settings.sysNotify, -1);
        box->click();
        // The click flips the shown state and stores the result: with placesWindows true the box
        // was clear, so the click ticks it and stores 1.
        EXPECT_EQ(bed.settings.sysNotify, placesWindows ? 1 : 0);
        FindControl<QPushButton>(&dialog, ids::kIdOk)->click();
        EXPECT_EQ(IniValue(bed.SetupIni(), "setup", "SysNotify"), placesWindows ? "1" : "0");
    }
}

TEST(ConfigDialogTest, ADesktopWithoutSystemWideKeysShowsTheBossKeyAsUnavailable) {
    WindowTestBed bed;
    // FakeHotKey::Available returns this flag, so the dialog sees a desktop without system-wide
    // keys.
    bed.hotKey.available = false;
    bed.settings.mainWndHotKey = PackHotKey({true, true, false, 'Z'});
    CConfigDlg dialog(nullptr, bed.Context());
    dialog.show();
    EXPECT_FALSE(FindControl<QLineEdit>(&dialog, ids::kCfgHotKey)->isEnabled());
    EXPECT_FALSE(FindControl<QPushButton>(&dialog, ids::kCfgHotKeyClear)->isEnabled());
    EXPECT_EQ(FindControl<QLabel>(&dialog, ids::kCfgHotKeyHint)->text(),
              QStringLiteral("当前桌面不支持全局热键"));
    SaveScreenshot(dialog, "config-dialog-no-hot-key");
}

// Starts every test with the proxy on and a server and port filled in, and replaces startProxyTest
// so each test start records the values it was given and reports passes at once.
class ConnectionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        bed.settings.useProxy = 1;
        bed.settings.proxyType = 1;
        bed.settings.proxyServer = "proxy.example";
        bed.settings.proxyPort = 1080;
        UiContext context = bed.Context();
        context.startProxyTest = [this](const ProxySettings& proxy,
                                        std::function<void(bool)> report) {
            tests.push_back(proxy);
            report(passes);
        };
        dialog = std::make_unique<CConnConfDlg>(nullptr, context);
        dialog->show();
    }
    QLineEdit* Edit(int id) { return FindControl<QLineEdit>(dialog.get(), id); }
    // The events pumped here let anything the report queued take effect before the test checks the
    // result.
    void RunTest() {
        dialog->Test();
        QApplication::processEvents();
    }

    WindowTestBed bed;
    std::vector<ProxySettings> tests;
    bool passes = true;
    std::unique_ptr<CConnConfDlg> dialog;
};

// OK is refused until a test has passed; changing the server after a pass refuses it again and
// keeps the old value in the record.
TEST_F(ConnectionDialogTest, OkWithAProxyNeedsAPassedTestOfExactlyTheseValues) {
    FindControl<QPushButton>(dialog.get(), ids::kIdOk)->click();
    EXPECT_EQ(bed.messages, QStringList{QStringLiteral("请先测试成功后再确定退出")});

    // The spaces around the user name are trimmed before the values are tested, as the check of
    // tests[0].user shows.
    Edit(ids::kConnUser)->setText("  user ");
    RunTest();
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].type, 1);
    EXPECT_EQ(tests[0].server, "proxy.example");
    EXPECT_EQ(tests[0].user, "user");
    EXPECT_EQ(bed.messages.last(), QStringLiteral("代理连接测试成功"));
    EXPECT_TRUE(Edit(ids::kConnServer)->isEnabled());
    SaveScreenshot(*dialog, "connection-dialog");

    Edit(ids::kConnServer)->setText("other.example");
    FindControl<QPushButton>(dialog.get(), ids::kIdOk)->click();
    EXPECT_EQ(bed.messages.last(), QStringLiteral("请先测试成功后再确定退出"));
    EXPECT_EQ(bed.settings.proxyServer, "proxy.example");

    // Putting back exactly the tested server lets OK through without a new test, so the gate
    // compares values rather than watching for any edit.
    Edit(ids::kConnServer)->setText("proxy.example");
    FindControl<QPushButton>(dialog.get(), ids::kIdOk)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(bed.settings.useProxy, 1);
    EXPECT_EQ(bed.settings.proxyUserName, "user");
}

// A failed test leaves the gate shut: OK still shows the refusal and the dialog is not accepted.
TEST_F(ConnectionDialogTest, AFailedTestKeepsOkRefused) {
    passes = false;
    RunTest();
    EXPECT_EQ(bed.messages.last(), QStringLiteral("代理连接测试失败"));
    FindControl<QPushButton>(dialog.get(), ids::kIdOk)->click();
    EXPECT_EQ(bed.messages.last(), QStringLiteral("请先测试成功后再确定退出"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(ConnectionDialogTest, ABadPortOrNoServerKeepsTheTestFromStarting) {
    // Zero, negative, 32768 and non-numeric ports each stop the test before it starts and move
    // focus to the port edit.
    for (const char* port : {"0", "-5", "32768", "abc"}) {
        Edit(ids::kConnPort)->setText(port);
        RunTest();
        EXPECT_TRUE(tests.empty()) << port;
        EXPECT_EQ(dialog->focusWidget(), Edit(ids::kConnPort)) << port;
    }
    // 32767 is accepted as a port, so the whitespace-only server is what stops this test, with
    // focus moving to the server edit.
    Edit(ids::kConnPort)->setText("32767");
    Edit(ids::kConnServer)->setText("   ");
    RunTest();
    EXPECT_TRUE(tests.empty());
    EXPECT_EQ(dialog->focusWidget(), Edit(ids::kConnServer));
    Edit(ids::kConnServer)->setText("p");
    RunTest();
    EXPECT_EQ(tests.size(), 1u);
}

TEST_F(ConnectionDialogTest, WithoutAProxyOkTakesTheValuesUntested) {
    // With the proxy cleared, Test starts nothing and OK accepts the typed server and port without
    // a passed test.
    FindControl<QCheckBox>(dialog.get(), ids::kConnUseProxy)->setChecked(false);
    RunTest();
    EXPECT_TRUE(tests.empty());
    Edit(ids::kConnServer)->setText("typed.example");
    Edit(ids::kConnPort)->setText("8080");
    FindControl<QPushButton>(dialog.get(), ids::kIdOk)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(bed.settings.useProxy, 0);
    EXPECT_EQ(bed.settings.proxyServer, "typed.example");
    EXPECT_EQ(bed.settings.proxyPort, 8080);
}

// A remark starting with a space is refused and focus returns to the edit; an empty remark is
// accepted and comes back as "".
TEST(RemarkDialogTest, ALeadingSpaceIsRefusedAndEmptyMeansNoRemark) {
    CModifyRemarksDlg dialog(nullptr, "old");
    dialog.show();
    auto* edit = FindControl<QLineEdit>(&dialog, ids::kRemarkEdit);
    EXPECT_EQ(edit->text(), QStringLiteral("old"));
    SaveScreenshot(dialog, "remark-dialog");
    edit->setText(" x");
    dialog.Confirm();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.focusWidget(), edit);
    edit->setText("");
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.NewRemark(), "");
}

TEST(CloseHintDialogTest, NoMoreHintClearsCloseHintAndTheChoiceSetsCloseMode) {
    WindowTestBed bed;
    // closeMode 0 opens the dialog with the minimise choice selected.
    bed.settings.closeMode = 0;
    CCloseHintDlg dialog(nullptr, bed.settings);
    dialog.show();
    EXPECT_TRUE(FindControl<QRadioButton>(&dialog, ids::kCloseMinimise)->isChecked());
    SaveScreenshot(dialog, "close-hint-dialog");
    // Return does not press any button, so the dialog stays open.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_NE(dialog.result(), QDialog::Accepted);  // Enter does nothing

    // Choosing exit and ticking no-hint, then OK, stores closeMode 1 and clears closeHint.
    FindControl<QRadioButton>(&dialog, ids::kCloseExit)->setChecked(true);
    FindControl<QCheckBox>(&dialog, ids::kCloseNoHint)->setChecked(true);
    FindControl<QPushButton>(&dialog, ids::kCloseOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(bed.settings.closeHint, 0);
    EXPECT_EQ(bed.settings.closeMode, 1);
}

TEST(AboutDialogTest, ShowsTheVersion) {
    CAboutDlg dialog(nullptr);
    dialog.show();
    // The version label's text is compared whole, name and number together.
    EXPECT_EQ(FindControl<QLabel>(&dialog, ids::kAboutVersion)->text(),
              QStringLiteral("Veloria网桌面 3.13 版"));
    SaveScreenshot(dialog, "about-dialog");
}

}  // namespace
