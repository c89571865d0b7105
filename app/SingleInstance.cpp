/*
 * Holds a named mutex for the life of the process as the single-instance check. Only when this
 * process creates the mutex does it go on to the startup steps, in order: the server list,
 * removing the update ini, the user locale, the settings, the optional IM client, the command-pipe
 * server thread and the site override. The mutex is held until CloseInstanceMutex.
 */
#include "app/SingleInstance.h"

#include <locale>
#include <stdexcept>

#include "app/AppSettings.h"
#include "app/CommandPipe.h"
#include "app/ServerList.h"
#include "app/SettingsFile.h"
#include "app/SiteOverride.h"
#include "platform/NamedMutex.h"

namespace {

// A function-local static, so the mutex is built on first use and shared by CheckSingleInstance
// and CloseInstanceMutex.
NamedMutex& InstanceMutex() {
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

int CheckSingleInstance(const std::string& programFolder,
                        const std::function<void()>& createImClient) {
    if (!InstanceMutex().Create(kInstanceMutexName)) {
        return 0;
    }
    LoadServerList(programFolder);
    RemoveUpdateIni(programFolder);
    UseUserLocale();
    // Settings are loaded after the locale is set and before the IM client is created, and
    // ReadSiteOverride later works on the same loaded settings.
    LoadSettings(AppSettings::Instance(), programFolder);
    if (createImClient) {
        createImClient();
    }
    StartPipeServerThread();
    ReadSiteOverride(AppSettings::Instance());
    return 1;
}

void CloseInstanceMutex() {
    InstanceMutex().Close();
}
