/*
 * Runs the script from the source tree under python3 on the object's own bus, passing it the ready
 * pipe. Nothing starts when the bus has no address.
 */
#include "tests/support/SilentSecretService.h"

#include <vector>

SilentSecretService::SilentSecretService() {
    if (bus_.Address().empty()) {
        return;
    }
    // Debian's python3-dbus loads only in Debian's own python.
    service_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/python3",
                                 LUMORA_SOURCE_DIR "/tests/support/silent_secret_service.py",
                                 "{ready}"},
        ServerProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}});
}
