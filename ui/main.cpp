// lumora_talk: the desktop client. The start-up without windows (command line, single
// instance, settings, IM client, command pipe) comes first, so a second copy hands over
// its request and ends before it ever connects to the display.
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "controllers/ClientSession.h"
#include "controllers/ClientStartup.h"
#include "controllers/CommandLine.h"
#include "controllers/CommandPipe.h"
#include "controllers/CrashHandler.h"
#include "im/CIM.h"
#include "im/GlooxCodes.h"
#include "im/ProxyTest.h"
#include "platform/DebugOutput.h"
#include "platform/GlobalHotKey.h"
#include "platform/HeapRelease.h"
#include "platform/ProgramFolder.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFile.h"
#include "store/UserStore.h"
#include "ui/app/ClientOptions.h"
#include "ui/app/ClientParts.h"
#include "ui/app/HotKeyEventFilter.h"
#include "ui/app/IdleWarmUp.h"
#include "ui/app/PortalGlobalShortcuts.h"
#include "ui/app/StallWatch.h"
#include "ui/app/TerminationSignals.h"
#include "ui/app/WaylandBufferChoice.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/QtText.h"
#include "ui/controls/SkinFontRule.h"
#include "ui/controls/UiResources.h"
#include "ui/mainwindow/CLoginDlg.h"
#include "ui/mainwindow/CMainDlg.h"
#include "ui/notices/DesktopNotifications.h"
#include "ui/res/ids.h"
#include "widgets/DialogUnits.h"

namespace {

constexpr int kHeapArenas = 2;

// The skin: a style sheet of ours in face/, applied once for every window.
void ApplySkin(QApplication& app, const std::string& skinFile) {
    QFile file(ToQt(skinFile));
    if (file.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(file.readAll()) + SkinFontRule(QApplication::font()));
    }
}

// Beside each picture, in "<name>.frame", the window's frame margins (left top right
// bottom): a grab of the window leaves out the title bar that the desktop or Qt draws.
void SaveFrameMargins(const QWidget& window, const QString& path) {
    const QWindow* handle = window.windowHandle();
    QFile file(path);
    if (handle == nullptr || !file.open(QIODevice::WriteOnly)) {
        return;
    }
    const QMargins margins = handle->frameMargins();
    file.write(QStringLiteral("%1 %2 %3 %4\n")
                   .arg(margins.left())
                   .arg(margins.top())
                   .arg(margins.right())
                   .arg(margins.bottom())
                   .toLatin1());
}

void SaveScreenshot(QWidget& window, const std::string& dir, const QString& name) {
    if (dir.empty()) {
        return;
    }
    QDir().mkpath(QString::fromStdString(dir));
    const QString path = QString::fromStdString(dir) + QStringLiteral("/") + name;
    // The margins first: a test that sees the picture may read them at once.
    SaveFrameMargins(window, path + QStringLiteral(".frame"));
    window.grab().save(path);
}

// Every other window on the screen (chat windows, pop-ups, the message box) as
// "window-<n>.png", in the application's order.
void SaveOtherWindows(const QWidget& main, const std::string& dir) {
    int index = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &main && window->isVisible()) {
            SaveScreenshot(*window, dir, QStringLiteral("window-%1.png").arg(index++));
        }
    }
}

// The moment the login panel is on the screen, for measurements: the window is exposed and
// painted. The line on standard output marks it; the exit sequence follows.
void ExitOnceShown(CMainDlg& window) {
    auto* poll = new QTimer(&window);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        const QWindow* handle = window.windowHandle();
        if (handle == nullptr || !handle->isExposed()) {
            return;
        }
        poll->stop();
        window.repaint();
        std::fputs("lumora_talk: login panel shown\n", stdout);
        std::fflush(stdout);
        window.ExitProgram();
    });
    poll->start();
}

