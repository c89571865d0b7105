/*
 * Builds a small contact panel for tests out of two labels and a menu button. The profile label
 * shows the stored nickname followed by the settings' member id in brackets. The state label shows
 * online or offline as login events arrive, and each lost login is counted. Choosing a menu entry
 * emits that entry's id through command, and OnOwnProfile both refreshes the profile line and
 * passes the id and nickname to the main window's tray tip.
 */
#include "ui/tests/FakeContactPanel.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "controllers/windows/IMainWnd.h"
#include "settings/AppSettings.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/res/ids.h"

FakeContactPanel::FakeContactPanel(QWidget* parent, IMainWnd* mainWnd, AppSettings& settings)
    : QWidget(parent), mainWnd_(mainWnd), settings_(settings) {
    setObjectName(QString::number(ids::kContactDlg));
    profileLine_ = MakeControl<QLabel>(this, ids::kContactProfileLine, QRect(8, 8, 172, 12));
    state_ = MakeControl<QLabel>(this, 1076, QRect(8, 22, 172, 12));
    auto* menuButton = MakeControl<QPushButton>(this, ids::kContactMenuButton, QRect(8, 40, 40, 14),
                                                QStringLiteral("设置"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(ids::kPanelMenu));
    // An entry with id 0 stands for a separator, and its text is never read.
    const std::pair<int, const char*> items[] = {{ids::kCmdSettings, "系统设置(&S)"},
                                                 {0, nullptr},
                                                 {ids::kCmdLogout, "退出到登录界面"},
                                                 {ids::kCmdExit, "退出程序"}};
    for (const auto& [id, text] : items) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        // The init-capture copies this entry's id, so each action emits its own id.
        connect(action, &QAction::triggered, this, [this, id = id] { emit command(id); });
    }
    menuButton->setMenu(menu);
    // Starts with all three texts empty, as after a logout.
    ResetToLoggedOut();
}

void FakeContactPanel::OnLoginReady() {
    state_->setText(QStringLiteral("在线"));
    ShowProfileLine();
}

void FakeContactPanel::OnLoginLost() {
    ++loginsLost_;
    state_->setText(QStringLiteral("离线"));
}

void FakeContactPanel::ResetToLoggedOut() {
    nickname_.clear();
    profileLine_->clear();
    state_->clear();
}

void FakeContactPanel::OnOwnProfile(const std::string& nickname) {
    nickname_ = nickname;
    ShowProfileLine();
    mainWnd_->UpdateTrayTip(settings_.memberId, nickname_);
}

void FakeContactPanel::ShowProfileLine() {
    profileLine_->setText(ToQt(nickname_) + QStringLiteral("(") + ToQt(settings_.memberId) +
                          QStringLiteral(")"));
}
