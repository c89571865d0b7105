#include "ui/mainwindow/TrayPresence.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <utility>

#include "ui/controls/UiResources.h"
#include "ui/mainwindow/CTrayIcon.h"
#include "ui/res/ids.h"

namespace {

// The first line is the client's own text: tips that begin with markup are drawn as
// markup, and the nickname is the member's own.
QString TrayTip(const QString& member, int unread) {
    QString tip = QStringLiteral("Veloria网桌面");
    if (unread > 0) {
        tip += QStringLiteral(" - %1 条未读消息").arg(unread);
    }
    if (!member.isEmpty()) {
        tip += QStringLiteral("\n") + member;
    }
    return tip;
}

}  // namespace

TrayPresence::TrayPresence(QWidget* window, std::function<bool()> trayAvailable)
    : QObject(window),
      trayAvailable_(std::move(trayAvailable)),
      mainIcon_(ResourceIcon(ids::kIconMain)),
      alternateIcon_(ResourceIcon(ids::kIconAlternate)) {
    BuildMenu(window);
    icon_ = new CTrayIcon(this);
    hostSeen_ = trayAvailable_();
    icon_->Create(Picture(), PictureId(), menu_, hostSeen_);
    connect(icon_, &CTrayIcon::doubleClicked, this, [this, window] {
        window->activateWindow();
        emit command(ids::kCmdOpenPanel);
    });
    connect(icon_, &CTrayIcon::menuRequested, window, &QWidget::activateWindow);
}

void TrayPresence::BuildMenu(QWidget* window) {
    menu_ = new QMenu(window);
    menu_->setObjectName(QString::number(ids::kTrayMenu));
    const std::pair<int, const char*> items[] = {{ids::kCmdOpenPanel, "打开面板"},
                                                 {ids::kCmdSettings, "系统设置"},
                                                 {0, nullptr},
                                                 {ids::kCmdLogout, "退出到登录界面"},
                                                 {ids::kCmdExit, "退出程序(&X)"}};
    for (const auto& [id, text] : items) {
        if (id == 0) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id = id] { emit command(id); });
    }
    menu_->setDefaultAction(menu_->actions().first());
}

QIcon TrayPresence::Picture() const {
    return alternate_ ? alternateIcon_ : mainIcon_;
}

int TrayPresence::PictureId() const {
    return alternate_ ? ids::kIconAlternate : ids::kIconMain;
}

bool TrayPresence::Usable() const {
    return icon_->Created() && trayAvailable_();
}

void TrayPresence::SetMember(const QString& member, int unread) {
    member_ = member;
    ShowUnread(unread);
}

void TrayPresence::ShowUnread(int unread) {
    icon_->SetTip(TrayTip(member_, unread));
}

void TrayPresence::ShowAlternatePicture(bool alternate) {
    alternate_ = alternate;
    icon_->SetIcon(Picture(), PictureId());
}

bool TrayPresence::HostGone() {
    const bool host = trayAvailable_();
    if (host && !hostSeen_) {
        AddAgain();
    }
    const bool gone = !host && hostSeen_;
    hostSeen_ = host;
    return gone;
}

void TrayPresence::AddAgain() {
    if (!icon_->Created()) {
        icon_->Create(Picture(), PictureId(), menu_, true);
        return;
    }
    icon_->Remove();
    icon_->AddAgain();
}
