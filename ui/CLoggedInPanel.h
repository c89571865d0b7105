#pragma once
// A minimal logged-in panel: the member's nickname and id and the "设置" menu, shown until
// the contact panel with its lists takes its place. It has no lists, no counters and no
// message box.
#include <QWidget>

#include "ui/IContactPanel.h"

class AppSettings;
class IMainWnd;
class QLabel;

class CLoggedInPanel : public QWidget, public IContactPanel {
    Q_OBJECT
public:
    CLoggedInPanel(QWidget* parent, IMainWnd* mainWnd, AppSettings& settings);

    QWidget* Widget() override { return this; }
    void OnLoginReady() override;
    void OnLoginLost() override;
    void ResetToLoggedOut() override;
    void ReshowSelectedPage() override {}
    void OnOwnProfile(const std::string& nickname) override;
    void OnAliasChanged(const std::string&, const std::string&) override {}
    void OnChatActivity(const std::string&) override {}
    bool MessageBoxVisible() const override { return false; }
    void OpenMessageBox() override {}
    int ForwardToMessageBox(int64_t, int, const std::string&, const std::string&) override {
        return 0;
    }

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
};
