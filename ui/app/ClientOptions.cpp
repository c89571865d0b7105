/*
 * Builds ClientOptions from the environment first and the command line second, so --screenshot-dir
 * overrides LUMORA_SCREENSHOT_DIR. Unknown arguments are skipped.
 */
#include "ui/app/ClientOptions.h"

#include <cstdlib>
#include <string_view>

ClientOptions ParseClientOptions(int argc, char** argv) {
    ClientOptions options;
    if (const char* dir = std::getenv("LUMORA_SCREENSHOT_DIR")) {
        options.screenshotDir = dir;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A trailing --screenshot-dir with no value is ignored, and the environment's directory,
        // if any, stays.
        if (arg == "--screenshot-dir" && i + 1 < argc) {
            options.screenshotDir = argv[++i];
        } else if (arg == "--exit-when-shown") {
            options.exitWhenShown = true;
        } else if (arg == "--exit-after-login") {
            options.exitAfterLogin = true;
        } else if (arg == "--report-stalls") {
            options.reportStalls = true;
        }
    }
    return options;
}
