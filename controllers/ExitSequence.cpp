#include "controllers/ExitSequence.h"

#include "controllers/ContactList.h"
#include "controllers/MessagePipeline.h"
#include "controllers/SingleInstance.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFile.h"
#include "store/UserStore.h"
#include "web/RestCall.h"

void ReleaseOnExit(const std::function<void()>& stopAvatarCache) {
    // Calls still on their way read the settings and the store released below; a call
    // that hangs longer is left behind rather than holding up the exit.
    RestCall::WaitUntilIdle(std::chrono::seconds(2));
    SaveSettings(AppSettings::Instance(), true);
    ContactList::Instance().ClearContacts();
    MessagePipeline::Instance().Exit();
    TheUserStore().Close();
    if (stopAvatarCache) {
        stopAvatarCache();
    }
    CloseInstanceMutex();
}
