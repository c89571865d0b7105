/*
 * Asks, when the main window is closed, whether to hide to the tray or exit, and writes the answer
 * into the AppSettings record it holds by reference. The constructor preselects the radio that
 * matches closeMode. Confirm copies the check box into closeHint and the radio into closeMode
 * before accepting. Cancel and Escape reject and leave closeMode as it was.
 */
#include "ui/mainwindow/CCloseHintDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "settings/AppSettings.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/UiResources.h"
#include "ui/res/ids.h"

CCloseHintDlg::CCloseHintDlg(QWidget* parent, AppSettings& settings)
    : QDialog(parent), settings_(settings) {
    setObjectName(QString::number(ids::kCloseHintDlg));
    setWindowTitle(QStringLiteral("关闭提示"));
    setFixedSize(DluSize(183, 84));
    auto* icon = MakeControl<QLabel>(this, ids::kIconMain, QRect(7, 7, 21, 20));
    icon->setPixmap(ResourcePixmap(ids::kIconMain));
    MakeControl<QLabel>(this, -1, QRect(34, 9, 140, 10),
                        QStringLiteral("你点击了关闭按钮,你是想:"));
    minimise_ = MakeControl<QRadioButton>(this, ids::kCloseMinimise, QRect(34, 23, 145, 10),
                                          QStringLiteral("最小化到系统托盘区,不退出程序"));
    exit_ = MakeControl<QRadioButton>(this, ids::kCloseExit, QRect(34, 36, 145, 10),
                                      QStringLiteral("退出程序"));
    auto* line = MakeControl<QFrame>(this, -1, QRect(7, 50, 169, 2));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    noHint_ = MakeControl<QCheckBox>(this, ids::kCloseNoHint, QRect(7, 62, 50, 10),
                                     QStringLiteral("不再提醒"));
    auto* ok = MakeControl<QPushButton>(this, ids::kCloseOk, QRect(70, 60, 50, 14),
                                        QStringLiteral("确定"));
    auto* cancel = MakeControl<QPushButton>(this, ids::kCloseCancel, QRect(126, 60, 50, 14),
                                            QStringLiteral("取消"));
    // Neither button is auto-default and keyPressEvent swallows Enter, so no key press confirms by
    // accident.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CCloseHintDlg::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A closeMode other than 0 or 1 leaves both radios unchecked, and Confirm then keeps the
    // dialog open until one is chosen.
    minimise_->setChecked(settings_.closeMode == 0);
    exit_->setChecked(settings_.closeMode == 1);
}

void CCloseHintDlg::Confirm() {
    // This is written before the radios are read, so closeHint changes even when no radio is
    // selected and the dialog stays open. A ticked "不再提醒" gives 0, an unticked one gives 1.
    settings_.closeHint = noHint_->isChecked() ? 0 : 1;
    if (minimise_->isChecked()) {
        settings_.closeMode = 0;
    } else if (exit_->isChecked()) {
        settings_.closeMode = 1;
    } else {
        return;
    }
    accept();
}

void CCloseHintDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return;
    }
    QDialog::keyPressEvent(event);
}
