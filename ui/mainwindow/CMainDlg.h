#pragma once
// The client's one top-level window. It hosts the login panel and the logged-in panel
// (exactly one shown) and assembles the tray icon (TrayPresence), the signal of unread
// messages (UnreadFlash), the docking at the top screen edge (EdgeDocking), the boss key,
// the saved position, and the close and exit commands. It is the login flow's view
// (ILoginView) and the main window of IMainWnd (the message pipeline and chat windows).
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "controllers/windows/ILoginView.h"
#include "controllers/windows/IMainWnd.h"
#include "ui/app/UiContext.h"
#include "ui/mainwindow/BossKey.h"
#include "ui/mainwindow/EdgeDocking.h"
#include "ui/mainwindow/UnreadFlash.h"

class CLoginDlg;
class CTrayIcon;
class IContactPanel;
class QMenu;
class QTimer;
class TrayPresence;

class CMainDlg : public QWidget, public ILoginView, public IMainWnd {
    Q_OBJECT
public:
    explicit CMainDlg(const UiContext& context);
    ~CMainDlg() override;

    // ILoginView (GUI thread).
    void ShowLoginResult(LoginChange change, const LoginOutcome& outcome) override;
    void ShowLoginStatus(const std::string& text) override;
    void ShowOwnProfile(const std::string& nickname) override;

    // IMainWnd (any thread).
    void UpdateTrayTip(std::string userId, std::string profileText) override;
    void AddUnread() override;
    void RemoveUnread() override;

    // Commands of the tray menu and the panel menu (32784, 32786, 32788, 32790) and the
    // About entry (16).
    void OnCommand(int id);
    // The boss key was pressed.
    void OnHotKey(int id);
    // Timer 103, once a second: flashing, docking, a tray host that came back.
    void OnTimer();
    // Registers the boss key from MainWndHotKey (also after the settings dialog).
    void RegisterBossKey();
    // 32790, the close button with CloseMode 1, SIGTERM and the end of the desktop session.
    void ExitProgram();
    // A second start of the client asked to see it: the window comes forward, raised with
    // the desktop's activation token where the desktop needs one (Wayland).
    void BringForward(const std::string& activationToken);

    bool LoginPanelShown() const { return loginPanelShown_; }
    bool Docked() const { return docking_.Docked(); }
    bool BossKeyHidden() const { return bossKeyHidden_.load(); }
    int UnreadCount() const { return unreadFlash_->Count(); }
    CLoginDlg* LoginPanel() const { return loginPanel_; }
    IContactPanel* ContactPanel() const { return contactPanel_; }
    CTrayIcon* Tray() const;
    QMenu* TrayMenu() const;

signals:
    // The panels were swapped: true when the logged-in panel is now the one shown.
    void panelChanged(bool loggedIn);
    // The window is shown again after the boss key hid it.
    void unhidden();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // A command of the logged-in panel's menu 132.
    void OnPanelCommand(int id);

private:
    void RestorePosition();
    void ShowLoginPanel();
    void ShowContactPanel();
    void TogglePanel();
    void OpenSettings();
    void Logout();
    void OpenAbout();
    void OnClose();
    void HideToTray();
    // Shown again (tray, boss key, a second start): raised, below the screen edge.
    void ComeForward();
    // The boss key's hiding ends: the tray icon is back, the waiting notices come out.
    void Unhide();
    void OnTrayLeftButton();
    void OpenMessageBox();
    // The count in the message box's menu entry, the tip and (without a tray) the title.
    void ShowUnread();

    UiContext context_;
    BossKey bossKey_;
    TrayPresence* tray_ = nullptr;
    std::unique_ptr<UnreadFlash> unreadFlash_;
    EdgeDocking docking_;
    QTimer* timer_ = nullptr;
    CLoginDlg* loginPanel_ = nullptr;
    IContactPanel* contactPanel_ = nullptr;
    QWidget* hiddenStatic_ = nullptr;
    bool panelsReady_ = false;
    bool loginPanelShown_ = true;
    bool settingsOpen_ = false;
    bool exiting_ = false;
    std::atomic<bool> bossKeyHidden_{false};
};
