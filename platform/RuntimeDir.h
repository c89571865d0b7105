#pragma once
#include <string>

// The user's private runtime folder for lock files and sockets, created 0700:
// $XDG_RUNTIME_DIR/lumora/, else /tmp/lumora-<uid>/. With a trailing "/".
std::string RuntimeDir();
// $XDG_CONFIG_HOME/lumora/ (else ~/.config/lumora/), created 0700. With a trailing "/".
std::string ConfigDir();
// $XDG_CONFIG_HOME/ (else ~/.config/), not created. With a trailing "/".
std::string XdgConfigHome();
// $HOME when it is absolute, else the home folder of the user's account (else /tmp); without
// a trailing "/".
std::string HomeDir();
