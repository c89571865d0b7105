/*
 * Tears the client down on exit in a fixed order: it saves the settings, clears the contacts,
 * stops the message pipeline, closes the store connection, runs the optional avatar-cache stop and
 * releases the instance mutex last.
 */
#include "app/ExitSequence.h"

#include "app/AppSettings.h"
#include "app/ContactList.h"
#include "app/SettingsFile.h"
#include "app/SingleInstance.h"
#include "store/MessagePipeline.h"
#include "store/UserStore.h"

void ReleaseOnExit(const std::function<void()>& stopAvatarCache) {
    SaveSettings(AppSettings::Instance(), true);
    ContactList::Instance().ClearContacts();
    MessagePipeline::Instance().Exit();
    TheUserStore().Connection().Close();
    if (stopAvatarCache) {
        stopAvatarCache();
    }
    CloseInstanceMutex();
}
