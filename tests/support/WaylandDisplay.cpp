/*
 * Runs a headless compositor whose runtime folder is a temporary folder set to owner-only
 * permissions. It reports the socket name only once the socket file has appeared in that folder.
 * Screenshot runs the screenshot client against the same folder and socket from inside the target
 * folder. It then returns the first file whose name starts with the screenshot prefix.
 */
#include "tests/support/WaylandDisplay.h"

#include <filesystem>

#include "tests/support/PollUntil.h"
#include "tests/support/ProgramRun.h"

namespace {

constexpr const char* kSocket = "lumora-test-wayland";
constexpr std::chrono::milliseconds kStartTimeout(5000);

}  // namespace

WaylandDisplay::WaylandDisplay() {
    // This runs before the server starts, so the compositor sees owner-only permissions on its
    // runtime folder from the start.
    std::filesystem::permissions(RuntimeFolder(), std::filesystem::perms::owner_all);
    // Drawn with pixman, and with --debug, so that weston-screenshooter can take the screen.
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman",
                                 "--debug", std::string("--socket=") + kSocket, "--idle-time=0",
                                 "--width=1280", "--height=800"},
        ServerProcess::Environment{{"XDG_RUNTIME_DIR", RuntimeFolder()}});
    const std::string socket = RuntimeFolder() + "/" + kSocket;
    // Running is checked first, so a server that never started does not cost the full 5 s wait.
    if (server_->Running() &&
        PollUntil([&] { return std::filesystem::exists(socket); }, kStartTimeout)) {
        socket_ = kSocket;
    }
}

std::string WaylandDisplay::RuntimeFolder() const {
    // Drops the last character, which is the trailing "/" that the temporary folder's path
    // carries.
    return runtime_.Path().substr(0, runtime_.Path().size() - 1);
}

std::string WaylandDisplay::Screenshot(const std::string& folder) const {
    const ProgramRun run =
        RunProgram({"/usr/bin/env", "--chdir=" + folder, "XDG_RUNTIME_DIR=" + RuntimeFolder(),
                    "WAYLAND_DISPLAY=" + socket_, "weston-screenshooter"});
    if (run.status != 0) {
        return "";
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("wayland-screenshot")) {
            return entry.path().string();
        }
    }
    return "";
}
