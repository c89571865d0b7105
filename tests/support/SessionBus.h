#pragma once
// A D-Bus session bus of a test's own (dbus-daemon), so that services the test starts and
// the client under test meet on it and nowhere else; stopped when the object goes.
// Address() is empty when no bus could be started; tests then skip.
#include <string>

#include "tests/support/ServerProcess.h"

class SessionBus {
public:
    SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return server_.ReadyLine(); }

private:
    ServerProcess server_;
};
