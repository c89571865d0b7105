#pragma once
// The contact panel's bottom row: the settings menu (its commands are the main window's),
// the buttons that open the member's pages of the site, and the site's counters beside
// them. Its widgets are the panel's children, so the panel's tests and the main window find
// them there. GUI thread.
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>

#include "controllers/ContactPanelController.h"

class QLabel;

class QMenu;
class QPushButton;
class QWidget;

class PanelToolRow : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // A command of menu 132.
        std::function<void(int id)> command;
        std::function<void(PanelSitePage page)> openPage;
    };

    PanelToolRow(QWidget* panel, Hooks hooks);

    // The row along the bottom of a panel of the height.
    void Layout(int cy);
    void ShowCartCount(std::size_t count);
    void ShowCounters(const std::string& mail, const std::string& visitors,
                      const std::string& tasks);

private:
    void CreateSettingsMenu(QWidget* panel);
    void ShowCount(int counter, const QString& count);

    Hooks hooks_;
    QPushButton* buttons_[6] = {};
    QLabel* counters_[4] = {};
    QMenu* settingsMenu_ = nullptr;
};
