#pragma once
// What the client's windows are given by their owner: the settings record, the login flow,
// the boss-key service and the few seams that tests replace (clock, modal runner, proxy
// test, cursor, tray availability, beep, timers).
#include <QPoint>
#include <cstdint>
#include <functional>
#include <string>

#include "settings/AppSettings.h"
#include "settings/ProxySettings.h"
#include "settings/SavedPasswords.h"
#include "ui/controls/ModalRunner.h"

class LoginFlow;
class IGlobalHotKey;
class IContactPanel;
class IMainWnd;
class QWidget;

// Starts a proxy test with the given values; report runs on any thread.
using ProxyTestStarter = std::function<void(const ProxySettings&, std::function<void(bool)>)>;
using ContactPanelFactory = std::function<IContactPanel*(QWidget* parent, IMainWnd* mainWnd)>;

struct UiContext {
    AppSettings* settings = nullptr;
    // Starts and ends logins and tells the windows what the IM session reports.
    LoginFlow* loginFlow = nullptr;
    IGlobalHotKey* hotKey = nullptr;
    // Milliseconds of a monotonic clock.
    std::function<uint64_t()> tick;
    ModalRunner runModal = RunModal;
    ProxyTestStarter startProxyTest;
    std::function<QPoint()> cursorPos;
    std::function<bool()> trayAvailable;
    // The client may put its top-level windows where it likes (not on Wayland): docking at
    // the top edge and pop-ups in the screen's corner need it.
    bool placesWindows = true;
    // Saves the settings after a login or the settings dialog (exit flag 0).
    std::function<bool(const AppSettings&)> saveSettings;
    // Hands done, on any thread, what the desktop's keyring gave at start-up (empty: none).
    std::function<void(std::function<void(const LoadedPasswords&)> done)> whenPasswordsLoaded;
    // The session's exit (ClientSession::ReleaseOnExit): it ends the IM session, has the
    // windows close their panels (the function it is handed), saves with the clean-exit
    // mark and releases shared state; then the program ends with ended.
    std::function<void(const std::function<void()>& closeWindows)> releaseOnExit;
    std::function<void()> ended;
    ContactPanelFactory makeContactPanel;
    // Opens (or brings forward) the history search window "查找聊天记录".
    std::function<void(QWidget* parent)> openHistorySearch;
    // The system's warning sound (a site link that could not be opened).
    std::function<void()> beep;
    // false: the windows' one-second timers do not run; tests call their steps.
    bool runTimers = true;
};

// Whether the platform of the application lets a client place its own top-level windows.
bool PlatformPlacesWindows();

// The context of the real program over its settings; the login flow, hot key, clean-up,
// end, the proxy test and the contact panel's factory are filled in by the start-up.
UiContext DefaultUiContext(AppSettings& settings);
