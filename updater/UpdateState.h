#pragma once
// The updater's state for one run: written by the first check on the main thread before
// the worker starts, afterwards only by the worker.
#include <string>
#include <vector>

struct LocalVersions {
    double version = 1000.0;  // no client update is found without version.ini
    double filter = 0.0;
};

struct UpdateEntry {
    std::string name;      // as listed in the version file
    std::string sha256;    // lowercase hex, from the signed version file
    int mode = -1;         // file mode from the version file; -1 keeps the target's
    std::string tempPath;  // the verified download; empty until then
};

struct UpdateState {
    // Only ever set, never cleared.
    bool mainUpdate = false;
    bool filterUpdate = false;
    double serverVersion = 0.0;
    double serverFilterVersion = 0.0;
    std::string module;
    // A listed name was refused (no safe target or no hash).
    bool refused = false;
    // Client files first, then filter files, each in list order.
    std::vector<UpdateEntry> entries;
};
