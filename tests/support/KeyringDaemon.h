#pragma once
// A desktop keyring of a test's own: gnome-keyring-daemon serving the Secret Service on a
// private session bus, with its keyrings in a temporary folder, unlocked for the test. The
// checks go through the desktop's own tool (secret-tool), as a member's password manager
// would see the items. Ready() is false when it could not start; tests then skip.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TempFolder.h"

class KeyringDaemon {
public:
    KeyringDaemon();
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    bool Ready() const { return daemon_ && !daemon_->ReadyLine().empty(); }
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& BusAddress() const { return bus_.Address(); }

    // secret-tool with these arguments on this keyring's bus: its output, "" when it failed.
    std::string Tool(const std::vector<std::string>& arguments) const;
    // The secret of the item with these attributes (name, value, name, value …).
    std::string Lookup(const std::vector<std::string>& attributes) const;
    // Adds an item as another program would.
    bool Store(const std::string& label, const std::vector<std::string>& attributes,
               const std::string& secret) const;

private:
    TempFolder home_;
    SessionBus bus_{SessionBus::Services::OnlyStarted};
    std::unique_ptr<ServerProcess> daemon_;
};
