#pragma once
// An X display with a window manager, and a tray host on it when asked for.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"
#include "tests/support/VirtualDisplay.h"

class XDesktop {
public:
    explicit XDesktop(bool withTray);
    bool Ready() const { return ready_; }
    const std::string& Display() const { return display_.Name(); }

    // A command of the X tools on this display; what it printed, empty when it failed.
    std::string Tool(std::vector<std::string> command) const;
    std::string Xprop(std::vector<std::string> args) const;
    // The client's main window, "" until it is mapped. The title decides: xdotool's own
    // name match also lists the chat windows that offline mail opens, in stacking order.
    std::string MainWindow(pid_t pid) const;
    // "Normal", "Iconic", or "" for a window the window manager no longer shows (withdrawn).
    std::string State(const std::string& window) const;
    // The tray host's panel holds an icon window of the program (X instance name
    // `program`; the class is the product's name).
    bool TrayHoldsIconOf(const std::string& program) const;
    bool WaitForState(const std::string& window, const std::string& wanted) const;

private:
    VirtualDisplay display_;
    std::unique_ptr<ServerProcess> windowManager_;
    std::unique_ptr<ServerProcess> tray_;
    bool ready_ = false;
};
