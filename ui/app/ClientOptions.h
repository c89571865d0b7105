#pragma once
// Options of lumora_talk beyond the design's command line, for headless runs and
// measurements. The design's own arguments ("?uid=", "/log") are read from the whole
// command line by the start-up and are ignored here.
//
//   --screenshot-dir DIR   save PNGs of the main window: the login panel once shown and
//                          the logged-in panel after a login, and 3 s after the login
//                          every other window shown, "window-<n>.png" (also
//                          LUMORA_SCREENSHOT_DIR)
//   --exit-when-shown      run the exit sequence as soon as the main window is on the screen
//                          (exposed and painted), after printing "lumora_talk: login panel
//                          shown" on standard output
//   --exit-after-login     run the exit sequence after the first successful login
//   --report-stalls        print each new longest stall of the GUI thread (StallWatch)
#include <string>

struct ClientOptions {
    std::string screenshotDir;
    bool exitWhenShown = false;
    bool exitAfterLogin = false;
    bool reportStalls = false;
};

ClientOptions ParseClientOptions(int argc, char** argv);
