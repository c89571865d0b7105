/*
 * Builds the fixed-size modal update prompt from dialog-unit geometry. Each button ends the dialog
 * with its own result code, which exec returns, and reject gives Esc and the close box a third
 * code.
 */
#include "updater/CAboutDlg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "updater/ResourceIds.h"
#include "updater/UpdaterLook.h"

namespace {

QPushButton* AddButton(QDialog* dialog, int id, const QString& text, QRect rect, int result) {
    auto* button = new QPushButton(text, dialog);
    // The resource id as decimal text, so a button can be found by its id with findChild.
    button->setObjectName(QString::number(id));
    button->setGeometry(rect);
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [dialog, result] { dialog->done(result); });
    return button;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD_PROMPT));
    setWindowTitle(kUpdaterTitle);
    setWindowIcon(ProgramIcon());
    setFont(DialogFont());
    setModal(true);
    setFixedSize(DluSize(184, 74));

    auto* text = new QLabel(QStringLiteral("Veloria网桌面检测到新版本\r\n是否需要更新?"), this);
    text->setGeometry(DluRect(29, 15, 125, 21));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(DluRect(7, 42, 170, 1));

    QPushButton* start =
        AddButton(this, IDOK_START, QStringLiteral("开始更新"), DluRect(28, 53, 50, 14), kStart);
    // Enter chooses 开始更新.
    start->setDefault(true);
    AddButton(this, IDC_NOT_NOW, QStringLiteral("暂不"), DluRect(105, 53, 50, 14), kNotNow);
}

// Esc and the close box both arrive here.
void CAboutDlg::reject() {
    // QDialog's own reject would end with 0, the same as 暂不, so the caller could not tell a
    // dismissal from a refusal.
    done(kCancel);
}
