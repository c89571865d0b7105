/*
 * Builds the system settings dialog and binds each control to a field of the shared AppSettings.
 * Check boxes, radios and the sound-file choosers write into the settings as soon as they change,
 * and the start-with-desktop box also acts through SetAutoStart. Only the boss key is held back in
 * captured_ until Confirm stores it and saves the whole record through the context. The read-only
 * boss key field is fed by eventFilter, which turns each key press into a packed value through
 * CaptureHotKey.
 */
#include "ui/mainwindow/CConfigDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/GlobalHotKey.h"
#include "settings/AutoStart.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/mainwindow/HotKeyValue.h"
#include "ui/notices/NoticePopups.h"
#include "ui/res/ids.h"

namespace {

// A check box that writes its state into an int setting whenever it is clicked.
QCheckBox* MakeSettingCheck(QWidget* parent, int id, QRect dlu, const char* text, int& setting) {
    // The state is set before the connect, so the start value is never written back. The lambda
    // keeps a reference to setting, which therefore must outlive the box.
    auto* box = MakeControl<QCheckBox>(parent, id, dlu, QString::fromUtf8(text));
    box->setChecked(setting != 0);
    QObject::connect(box, &QCheckBox::toggled, parent,
                     [&setting](bool on) { setting = on ? 1 : 0; });
    return box;
}

void MakeGroup(QWidget* parent, QRect dlu, const char* title) {
    // lower() sends the group box to the bottom of its siblings, so it never covers the controls
    // placed inside its rectangle.
    MakeControl<QGroupBox>(parent, -1, dlu, QString::fromUtf8(title))->lower();
}

}  // namespace

CConfigDlg::CConfigDlg(QWidget* parent, const UiContext& context)
    : QDialog(parent), context_(context), settings_(*context.settings) {
    setObjectName(QString::number(ids::kConfigDlg));
    setWindowTitle(QStringLiteral("系统设置"));
    setFixedSize(DluSize(202, 306));
    BuildControls();
}