// Headless runs and measurements: screenshots and the early exits of ClientOptions.
void WatchForOptions(CMainDlg& window, const ClientOptions& options) {
    if (!options.screenshotDir.empty()) {
        QTimer::singleShot(300, &window, [&window, dir = options.screenshotDir] {
            SaveScreenshot(window, dir, QStringLiteral("main-login.png"));
        });
    }
    if (options.exitWhenShown) {
        ExitOnceShown(window);
    }
    if (options.reportStalls) {
        new StallWatch(&window);
    }
    QObject::connect(&window, &CMainDlg::panelChanged, &window, [&window, options](bool loggedIn) {
        if (!loggedIn) {
            return;
        }
        DebugOutput("lumora_talk: logged in");
        if (options.exitAfterLogin) {
            QTimer::singleShot(0, &window, [&window] { window.ExitProgram(); });
            return;
        }
        if (!options.screenshotDir.empty()) {
            // Time for the nickname from the vCard to arrive.
            QTimer::singleShot(1500, &window, [&window, dir = options.screenshotDir] {
                SaveScreenshot(window, dir, QStringLiteral("main-logged-in.png"));
            });
            // Time for the windows the login opens (waiting mail, a "?uid=" chat).
            QTimer::singleShot(3000, &window, [&window, dir = options.screenshotDir] {
                SaveOtherWindows(window, dir);
            });
        }
    });
}

// Qt ends the process with exit() when its display goes away (the X server or the Wayland
// compositor ended). The exit sequence then runs as on SIGTERM, and the process ends before
// the static objects' destructors, which would free windows after the application is gone.
CMainDlg* windowAtExit = nullptr;

void ExitWithTheDisplay() {
    if (windowAtExit != nullptr) {
        windowAtExit->ExitProgram();
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

// The start-up without windows hands the session's requests on: a "?uid=" of this start
// waits for the login, one of a later start goes to the pipeline.
StartupOptions StartupFor(ClientSession& session) {
    StartupOptions startup;
    startup.commandLine = ProcessCommandLine();
    startup.programFolder = ProgramFolder();
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN")) {
        startup.activationToken = token;
    }
    startup.startSession = [&session] { session.Start(LogEnabled()); };
    startup.openChatRequest = &session.OpenChatRequest();
    startup.openChat = [&session](const std::string& memberId) {
        session.Pipeline().RequestOpenChat(memberId);
    };
    return startup;
}

UiContext ContextFor(ClientSession& session, ClientParts& parts, IGlobalHotKey& hotKey) {
    UiContext context = DefaultUiContext(session.Settings());
    context.loginFlow = &session.Flow();
    context.hotKey = &hotKey;
    context.startProxyTest = [](const ProxySettings& proxy, std::function<void(bool)> report) {
        StartProxyTest(proxy.type, std::move(report), proxy.port, proxy.password, proxy.user,
                       proxy.server);
    };
    context.saveSettings = [&session](const AppSettings& settings) {
        return SaveSettings(settings, false, &session.Passwords());
    };
    context.whenPasswordsLoaded = [&session](std::function<void(const LoadedPasswords&)> done) {
        session.Passwords().WhenLoaded(std::move(done));
    };
    context.releaseOnExit = [&session](const std::function<void()>& closeWindows) {
        session.ReleaseOnExit(closeWindows);
    };
    // exit, not quit: quit asks every window first, and a notice pop-up refuses to close.
    context.ended = [] { QCoreApplication::exit(0); };
    CIM& im = *session.Im();
    context.makeContactPanel = [&im, &parts](QWidget* parent, IMainWnd* mainWnd) -> IContactPanel* {
        return parts.MakeContactPanel(parent, mainWnd,
                                      [&im] { im.SendPresence(kPresenceChat, ""); });
    };
    context.openHistorySearch = [&parts](QWidget* parent) { parts.OpenHistorySearch(parent); };
    return context;
}

NoticeDesktop DesktopFor(ClientSession& session, CMainDlg& window,
                         DesktopNotifications& notifications, bool placesWindows) {
    NoticeDesktop desktop;
    desktop.notifications = &notifications;
    desktop.settings = &session.Settings();
    desktop.placesWindows = placesWindows;
    desktop.openMessageBox = [&window] { window.OnCommand(ids::kCmdMessageBox); };
    desktop.openChat = [&session](const std::string& memberId) {
        session.Pipeline().RequestOpenChat(memberId);
    };
    return desktop;
}

// The end of the desktop session, SIGTERM and the loss of the display end the program as its
// exit command does.
void EndWithTheDesktop(QApplication& app, TerminationSignals& termination, CMainDlg& window) {
    termination.Install();
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &CMainDlg::ExitProgram);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, &CMainDlg::ExitProgram);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &CMainDlg::ExitProgram);
    windowAtExit = &window;
    std::atexit(ExitWithTheDisplay);
}

}  // namespace

