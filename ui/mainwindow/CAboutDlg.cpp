/*
 * Builds the fixed-size About box from dialog-unit rectangles: the main icon, the program name
 * with kClientVersion, the site address made from WEB_HOST, and an OK button that accepts.
 */
#include "ui/mainwindow/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "common/Hosts.h"
#include "settings/AppSettings.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/UiResources.h"
#include "ui/res/ids.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(ids::kAboutDlg));
    setWindowTitle(QStringLiteral("关于 Veloria网桌面"));
    setFixedSize(DluSize(170, 64));
    auto* icon = MakeControl<QLabel>(this, ids::kIconMain, QRect(10, 10, 21, 20));
    icon->setPixmap(ResourcePixmap(ids::kIconMain));
    MakeControl<QLabel>(
        this, ids::kAboutVersion, QRect(40, 10, 119, 10),
        QStringLiteral("Veloria网桌面 %1 版").arg(QString::fromLatin1(kClientVersion)));
    MakeControl<QLabel>(this, -1, QRect(40, 26, 119, 10),
                        QStringLiteral("http://") + QString::fromLatin1(WEB_HOST));
    auto* ok =
        MakeControl<QPushButton>(this, ids::kIdOk, QRect(113, 43, 50, 14), QStringLiteral("确定"));
    // As the default button, Enter anywhere in the box closes it through accept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
