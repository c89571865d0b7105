/*
 * Builds the login steps the IM session calls. The begin and member-id steps capture the settings
 * record by reference, so the settings must outlive the returned steps. Looking up the member id,
 * opening the store and picking a server are plain functions.
 */
#include "controllers/ClientLoginStepsFor.h"

#include "settings/AppSettings.h"
#include "settings/ServerList.h"
#include "store/UserStore.h"
#include "web/LookUpMemberId.h"

namespace {

// Remembers the account texts of a login; another login name forgets the member id.
LoginInputs BeginLogin(AppSettings& settings, const std::string& userName,
                       const std::string& password) {
    // A different user name means the kept member id belongs to another account, so it is cleared
    // before it is handed to this login.
    if (userName != settings.userName) {
        settings.memberId.clear();
    }
    settings.userName = userName;
    settings.password = password;
    LoginInputs inputs;
    inputs.memberId = settings.memberId;
    inputs.proxy.useProxy = settings.useProxy;
    inputs.proxy.type = settings.proxyType;
    // Without a proxy, only the flag and type are passed on; server, port and credentials stay at
    // their defaults.
    if (settings.useProxy != 0) {
        inputs.proxy.server = settings.proxyServer;
        inputs.proxy.port = settings.proxyPort;
        inputs.proxy.user = settings.proxyUserName;
        inputs.proxy.password = settings.proxyPassword;
    }
    return inputs;
}

}  // namespace

ClientLoginSteps ClientLoginStepsFor(AppSettings& settings) {
    ClientLoginSteps steps;
    steps.begin = [&settings](const std::string& userName, const std::string& password) {
        return BeginLogin(settings, userName, password);
    };
    steps.lookUpMemberId = LookUpMemberId;
    steps.memberIdFound = [&settings](const std::string& id) { settings.memberId = id; };
    steps.openStore = OpenUserStore;
    steps.pickServer = PickServer;
    return steps;
}
