#pragma once
#include <string>

// The user's private runtime folder for lock files and sockets, created 0700:
// $XDG_RUNTIME_DIR/lumora/, else /tmp/lumora-<uid>/. With a trailing "/".
std::string RuntimeDir();
// $XDG_CONFIG_HOME/lumora/ (else ~/.config/lumora/), created 0700. With a trailing "/".
std::string ConfigDir();
// The folder every file the programs write goes to (settings, versions, the server list,
// the members' stores, avatars, the protocol log), decided once for the program folder:
// LUMORA_DATA_DIR when it is absolute; the program folder itself when the user may write
// it (a build tree, a copy in the home folder); else $XDG_DATA_HOME/lumora/ (else
// ~/.local/share/lumora/), created 0700. With a trailing "/".
std::string DataFolder();
std::string DataFolderFor(const std::string& programFolder);
// Whether the folder's mode bits let the user's class (owner, group or other) write it and
// the system agrees: root, too, counts a folder without write bits as read-only, as an
// installed program folder is for every member.
bool IsWritableByUser(const std::string& folder);
// $XDG_CONFIG_HOME/ (else ~/.config/), not created. With a trailing "/".
std::string XdgConfigHome();
// $HOME when it is absolute, else the home folder of the user's account (else /tmp); without
// a trailing "/".
std::string HomeDir();
