// What a screen reader says of each control of the dialogs: every control the keyboard
// reaches has a name, fields are named by their labels, and a field whose label is shared
// or missing has a name of its own.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/contact/CSearchUsersDlg.h"
#include "ui/controls/ControlIds.h"
#include "ui/mainwindow/CConfigDlg.h"
#include "ui/res/ids.h"
#include "ui/tests/SettingsDialogBed.h"
#include "ui/tests/UiTestSupport.h"

namespace {

QString AccessibleName(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// What a screen reader says of a control besides its value: the labels that name it, its
// own name where no label does (a list's name here is its value), and its description.
QStringList Said(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QStringList said;
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
        said << label->text(QAccessible::Name);
    }
    if (said.isEmpty() && accessible->role() != QAccessible::ComboBox) {
        said << accessible->text(QAccessible::Name);
    }
    const QString description = accessible->text(QAccessible::Description);
    if (!description.isEmpty()) {
        said << description;
    }
    return said;
}

// The controls the keyboard reaches that would be read out without a name.
std::vector<std::string> Nameless(QWidget& window) {
    std::vector<std::string> nameless;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const bool reached = control->isVisibleTo(&window) && control->isEnabled() &&
                             (control->focusPolicy() & Qt::TabFocus) != 0 &&
                             control->focusProxy() == nullptr;
        if (reached && AccessibleName(control).trimmed().isEmpty() &&
            Said(control).join(QString()).trimmed().isEmpty()) {
            nameless.push_back(QStringLiteral("%1 %2")
                                   .arg(QString::fromLatin1(control->metaObject()->className()),
                                        control->objectName())
                                   .toStdString());
        }
    }
    return nameless;
}

struct NamedControl {
    int id;
    const char* said;  // what Said gives, joined with "|"
};

// What a screen reader says of the controls whose labels do not name them alone, by
// dialog title.
const std::map<std::string, std::vector<NamedControl>> kSaid = {
    {"系统设置",
     {{ids::kCfgChatSoundFile, "聊天消息声音文件"},
      {ids::kCfgChatSoundBrowse, "选择聊天消息声音文件"},
      {ids::kCfgSysMsgSoundFile, "系统消息声音文件"},
      {ids::kCfgSysMsgSoundBrowse, "选择系统消息声音文件"},
      {ids::kCfgHotKey, "老板键:"}}},
    {"连接设置",
     {{ids::kConnType, "代理选择:"},
      {ids::kConnServer, "代理 IP:"},
      {ids::kConnPort, "端口:"},
      {ids::kConnUser, "用户名:"},
      {ids::kConnPassword, "密码:"}}},
    {"修改备注姓名", {{ids::kRemarkEdit, "请输入备注姓名:"}}},
    {"设置在线人员条件",
     {{CSearchUsersDlg::kProvince, "地区:|省份"},
      {CSearchUsersDlg::kCity, "城市"},
      {CSearchUsersDlg::kMinHeight, "身高:|最低身高"},
      {CSearchUsersDlg::kMaxAge, "最大年龄"}}},
};

TEST(AccessibleNamesTest, EveryControlOfTheDialogsHasAName) {
    SettingsDialogBed bed;
    for (const SettingsDialogBed::Dialog& made : bed.Dialogs()) {
        SCOPED_TRACE(made.title);
        const std::unique_ptr<QDialog> dialog = made.make();
        dialog->show();
        EXPECT_EQ(Nameless(*dialog), std::vector<std::string>{});
        const auto said = kSaid.find(made.title);
        for (const NamedControl& control :
             said != kSaid.end() ? said->second : std::vector<NamedControl>{}) {
            EXPECT_EQ(Said(FindControl(dialog.get(), control.id)),
                      QString::fromUtf8(control.said).split(QLatin1Char('|')));
        }
    }
}

// Passing through the boss-key field with Tab, as a member on the keyboard does, leaves
// the boss key as it was.
TEST(AccessibleNamesTest, TabThroughTheBossKeyFieldKeepsTheKey) {
    WindowTestBed bed;
    CConfigDlg dialog(nullptr, bed.Context());
    dialog.show();
    auto* edit = FindControl<QLineEdit>(&dialog, ids::kCfgHotKey);
    QTest::keyPress(edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    const unsigned captured = dialog.CapturedHotKey();
    ASSERT_NE(captured, 0u);
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(dialog.CapturedHotKey(), captured);
}

}  // namespace
