/*
 * Runs dbus-daemon with its address printed on the ready pipe, so Address() is that line.
 * OnlyStarted writes a configuration without service folders into the temporary folder.
 * Activatable uses the machine's --session configuration instead.
 */
#include "tests/support/SessionBus.h"

#include <memory>
#include <vector>

#include "tests/support/TextFile.h"

namespace {

// The session bus's own rules without its service folders.
constexpr const char* kConfigWithoutServices = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

SessionBus::SessionBus(Services services) {
    std::vector<std::string> argv{"/usr/bin/dbus-daemon", "--nofork", "--nopidfile",
                                  "--print-address={ready}"};
    if (services == Services::OnlyStarted) {
        const std::string config = folder_.Path() + "session.conf";
        WriteText(config, kConfigWithoutServices);
        // The option goes right after the program path, ahead of the other options.
        argv.insert(argv.begin() + 1, "--config-file=" + config);
    } else {
        argv.insert(argv.begin() + 1, "--session");
    }
    server_ = std::make_unique<ServerProcess>(argv);
}
