#pragma once
// The client's one top-level window. It hosts the login panel and the logged-in panel
// (exactly one shown), and keeps the tray icon with its menu, the boss key, the flashing
// while messages wait, the docking at the top screen edge, the saved position, and the
// close and exit logic. It is the UI end of IUiWnd (the IM session) and IMainWnd (the
// message pipeline and chat windows).
//
// IUiWnd calls arrive on the login thread. Those the design makes synchronous run on the
// GUI thread while the calling thread waits; once the window has detached from the
// session at exit, a waiting caller gives up instead of waiting on a GUI thread that is
// shutting down.
#include <QIcon>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

#include "controllers/windows/IMainWnd.h"
#include "im/IUiWnd.h"
#include "ui/app/UiContext.h"

class CLoginDlg;
class CTrayIcon;
class IContactPanel;
class QMenu;
class QTimer;

// The identifier under which the boss key is registered.
inline constexpr int kBossHotKeyId = 112233;

class CMainDlg : public QWidget, public IUiWnd, public IMainWnd {
    Q_OBJECT
public:
    explicit CMainDlg(const UiContext& context);
    ~CMainDlg() override;

    // IUiWnd (any thread).
    void OnLoginResult(bool succeeded, int code) override;
    void ShowLoginStatus(const std::string& text) override;
    void OnOwnProfile(const std::string& nickname) override;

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
    // The tray icon's left button while messages wait.
    void OnTrayLeftButton();
    // Registers the boss key from MainWndHotKey (also after the settings dialog).
    void RegisterBossKey();
    // 32790, the close button with CloseMode 1, SIGTERM and the end of the desktop session.
    void ExitProgram();
    // A second start of the client asked to see it: the window comes forward, raised with
    // the desktop's activation token where the desktop needs one (Wayland).
    void BringForward(const std::string& activationToken);

    bool LoginPanelShown() const { return loginPanelShown_; }
    bool Docked() const { return docked_; }
    bool BossKeyHidden() const { return bossKeyHidden_.load(); }
    int UnreadCount() const { return unread_.load(); }
    CLoginDlg* LoginPanel() const { return loginPanel_; }
    IContactPanel* ContactPanel() const { return contactPanel_; }
    CTrayIcon* Tray() const { return tray_; }
    QMenu* TrayMenu() const { return trayMenu_; }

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
    void BuildTrayMenu();
    void RestorePosition();
    void ShowLoginPanel();
    void ShowContactPanel();
    void HandleLoginResult(bool succeeded, int code);
    void TogglePanel();
    void OpenSettings();
    void Logout();
    void OpenAbout();
    void OnClose();
    void HideToTray();
    // A tray icon is there to bring a hidden window back.
    bool TrayUsable() const;
    void OpenMessageBox();
    // Without a tray: the count in the title, the desktop's urgency hint, the menu entry.
    void ShowUnreadInWindow();
    void Flash();
    void Dock();
    void ReAddTrayIcon();
    // Runs call on the GUI thread; from another thread waits for it unless detached.
    void CallOnGuiThread(const std::function<void()>& call);
    // Runs call on the GUI thread later (or now, on the GUI thread).
    void PostToGuiThread(std::function<void()> call);

    UiContext context_;
    QIcon mainIcon_;
    QIcon alternateIcon_;
    CTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QTimer* timer_ = nullptr;
    CLoginDlg* loginPanel_ = nullptr;
    IContactPanel* contactPanel_ = nullptr;
    QWidget* hiddenStatic_ = nullptr;
    bool mainIconShown_ = true;
    bool panelsReady_ = false;
    bool loginPanelShown_ = true;
    bool docked_ = false;
    bool hotKeyRegistered_ = false;
    bool settingsOpen_ = false;
    bool exiting_ = false;
    bool trayHostSeen_ = false;
    int unreadShown_ = -1;
    // The tray tip's line of the member: nickname and member id.
    QString trayMember_;
    std::atomic<int> unread_{0};
    std::atomic<bool> bossKeyHidden_{false};
    std::atomic<bool> detached_{false};
};
