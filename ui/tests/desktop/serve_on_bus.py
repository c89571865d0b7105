"""What the test services of this folder share: their command line, the session bus, owning
the well-known name, the line "ready" on --ready-fd once it is owned, and the main loop."""
import argparse
import os

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def serve(name, make_service, add_arguments=lambda parser: None):
    """make_service(bus, args) builds the service object; it serves until killed."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--ready-fd", type=int, required=True)
    add_arguments(parser)
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = make_service(bus, args)
    owned = dbus.service.BusName(name, bus)
    os.write(args.ready_fd, b"ready\n")
    os.close(args.ready_fd)
    GLib.MainLoop().run()
    del service, owned
