#pragma once
// A session bus of the test's own with the desktop's accessibility bus on it (at-spi2-core's
// launcher, which starts the registry of accessible programs), as a desktop with a screen
// reader has it. Nothing else of the machine starts on it.
#include <memory>
#include <string>

#include "tests/support/ServerProcess.h"
#include "tests/support/SessionBus.h"

class AccessibilityBus {
public:
    AccessibilityBus();
    // The launcher owns its name on the session bus.
    bool Ready() const { return ready_; }
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return bus_.Address(); }

private:
    SessionBus bus_{SessionBus::Services::OnlyStarted};
    std::unique_ptr<ServerProcess> launcher_;
    bool ready_ = false;
};
