/*
 * Builds the DISPLAY name from the server's ready line, and leaves it empty when that line is
 * empty.
 */
#include "tests/support/VirtualDisplay.h"

VirtualDisplay::VirtualDisplay()
    : server_({"/usr/bin/Xvfb", "-displayfd", "{ready}", "-nolisten", "tcp", "-screen", "0",
               "1280x800x24"}) {
    if (!server_.ReadyLine().empty()) {
        name_ = ":" + server_.ReadyLine();
    }
}
