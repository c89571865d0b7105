/*
 * Takes the process-wide instance lock and, only when it is won, runs the start-up steps in order.
 */
#include "controllers/SingleInstance.h"

#include <locale>
#include <stdexcept>

#include "controllers/CommandPipe.h"
#include "controllers/SiteEnvironmentFor.h"
#include "platform/NamedMutex.h"
#include "settings/AppSettings.h"
#include "settings/ServerList.h"
#include "settings/SettingsFile.h"
#include "settings/SiteOverride.h"

namespace {

NamedMutex& InstanceMutex() {
    // A function-local static, so the lock lives until CloseInstanceMutex or process exit.
    static NamedMutex mutex;
    return mutex;
}

// The user's own locale for the standard library; an unknown one leaves "C".
void UseUserLocale() {
    try {
        std::locale::global(std::locale(""));
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

int CheckSingleInstance(const std::string& programFolder, const std::function<void()>& startSession,
                        OpenChatRequest openChat) {
    if (!InstanceMutex().Create(kInstanceMutexName)) {
        return 0;
    }
    UseUserLocale();
    LoadSettings(AppSettings::Instance(), programFolder);
    // The data folder comes from the settings loaded just before.
    LoadServerList(AppSettings::Instance().dataFolder);
    RemoveUpdateIni(AppSettings::Instance().dataFolder);
    if (startSession) {
        startSession();
    }
    StartPipeServerThread(std::move(openChat));
    // The override is read before the environment is installed, which copies the site base as it
    // is then.
    ReadSiteOverride(AppSettings::Instance());
    InstallSiteEnvironment(AppSettings::Instance());
    return 1;
}

void CloseInstanceMutex() {
    InstanceMutex().Close();
}
