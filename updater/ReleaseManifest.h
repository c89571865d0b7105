#pragma once
// The unsigned text of a version file for a release folder: every regular file below
// the folder is listed with its SHA-256 and mode, client files under [files], the files
// named as filter files under [filter].
#include <string>
#include <vector>

struct ReleaseOptions {
    std::string version;                   // [im] version
    std::string filter;                    // [im] filter (optional)
    std::string module;                    // [run] module (optional; must be a release file)
    std::vector<std::string> filterFiles;  // names that go under [filter]
    std::vector<std::string> servers;      // [newserver] server0, server1, …
};

// false with a reason when the folder cannot be read, a name is not usable, a list would
// exceed 100 files, or a named filter file or module is not in the folder.
bool BuildVersionText(const std::string& releaseFolder, const ReleaseOptions& options,
                      std::string& text, std::string& error);
