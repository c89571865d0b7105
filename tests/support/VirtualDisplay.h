#pragma once
// An X server of a test's own: Xvfb on a display number it picks itself, stopped when the
// object goes. Name() is empty when Xvfb could not be started (not installed, or it did not
// come up within 5 s); tests then skip.
#include <string>

#include "tests/support/ServerProcess.h"

class VirtualDisplay {
public:
    VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":<number>", for DISPLAY; empty without a server.
    const std::string& Name() const { return name_; }

private:
    ServerProcess server_;
    std::string name_;
};
