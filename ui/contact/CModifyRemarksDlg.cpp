/*
 * Shows a fixed-size dialog with one line edit, filled with the current remark, and OK and Cancel
 * buttons. OK runs Confirm, which keeps the dialog open on a refused name and otherwise stores the
 * text for NewRemark and accepts. Cancel rejects and leaves NewRemark empty.
 */
#include "ui/contact/CModifyRemarksDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/res/ids.h"

namespace {

constexpr int kRemarkLimit = 99;

}  // namespace

CModifyRemarksDlg::CModifyRemarksDlg(QWidget* parent, const std::string& current)
    : QDialog(parent) {
    setObjectName(QString::number(ids::kModifyRemarksDlg));
    setWindowTitle(QStringLiteral("修改备注姓名"));
    setFixedSize(DluSize(191, 73));
    edit_ = NamedByLabel(
        MakeControl<QLineEdit>(this, ids::kRemarkEdit, QRect(7, 20, 177, 14)),
        MakeControl<QLabel>(this, -1, QRect(7, 7, 177, 10), QStringLiteral("请输入备注姓名:")));
    // The edit takes at most 99 characters; Confirm cuts to the same limit again.
    edit_->setMaxLength(kRemarkLimit);
    auto* ok =
        MakeControl<QPushButton>(this, ids::kIdOk, QRect(78, 50, 50, 14), QStringLiteral("确定"));
    auto* cancel = MakeControl<QPushButton>(this, ids::kIdCancel, QRect(134, 50, 50, 14),
                                            QStringLiteral("取消"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CModifyRemarksDlg::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (!current.empty()) {
        edit_->setText(ToQt(current));
    }
}

void CModifyRemarksDlg::Confirm() {
    const QString text = edit_->text().left(kRemarkLimit);
    // Only a leading space is refused; an empty text is accepted and becomes an empty remark.
    if (text.startsWith(QLatin1Char(' '))) {
        edit_->setFocus();
        return;
    }
    newRemark_ = FromQt(text);
    accept();
}