void CConfigDlg::BuildControls() {
    MakeGroup(this, QRect(7, 5, 188, 86), "常规");
    auto* autoStart = MakeControl<QCheckBox>(this, ids::kCfgAutoStart, QRect(16, 17, 170, 10),
                                             QStringLiteral("开机时自动启动Veloria网桌面"));
    // The stored value is replaced by what IsAutoStart finds for the program folder, so the box
    // shows the real state even when the saved setting says otherwise.
    settings_.autoStart = IsAutoStart(settings_.programFolder);
    autoStart->setChecked(settings_.autoStart != 0);
    connect(autoStart, &QCheckBox::toggled, this, [this](bool on) {
        settings_.autoStart = on ? 1 : 0;
        // Each toggle registers or removes the start entry at once, whether or not "确定" is pressed
        // afterwards.
        SetAutoStart(settings_.programFolder, on);
    });
    MakeSettingCheck(this, ids::kCfgRecvShow, QRect(16, 31, 170, 10), "收到聊天消息时自动弹出显示",
                     settings_.recvShow);
    MakeSettingCheck(this, ids::kCfgOnlineHint, QRect(16, 45, 170, 10), "开启联系人上线提醒",
                     settings_.onlineHint);
    // Unchosen, it follows the desktop; the box shows what is in effect.
    auto* sysNotify = MakeControl<QCheckBox>(this, ids::kCfgSysNotify, QRect(16, 59, 170, 10),
                                             QStringLiteral("用系统通知显示消息提示"));
    // NoticesBySystem decides the shown state from the settings and placesWindows. sysNotify
    // itself is written only when the member toggles the box.
    sysNotify->setChecked(NoticesBySystem(settings_, context_.placesWindows));
    connect(sysNotify, &QCheckBox::toggled, this,
            [this](bool on) { settings_.sysNotify = on ? 1 : 0; });
    MakeSettingCheck(this, ids::kCfgChatNotify, QRect(16, 73, 170, 10),
                     "聊天窗口不在前台时用系统通知提醒新消息", settings_.chatNotify);

    MakeGroup(this, QRect(7, 95, 188, 86), "声音");
    MakeSettingCheck(this, ids::kCfgChatSound, QRect(16, 107, 170, 10), "收到聊天消息时播放提示音",
                     settings_.chatSound);
    MakeControl<QLabel>(this, -1, QRect(16, 122, 36, 10), QStringLiteral("声音文件:"));
    auto* chatFile = MakeControl<QLineEdit>(this, ids::kCfgChatSoundFile, QRect(54, 120, 108, 13));
    // Two fields share the label's words: each is named for its own sound.
    chatFile->setAccessibleName(QStringLiteral("聊天消息声音文件"));
    chatFile->setText(ToQt(settings_.chatSoundFile));
    auto* chatBrowse = MakeControl<QPushButton>(this, ids::kCfgChatSoundBrowse,
                                                QRect(166, 120, 20, 13), QStringLiteral("..."));
    chatBrowse->setAccessibleName(QStringLiteral("选择聊天消息声音文件"));
    connect(chatBrowse, &QPushButton::clicked, this,
            [this, chatFile] { ChooseSoundFile(settings_.chatSoundFile, chatFile); });
    MakeSettingCheck(this, ids::kCfgSysMsgSound, QRect(16, 143, 170, 10),
                     "收到系统消息时播放提示音", settings_.sysMsgSound);
    MakeControl<QLabel>(this, -1, QRect(16, 159, 36, 10), QStringLiteral("声音文件:"));
    auto* sysFile = MakeControl<QLineEdit>(this, ids::kCfgSysMsgSoundFile, QRect(54, 157, 108, 13));
    sysFile->setAccessibleName(QStringLiteral("系统消息声音文件"));
    sysFile->setText(ToQt(settings_.sysMsgSoundFile));
    auto* sysBrowse = MakeControl<QPushButton>(this, ids::kCfgSysMsgSoundBrowse,
                                               QRect(166, 157, 20, 13), QStringLiteral("..."));
    sysBrowse->setAccessibleName(QStringLiteral("选择系统消息声音文件"));
    connect(sysBrowse, &QPushButton::clicked, this,
            [this, sysFile] { ChooseSoundFile(settings_.sysMsgSoundFile, sysFile); });

    MakeGroup(this, QRect(7, 185, 188, 94), "热键");
    hotKeyEdit_ = NamedByLabel(
        MakeControl<QLineEdit>(this, ids::kCfgHotKey, QRect(48, 197, 100, 13)),
        MakeControl<QLabel>(this, -1, QRect(16, 199, 30, 10), QStringLiteral("老板键:")));
    hotKeyEdit_->setReadOnly(true);
    // The field is read-only, so typed text never lands in it. Its key presses reach eventFilter
    // instead and become a boss key value.
    hotKeyEdit_->installEventFilter(this);
    captured_ = settings_.mainWndHotKey;
    lastWithKey_ = captured_;
    if (captured_ != 0) {
        hotKeyEdit_->setText(HotKeyText(captured_));
    }
    auto* clear = MakeControl<QPushButton>(this, ids::kCfgHotKeyClear, QRect(152, 197, 34, 13),
                                           QStringLiteral("清除"));
    // Clearing zeroes both values, so a later Tab restores no key and Confirm stores 0.
    connect(clear, &QPushButton::clicked, this, [this] {
        captured_ = 0;
        lastWithKey_ = 0;
        hotKeyEdit_->clear();
    });
    if (context_.hotKey == nullptr || !context_.hotKey->Available()) {
        // A key that silently does nothing would mislead the member.
        hotKeyEdit_->setEnabled(false);
        clear->setEnabled(false);
        hotKeyEdit_->setPlaceholderText(QStringLiteral("不可用"));
        MakeControl<QLabel>(this, ids::kCfgHotKeyHint, QRect(48, 212, 140, 10),
                            QStringLiteral("当前桌面不支持全局热键"));
    }
    MakeControl<QLabel>(this, -1, QRect(16, 224, 120, 10), QStringLiteral("会话窗口发送消息:"));
    auto* enter = MakeControl<QRadioButton>(this, ids::kCfgEnterSend, QRect(24, 238, 150, 10),
                                            QStringLiteral("按 Enter 键发送消息"));
    auto* ctrlEnter =
        MakeControl<QRadioButton>(this, ids::kCfgCtrlEnterSend, QRect(24, 254, 150, 10),
                                  QStringLiteral("按 Ctrl+Enter 键发送消息"));
    (settings_.enterSend == 1 ? enter : ctrlEnter)->setChecked(true);
    // Only the Enter radio is connected. Choosing Ctrl+Enter unchecks it, and its toggled(false)
    // writes 0, so both choices reach enterSend. Any starting value other than 1 shows Ctrl+Enter.
    connect(enter, &QRadioButton::toggled, this,
            [this](bool on) { settings_.enterSend = on ? 1 : 0; });

    auto* ok =
        MakeControl<QPushButton>(this, ids::kIdOk, QRect(145, 285, 50, 14), QStringLiteral("确定"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CConfigDlg::Confirm);
}

bool CConfigDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hotKeyEdit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // For Shift+Tab, the earlier Shift press has already been captured as a modifier-only
        // value, and restoring lastWithKey_ undoes it. The event is still passed on to
        // QDialog::eventFilter in every case.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Leaving the field (Shift+Tab's Shift came first): a member on the keyboard
            // passing through keeps the boss key.
            captured_ = lastWithKey_;
            hotKeyEdit_->setText(HotKeyText(captured_));
        } else {
            CaptureHotKey(key->key(), key->modifiers());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CConfigDlg::CaptureHotKey(int key, Qt::KeyboardModifiers modifiers) {
    HotKeyParts parts;
    // A modifier counts as held when the flags report it and also when it is the key just pressed.
    parts.ctrl = modifiers.testFlag(Qt::ControlModifier) || key == Qt::Key_Control;
    parts.alt = modifiers.testFlag(Qt::AltModifier) || key == Qt::Key_Alt;
    parts.shift = modifiers.testFlag(Qt::ShiftModifier) || key == Qt::Key_Shift;
    parts.virtualKey = VirtualKeyOf(key);
    captured_ = PackHotKey(parts);
    // A value whose VirtualKeyOf part is 0 holds modifiers only. It is shown and kept in
    // captured_, but lastWithKey_ keeps the last full combination. For example, after Ctrl+Alt+Z,
    // such a press replaces captured_, yet Tab brings Ctrl+Alt+Z back.
    if (parts.virtualKey != 0) {
        lastWithKey_ = captured_;
    }
    hotKeyEdit_->setText(HotKeyText(captured_));
}

void CConfigDlg::ChooseSoundFile(std::string& file, QLineEdit* edit) {
    QFileDialog chooser(this, QString(), ToQt(settings_.soundsFolder),
                        QStringLiteral("声音文件(*.wav);;所有文件(*.*)"));
    chooser.setDefaultSuffix(QStringLiteral("wav"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    // The chooser opens in soundsFolder and takes only an existing file. Cancelling, or getting an
    // empty selection, leaves both the setting and the field unchanged.
    if (context_.runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return;
    }
    // file is the settings string passed by reference, so the choice takes effect at once, like
    // the check boxes.
    file = FromQt(chooser.selectedFiles().first());
    edit->setText(chooser.selectedFiles().first());
}

void CConfigDlg::Confirm() {
    // The boss key reaches the settings only here, and the save then writes every change made in
    // the dialog. Closing without "确定" leaves the earlier changes in the shared record but does
    // not save them here.
    settings_.mainWndHotKey = captured_;
    context_.saveSettings(settings_);
    accept();
}
