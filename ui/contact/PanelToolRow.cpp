/*
 * Builds the bottom row's six buttons and four counters as children of the panel and wires them to
 * the hooks. The first button pops up the settings menu, whose actions pass their command ids to
 * hooks.command; the other five call hooks.openPage with a site page. Layout places everything by
 * the panel's height and is needed before the row shows in the right place. Every counter starts
 * at "0" and changes only through ShowCount, which keeps its text and accessible name together.
 */
#include "ui/contact/PanelToolRow.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "ui/contact/ContactIds.h"
#include "ui/contact/PanelButton.h"
#include "widgets/DialogUnits.h"

using namespace contact_ids;

PanelToolRow::PanelToolRow(QWidget* panel, Hooks hooks) : QObject(panel), hooks_(std::move(hooks)) {
    // Slot order is relied on below: 0 is settings, 1 to 5 open pages, and 5 is the tasks button.
    const int ids[6] = {kSettings, kHome, kMail, kCart, kVisitors, kTasks};
    const char* texts[6] = {"设置", "主页", "邮件", "购物", "访客", "任务"};
    const char* tips[6] = {"设置", "我的Veloria", "未读消息", "购物车", "新访客", "任务"};
    for (int i = 0; i < 6; ++i) {
        buttons_[i] = MakePanelButton(panel, ids[i], texts[i], tips[i]);
    }
    // The tasks button starts hidden, and so does its counter, counters_[3].
    buttons_[5]->hide();
    CreateSettingsMenu(panel);
    // The home and mail buttons both open the Home page.
    const std::pair<QPushButton*, PanelSitePage> pages[] = {
        {buttons_[1], PanelSitePage::Home},
        {buttons_[2], PanelSitePage::Home},
        {buttons_[3], PanelSitePage::Collection},
        {buttons_[4], PanelSitePage::Visitors},
        {buttons_[5], PanelSitePage::Tasks}};
    for (const auto& [button, page] : pages) {
        connect(button, &QPushButton::clicked, this,
                [this, page = page] { hooks_.openPage(page); });
    }

    // Counter slots are 0 mail, 1 cart, 2 visitors and 3 tasks; ShowCartCount, ShowCounters and
    // the names in ShowCount all use this order.
    const int counterIds[4] = {kMailCount, kCartCount, kVisitorCount, kTaskCount};
    for (int i = 0; i < 4; ++i) {
        counters_[i] = new QLabel(panel);
        // Plain text, so a count string from the site is never read as markup.
        counters_[i]->setTextFormat(Qt::PlainText);
        counters_[i]->setObjectName(QString::number(counterIds[i]));
        ShowCount(i, QStringLiteral("0"));
    }
    counters_[3]->hide();
}

void PanelToolRow::CreateSettingsMenu(QWidget* panel) {
    settingsMenu_ = new QMenu(QStringLiteral("设置"), panel);
    settingsMenu_->setObjectName(QString::number(kSettingsMenu));
    // Each action sends its own id to the hook; the returned action lets the caller set its object
    // name.
    const auto add = [this](const QString& text, int id) {
        return settingsMenu_->addAction(text, this, [this, id] { hooks_.command(id); });
    };
    // The main window names the count; without a tray this is the way to waiting mail.
    add(QStringLiteral("消息盒子"), kCmdMessageBox)->setObjectName(QString::number(kCmdMessageBox));
    add(QStringLiteral("查找聊天记录"), kCmdSearchHistory)
        ->setObjectName(QString::number(kCmdSearchHistory));
    add(QStringLiteral("系统设置(&S)"), kCmdSystemSettings);
    settingsMenu_->addSeparator();
    add(QStringLiteral("退出到登录界面"), kCmdLogout);
    add(QStringLiteral("退出程序"), kCmdExit);
    // The menu opens under the button's bottom-left corner, mapped to global coordinates as popup
    // needs.
    connect(buttons_[0], &QPushButton::clicked, this, [this] {
        settingsMenu_->popup(buttons_[0]->mapToGlobal(buttons_[0]->rect().bottomLeft()));
    });
}

void PanelToolRow::Layout(int cy) {
    // The tool buttons' size is that of "主页" (the skin's button pictures); the row grows
    // with the member's larger text.
    const auto px = TextScaled;
    // If px(n) were n, with cy 300, the buttons sit at y 276; settings is at x 2 and 64 wide;
    // button 1 is at 88, button 2 at 136 and button 5 at 280, each 32 wide.
    const int w = px(32);
    const int h = px(22);
    const int toolY = cy - px(24);
    buttons_[0]->setGeometry(px(2), toolY, 2 * w, h);
    for (int i = 1; i < 6; ++i) {
        buttons_[i]->setGeometry((i - 1) * w + px(72 + 16 * i), toolY, w, h);
    }
    const int counterY = cy - px(18);
    for (int i = 0; i < 4; ++i) {
        // Each counter starts where its button ends: counter i follows button i + 2. For example,
        // mail button 2 spans 136 to 168 and mail counter 0 starts at 168.
        counters_[i]->setGeometry((i + 2) * w + px(104 + 16 * i), counterY, px(16), px(14));
    }
}

void PanelToolRow::ShowCartCount(std::size_t count) {
    // The cart is counter 1.
    ShowCount(1, QString::number(count));
}

void PanelToolRow::ShowCounters(const std::string& mail, const std::string& visitors,
                                const std::string& tasks) {
    // The strings are shown as given, without any check that they are numbers.
    ShowCount(0, QString::fromStdString(mail));
    ShowCount(2, QString::fromStdString(visitors));
    ShowCount(3, QString::fromStdString(tasks));
}

// A bare number says nothing to a screen reader: it hears what is counted.
void PanelToolRow::ShowCount(int counter, const QString& count) {
    static const char* const counted[4] = {"未读邮件", "购物车", "新访客", "任务"};
    counters_[counter]->setText(count);
    counters_[counter]->setAccessibleName(QString::fromUtf8(counted[counter]) + QLatin1Char(' ') +
                                          count);
}
