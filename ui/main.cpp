// lumora_talk: the desktop client. The start-up without windows (command line, single
// instance, settings, IM client, command pipe) comes first, so a second copy hands over
// its request and ends before it ever connects to the display.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "controllers/ClientLoginStepsFor.h"
#include "controllers/ClientStartup.h"
#include "controllers/CommandLine.h"
#include "controllers/CrashHandler.h"
#include "controllers/ExitSequence.h"
#include "im/CIM.h"
#include "im/GlooxCodes.h"
#include "im/UiWndGate.h"
#include "platform/DebugOutput.h"
#include "platform/GlobalHotKey.h"
#include "platform/ProgramFolder.h"
#include "settings/AppSettings.h"
#include "ui/CLoginDlg.h"
#include "ui/CMainDlg.h"
#include "ui/CimLoginSession.h"
#include "ui/ClientOptions.h"
#include "ui/ClientParts.h"
#include "ui/HotKeyEventFilter.h"
#include "ui/LoadEmoticons.h"
#include "ui/PipelineWiring.h"
#include "ui/QtText.h"
#include "ui/TerminationSignals.h"
#include "web/CAvatarManage.h"

namespace {

// The skin: a style sheet of ours in face/, applied once for every window.
void ApplySkin(QApplication& app, const std::string& skinFile) {
    QFile file(ToQt(skinFile));
    if (file.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(file.readAll()));
    }
}

void SaveScreenshot(QWidget& window, const std::string& dir, const char* name) {
    if (dir.empty()) {
        return;
    }
    QDir().mkpath(QString::fromStdString(dir));
    window.grab().save(QString::fromStdString(dir) + QStringLiteral("/") + QLatin1String(name));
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
            SaveScreenshot(window, dir, "main-login.png");
        });
    }
    if (options.exitWhenShown) {
        ExitOnceShown(window);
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
                SaveScreenshot(window, dir, "main-logged-in.png");
            });
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    const ClientOptions options = ParseClientOptions(argc, argv);
    AppSettings& settings = AppSettings::Instance();
    std::unique_ptr<CIM> im;
    StartupOptions startup;
    startup.commandLine = ProcessCommandLine();
    startup.programFolder = ProgramFolder();
    startup.createImClient = [&im, &settings] {
        im = std::make_unique<CIM>(ClientLoginStepsFor(settings),
                                   LogEnabled() ? settings.logFile : std::string());
    };
    if (!StartClient(startup)) {
        return 0;
    }
    InstallCrashHandler();

    // A saved account logs in at once, while the windows are still being built; what the
    // login reports waits in the gate until the main window is there to take it.
    UiWndGate earlyReports;
    const bool loginStarted =
        settings.LogsInAtStart() && im->StartLogin(std::string(settings.userName), &earlyReports,
                                                   std::string(settings.password));

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the program lives on in the tray
    ApplySkin(app, settings.skinFile);
    LoadEmoticons(settings.emoticonListFile, settings.emoticonFolder);

    // The process-wide parts, handed to the windows from here.
    const SharedState shared = SharedState::Process();
    ClientParts parts(shared);
    CimLoginSession session(*im);
    CMainDlg* window = nullptr;
    GlobalHotKey hotKey(GuiXcbConnection(), GuiXcbRootWindow(), [&window](int id) {
        if (window) {
            window->OnHotKey(id);
        }
    });
    HotKeyEventFilter hotKeyFilter(hotKey);
    app.installNativeEventFilter(&hotKeyFilter);

    UiContext context = DefaultUiContext();
    context.session = &session;
    context.loginFlow = &parts.Flow();
    context.hotKey = &hotKey;
    context.releaseOnExit = [] {
        ReleaseOnExit([] { CAvatarManage::Instance().StopAvatarCache(); });
    };
    // exit, not quit: quit asks every window first, and a notice pop-up refuses to close.
    context.ended = [] { QCoreApplication::exit(0); };
    context.makeContactPanel = [&im, &parts](QWidget* parent, IMainWnd* mainWnd) -> IContactPanel* {
        return new CContactDlg(parent, mainWnd,
                               parts.PanelHooks([&im] { im->SendPresence(kPresenceChat, ""); }));
    };
    CMainDlg mainDlg(context);
    window = &mainDlg;
    PipelineWiring pipelineWiring(mainDlg, *im, *shared.pipeline, parts.MessageBox());
    if (loginStarted) {
        mainDlg.LoginPanel()->AdoptRunningLogin();
    }
    earlyReports.Open(&mainDlg);

    // The end of the desktop session and SIGTERM end the program as its exit command does.
    TerminationSignals termination(&app);
    termination.Install();
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainDlg,
                     &CMainDlg::ExitProgram);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainDlg, &CMainDlg::ExitProgram);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainDlg, &CMainDlg::ExitProgram);

    WatchForOptions(mainDlg, options);
    mainDlg.show();
    app.exec();
    window = nullptr;
    app.removeNativeEventFilter(&hotKeyFilter);
    // The exit sequence has saved and closed everything. A login thread past its bound or
    // an avatar download still waiting on the network ends with the process instead of
    // holding up the exit in a destructor.
    std::fflush(nullptr);
    std::_Exit(0);
}
