#include "ui/mainwindow/CTrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// The design's tip field holds 127 characters and the terminator.
constexpr qsizetype kTipLimit = 127;

}  // namespace

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {}

bool CTrayIcon::Create(const QIcon& icon, int iconId, QMenu* menu, bool trayAvailable) {
    iconId_ = iconId;
    tip_ = QStringLiteral("Veloria网桌面");
    if (!trayAvailable) {
        return false;
    }
    tray_ = new QSystemTrayIcon(icon, this);
    tray_->setToolTip(tip_);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) {
                    emit leftButtonDown();
                } else if (why == QSystemTrayIcon::DoubleClick) {
                    emit doubleClicked();
                } else if (why == QSystemTrayIcon::Context) {
                    emit menuRequested();
                }
            });
    tray_->show();
    created_ = true;
    hidden_ = false;
    return true;
}

void CTrayIcon::SetTip(const QString& tip) {
    // The main window sets the tip every second; an unchanged one is not sent again.
    if (!created_ || tip.left(kTipLimit) == tip_) {
        return;
    }
    tip_ = tip.left(kTipLimit);
    tray_->setToolTip(tip_);
}

void CTrayIcon::SetIcon(const QIcon& icon, int iconId) {
    if (!created_) {
        return;
    }
    iconId_ = iconId;
    tray_->setIcon(icon);
}

void CTrayIcon::Remove() {
    if (!created_ || hidden_) {
        return;
    }
    tray_->hide();
    hidden_ = true;
}

void CTrayIcon::AddAgain() {
    if (!created_ || !hidden_) {
        return;
    }
    tray_->show();
    hidden_ = false;
}

void CTrayIcon::Delete() {
    if (!created_) {
        return;
    }
    tray_->hide();
    hidden_ = true;
}
