#pragma once
// A light stand-in for the contact panel in the main window's tests: the member's
// nickname and id (as the contact panel shows them and passes them to the tray tip) and
// the "设置" menu whose commands the main window carries out. No lists, no counters, no
// message box, no site requests.
#include <QWidget>
#include <string>

#include "ui/contact/IContactPanel.h"

class AppSettings;
class IMainWnd;
class QLabel;

class FakeContactPanel : public QWidget, public IContactPanel {
    Q_OBJECT
public:
    FakeContactPanel(QWidget* parent, IMainWnd* mainWnd, AppSettings& settings);

    QWidget* Widget() override { return this; }
    void OnLoginReady() override;
    void OnLoginLost() override;
    int LoginsLost() const { return loginsLost_; }
    void ResetToLoggedOut() override;
    void ReshowSelectedPage() override {}
    void OnOwnProfile(const std::string& nickname) override;
    bool MessageBoxVisible() const override { return false; }
    void OpenMessageBox() override {}

signals:
    // A command of menu 132; the main window carries it out.
    void command(int id);

private:
    void ShowProfileLine();

    IMainWnd* mainWnd_;
    AppSettings& settings_;
    QLabel* profileLine_;
    QLabel* state_;
    std::string nickname_;
    int loginsLost_ = 0;
};
