#include "tests/support/SessionBus.h"

SessionBus::SessionBus()
    : server_({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
               "--print-address={ready}"}) {}
