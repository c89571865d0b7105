#pragma once
// A D-Bus session bus of a test's own (dbus-daemon), so that services the test starts and
// the client under test meet on it and nowhere else; stopped when the object goes.
// Address() is empty when no bus could be started; tests then skip.
#include <memory>
#include <string>

#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

class SessionBus {
public:
    // Activatable: the machine's session services start on demand, as on a desktop.
    // OnlyStarted: only what the test starts is there (a machine's gnome-keyring, say, would
    // otherwise start for the first call of its name).
    enum class Services { Activatable, OnlyStarted };

    explicit SessionBus(Services services = Services::Activatable);
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return server_->ReadyLine(); }

private:
    TempFolder folder_;
    std::unique_ptr<ServerProcess> server_;
};
