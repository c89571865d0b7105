#pragma once
// A Wayland compositor of a test's own: weston's headless backend on a socket in a private
// runtime folder (0700, as the desktop's is), stopped when the object goes. Socket() is
// empty when weston could not be started; tests then skip.
#include <memory>
#include <string>

#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

class WaylandDisplay {
public:
    WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    // For WAYLAND_DISPLAY; empty without a compositor.
    const std::string& Socket() const { return socket_; }
    // For XDG_RUNTIME_DIR, without a trailing "/".
    std::string RuntimeFolder() const;
    // What the compositor shows, as weston-screenshooter saves it into folder: the path of
    // the PNG, or "" when none was made.
    std::string Screenshot(const std::string& folder) const;

private:
    TempFolder runtime_;
    std::unique_ptr<ServerProcess> server_;
    std::string socket_;
};
