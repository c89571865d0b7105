#pragma once
// Chooses the client-buffer integration of Qt's Wayland platform for this process: ours
// (plugins/ of the program folder), which gives the windows their decorations without
// loading EGL and Mesa. A member's own QT_WAYLAND_CLIENT_BUFFER_INTEGRATION is left alone.
// Made before the application, settled right after it, so that programs the client starts
// (xdg-open, a browser) never inherit the choice.
#include <string>

class WaylandBufferChoice {
public:
    explicit WaylandBufferChoice(const std::string& programFolder);
    // Once the application exists: lets the platform take the choice now and takes the
    // variable out of the environment again. Does nothing off Wayland, where asking would
    // load the platform's GL side.
    void Settle();

    static constexpr const char* kVariable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
    static constexpr const char* kOurKey = "lumora-deferred-egl";

private:
    bool chosen_ = false;
};
