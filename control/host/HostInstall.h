#pragma once
// The member's install step for the host: the browsers find a native-messaging host only
// through a manifest in their folder of the user's settings. Install copies the manifests
// that lie beside the host in its program folder into the folders of Chromium, Chrome and
// Firefox, with "path" set to the host where it lies now; uninstall removes them. Both can
// run any number of times and print one line per manifest saying what they did.
// The manifests go to $XDG_CONFIG_HOME (else ~/.config) for Chromium and Chrome and to
// ~/.mozilla for Firefox.
#include <ostream>
#include <string>

// true when every manifest is in place (or, for uninstall, gone).
bool InstallHostManifests(const std::string& programFolder, std::ostream& out);
bool UninstallHostManifests(std::ostream& out);
