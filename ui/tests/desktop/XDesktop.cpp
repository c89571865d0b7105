/*
 * Starts openbox on a virtual display of its own, and trayer on it too when asked. Questions about
 * windows are answered by running xdotool, xprop and xwininfo with DISPLAY set to that display.
 * Readiness is polled for up to 15 s for each server. Window states are read from the WM_STATE
 * text that xprop prints, and WaitForState polls them until they match.
 */
#include "ui/tests/desktop/XDesktop.h"

#include <chrono>
#include <sstream>

#include "tests/support/PollUntil.h"
#include "tests/support/ProgramRun.h"

namespace {

constexpr std::chrono::milliseconds kWait(15000);

}  // namespace

XDesktop::XDesktop(bool withTray) {
    // Without a display, ready_ stays false and nothing else starts.
    if (display_.Name().empty()) {
        return;
    }
    const ServerProcess::Environment env{{"DISPLAY", display_.Name()}};
    windowManager_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, env);
    ready_ =
        windowManager_->Running() &&
        PollUntil(
            [&] {
                // The output contains '#' only once the root property names the window manager's
                // check window.
                return Xprop({"-root", "_NET_SUPPORTING_WM_CHECK"}).find('#') != std::string::npos;
            },
            kWait);
    // The tray is started only after the window manager is up; a tray that never shows leaves
    // ready_ false.
    if (withTray && ready_) {
        tray_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"/usr/bin/trayer", "--edge", "bottom"}, env);
        ready_ = PollUntil(
            [&] {
                return !Tool({"xdotool", "search", "--class", "trayer"}).empty();
            },
            kWait);
    }
}

std::string XDesktop::Tool(std::vector<std::string> command) const {
    // Failed commands give "", so callers treat a failure the same as no match.
    command.insert(command.begin(), {"env", "DISPLAY=" + display_.Name()});
    const ProgramRun run = RunProgram(command);
    return run.status == 0 ? run.output : std::string();
}

std::string XDesktop::Xprop(std::vector<std::string> args) const {
    args.insert(args.begin(), "xprop");
    return Tool(std::move(args));
}

std::string XDesktop::MainWindow(pid_t pid) const {
    std::istringstream found(
        Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
    for (std::string window; std::getline(found, window);) {
        // The first visible window of the pid whose title holds the name followed by " 3" wins;
        // other windows of the process are skipped.
        if (Tool({"xdotool", "getwindowname", window}).find("Veloria网桌面 3") !=
            std::string::npos) {
            return window;
        }
    }
    return "";
}

std::string XDesktop::State(const std::string& window) const {
    const std::string state = Xprop({"-id", window, "WM_STATE"});
    for (const char* name : {"Normal", "Iconic"}) {
        // Anything else, including a failed xprop with empty output, gives "", so a withdrawn
        // window and a failed query look alike.
        if (state.find(std::string("window state: ") + name) != std::string::npos) {
            return name;
        }
    }
    return "";
}

bool XDesktop::TrayHoldsIconOf(const std::string& program) const {
    const std::string panel = Tool({"xdotool", "search", "--classname", "^panel$"});
    // Only the first panel id that xdotool prints is used. xwininfo lists windows as ("instance"
    // "class"), so the search matches on the instance name.
    return !panel.empty() && Tool({"xwininfo", "-tree", "-id", panel.substr(0, panel.find('\n'))})
                                     .find("(\"" + program + "\" \"") != std::string::npos;
}

bool XDesktop::WaitForState(const std::string& window, const std::string& wanted) const {
    // Returns false if the state has not matched after 15 s.
    return PollUntil([&] { return State(window) == wanted; }, kWait);
}
