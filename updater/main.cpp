// lumora_Renewa: checks for a signed update, offers it, puts the verified files in place
// and starts the client. It runs as the user who owns the program folder; in an installed
// program folder it hands a newer version to the desktop's package manager. It takes no options:
// every argument is the client's and is handed on as it came.
#include <QApplication>
#include <thread>

#include "platform/NamedMutex.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeDir.h"
#include "updater/CAboutDlg.h"
#include "updater/CMainDlg.h"
#include "updater/QtPackageKit.h"
#include "updater/QtUpdaterHost.h"
#include "updater/Updater.h"
#include "updater/UpdaterLook.h"

int main(int argc, char** argv) {
    // Held until the process ends; a second updater leaves at once.
    NamedMutex instance;
    if (!instance.Create(kUpdaterMutexName))
        return 0;

    UpdaterContext context;
    context.clientArguments.assign(argv + 1, argv + argc);
    // Qt sees none of them, so no argument ("-platform", "-style", ...) changes the updater.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The member's larger text makes the fixed layouts grow with it.
    SetTextScale(TextScaleFor(DialogFont()));

    context.programFolder = ProgramFolder();
    context.dataFolder = DataFolder();
    context.programFolderWritable = IsWritableByUser(context.programFolder);
    CMainDlg window;
    QtUpdaterHost host(window);
    QtPackageKit packages({}, context.packageSilenceLimitMs);
    Updater updater(context, host, &packages);
    updater.LoadLocalVersions();

    const auto prompt = [] {
        CAboutDlg dialog(QApplication::activeWindow());
        return dialog.exec();
    };
    if (updater.FirstCheck(prompt)) {
        std::thread([&updater] { updater.UpdateWorker(); }).detach();
    }
    QApplication::exec();
    host.EndProcess(0);
}
