#pragma once
// An X server of a test's own: Xvfb on a display number it picks itself, stopped when the
// object goes. Name() is empty when Xvfb could not be started (not installed, or it did not
// come up within 5 s); tests then skip.
#include <sys/types.h>

#include <string>

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":<number>", for DISPLAY; empty without a server.
    const std::string& Name() const { return name_; }

private:
    void Stop();

    pid_t pid_ = -1;
    std::string name_;
};
