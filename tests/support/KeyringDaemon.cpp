/*
 * Starts gnome-keyring-daemon through a shell script on the object's own bus. The constructor
 * gives up when the bus never printed an address. The daemon's HOME and XDG folders all lie in one
 * temporary folder. Tool and Lookup run secret-tool through env with the bus address. Store goes
 * through a shell because the secret must arrive on secret-tool's input, so every piece of its
 * command is shell-quoted.
 */
#include "tests/support/KeyringDaemon.h"

#include "tests/support/ProgramRun.h"

namespace {

// The daemon unlocks its login keyring with the password on its input; the script reports
// ready once the service is on the bus.
constexpr const char* kStartScript = R"(
printf %s test-keyring | gnome-keyring-daemon --foreground --unlock --components=secrets &
daemon=$!
trap 'kill $daemon' TERM
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
do
    kill -0 $daemon || exit 1
    sleep 0.05
done
echo ready >&$1
wait $daemon
)";

// Wraps the text in single quotes and turns each ' into '\'' (close, escaped quote, reopen); for
// example, it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

KeyringDaemon::KeyringDaemon() {
    if (bus_.Address().empty()) {
        return;
    }
    // The folder path ends in "/", so home + "data" names a subfolder of it.
    const std::string home = home_.Path();
    // "{ready}" follows the "sh" used as $0, so the script sees the pipe number as $1 and echoes
    // "ready" there once the secrets service owns its name; it is given 15 s.
    daemon_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/bin/sh", "-c", kStartScript, "sh", "{ready}"},
        ServerProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                                   {"HOME", home},
                                   {"XDG_DATA_HOME", home + "data"},
                                   {"XDG_CONFIG_HOME", home + "config"},
                                   {"XDG_RUNTIME_DIR", home}},
        15000);
}

std::string KeyringDaemon::Tool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command{"env", "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(),
                                     "secret-tool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProgramRun run = RunProgram(command);
    // A nonzero exit yields "", which cannot be told apart from a successful run with empty
    // output.
    return run.status == 0 ? run.output : std::string();
}

std::string KeyringDaemon::Lookup(const std::vector<std::string>& attributes) const {
    std::vector<std::string> arguments{"lookup"};
    arguments.insert(arguments.end(), attributes.begin(), attributes.end());
    return Tool(arguments);
}

bool KeyringDaemon::Store(const std::string& label, const std::vector<std::string>& attributes,
                          const std::string& secret) const {
    std::string command =
        "printf %s " + ShellQuoted(secret) + " | secret-tool store --label=" + ShellQuoted(label);
    for (const std::string& attribute : attributes) {
        command += " " + ShellQuoted(attribute);
    }
    return RunProgram(
               {"env", "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(), "/bin/sh", "-c", command})
               .status == 0;
}
