#pragma once
// The auto-start entry: the value "Parlo" under the Run key names the updater, which
// starts the client after checking for updates. The registry store mirrors it as the
// desktop's autostart entry.
#include <string>

// The launcher an installed program puts on the PATH; it starts the updater.
inline constexpr const char* kInstalledLauncher = "/usr/bin/lumora_talk";

// The program the entry must name: the updater in the program folder, or the launcher when
// the program folder is read-only (installed by the system's package manager).
std::string AutoStartTarget(const std::string& programFolder);
// 1 when the entry names the updater of this program folder (letter case aside), else 0.
int IsAutoStart(const std::string& programFolder);
// Sets or removes the entry; always 1, as a store that cannot be written changes nothing
// and reports nothing.
int SetAutoStart(const std::string& programFolder, bool on);
