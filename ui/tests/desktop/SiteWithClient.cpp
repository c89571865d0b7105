/*
 * Starts the dev site fixture, then lays out the client's program folder inside the site's own
 * folder. Set writes into that folder's setup.ini, so it must come after Start and before the
 * client starts.
 */
#include "ui/tests/desktop/SiteWithClient.h"

#include <chrono>

#include "controllers/SingleInstance.h"
#include "platform/NamedMutex.h"
#include "platform/ProfileFile.h"
#include "tests/support/PollUntil.h"
#include "ui/tests/ClientProgramFolder.h"

bool SiteWithClient::Start(std::string* error) {
    if (!site_.Start(error)) {
        return false;
    }
    return LayOutClientFolder(site_.Folder(), site_.Folder());
}

void SiteWithClient::Set(const char* key, int value) {
    ProfileFile(Folder() + "setup.ini").WriteInt("setup", key, value);
}

// Only the named login-state mutex is checked, so any logged-in client on the machine satisfies
// it.
bool SiteWithClient::LoggedIn() {
    return PollUntil([] { return NamedMutex::Exists(kLoginStateMutexName); },
                     std::chrono::milliseconds(15000));
}
