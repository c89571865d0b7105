/*
 * Starts at-spi2-core's bus launcher on the test's private session bus, then asks that bus through
 * dbus-send whether org.a11y.Bus has an owner, retrying for up to 15 seconds; Ready() reports the
 * result.
 */
#include "ui/tests/desktop/AccessibilityBus.h"

#include <chrono>

#include "tests/support/PollUntil.h"
#include "tests/support/ProgramRun.h"

AccessibilityBus::AccessibilityBus() {
    // With an empty address there is no bus to launch on, so no launcher starts and Ready() stays
    // false.
    if (Address().empty()) {
        return;
    }
    launcher_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
        ServerProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", Address()}});
    // The && skips polling when the launcher process is not running.
    ready_ = launcher_->Running() &&
             PollUntil(
                 [&] {
                     const ProgramRun owner =
                         RunProgram({"dbus-send", "--bus=" + Address(), "--print-reply",
                                     "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"});
                     return owner.output.find("boolean true") != std::string::npos;
                 },
                 std::chrono::milliseconds(15000));
}