int main(int argc, char** argv) {
    LimitHeapArenas(kHeapArenas);
    const ClientOptions options = ParseClientOptions(argc, argv);
    AppSettings& settings = AppSettings::Instance();
    ClientSession clientSession(settings, TheUserStore());
    const StartupOptions startup = StartupFor(clientSession);
    if (!StartClient(startup)) {
        return 0;
    }
    InstallCrashHandler();

    // A saved account logs in at once, while the windows are still being built; what the
    // login reports waits in the login flow until the main window is there to take it.
    const bool loginStarted =
        settings.LogsInAtStart() && clientSession.Flow().StartLogin(std::string(settings.userName),
                                                                    std::string(settings.password));

    // What the desktop calls the program: the tray item's title where the panel lists tray
    // items by name (StatusNotifierItem), as the menu entry has it, not the executable's.
    QCoreApplication::setApplicationName(QStringLiteral("Veloria网桌面"));
    // On Wayland the windows' app id: the menu entry's name, so the desktop shows them as
    // that program (its icon in the dock and the task switcher).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.veloria.lumora"));
    WaylandBufferChoice bufferChoice(ProgramFolder());
    QApplication app(argc, argv);
    bufferChoice.Settle();
    // The member's larger text makes the fixed layouts grow with it.
    SetTextScale(TextScaleFor(QApplication::font()));
    app.setQuitOnLastWindowClosed(false);  // the program lives on in the tray
    ApplySkin(app, settings.skinFile);
    LoadEmoticons(settings.emoticonListFile, settings.emoticonFolder);

    ClientParts parts(clientSession, ChatViewHooks{});
    CMainDlg* window = nullptr;
    const auto bossKeyPressed = [&window](int id) {
        if (window) {
            window->OnHotKey(id);
        }
    };
    // X gives the key to whoever grabs it; elsewhere (Wayland) the desktop's portal may.
    GlobalHotKey xHotKey(GuiXcbConnection(), GuiXcbRootWindow(), bossKeyPressed);
    HotKeyEventFilter hotKeyFilter(xHotKey);
    app.installNativeEventFilter(&hotKeyFilter);
    std::unique_ptr<PortalGlobalShortcuts> portalHotKey;
    if (!xHotKey.Available()) {
        portalHotKey = std::make_unique<PortalGlobalShortcuts>(
            [] { return QDBusConnection::sessionBus(); }, bossKeyPressed);
    }
    IGlobalHotKey& hotKey = portalHotKey ? static_cast<IGlobalHotKey&>(*portalHotKey) : xHotKey;

    const UiContext context = ContextFor(clientSession, parts, hotKey);
    parts.ChatViews().SetPlacesWindows(context.placesWindows);
    CMainDlg mainDlg(context);
    window = &mainDlg;
    if (portalHotKey) {
        QObject::connect(portalHotKey.get(), &PortalGlobalShortcuts::availabilityChanged, &mainDlg,
                         &CMainDlg::RegisterBossKey);
    }
    DesktopNotifications notifications([] { return QDBusConnection::sessionBus(); },
                                       ResourceIcon(ids::kIconMain));
    parts.Attach(mainDlg, DesktopFor(clientSession, mainDlg, notifications, context.placesWindows));
    // A later start of the client from the menu brings this window forward.
    SetShowWindowHandler([&mainDlg](const std::string& token) {
        QMetaObject::invokeMethod(
            &mainDlg, [&mainDlg, token] { mainDlg.BringForward(token); }, Qt::QueuedConnection);
    });
    if (loginStarted) {
        mainDlg.LoginPanel()->AdoptRunningLogin();
    }

    TerminationSignals termination(&app);
    EndWithTheDesktop(app, termination, mainDlg);

    WatchForOptions(mainDlg, options);
    IdleWarmUp warmUp(parts.ChatViews().Hooks());
    QObject::connect(&mainDlg, &CMainDlg::panelChanged, &warmUp, &IdleWarmUp::PanelChanged);
    mainDlg.show();
    app.exec();
    windowAtExit = nullptr;
    SetShowWindowHandler({});
    window = nullptr;
    app.removeNativeEventFilter(&hotKeyFilter);
    // The exit sequence has saved and closed everything. A login thread past its bound or
    // an avatar download still waiting on the network ends with the process instead of
    // holding up the exit in a destructor.
    std::fflush(nullptr);
    std::_Exit(0);
}
