"""What the tests' D-Bus services share: their command line, the bus, owning the well-known
name, the line "ready" on --ready-fd once it is owned, and the main loop. The programs that
start them put this folder on PYTHONPATH."""
import argparse
import os

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def serve(name, make_service, add_arguments=lambda parser: None, bus_type=dbus.SessionBus):
    """make_service(bus, args) builds the service object; it serves until killed. bus_type is
    dbus.SessionBus or dbus.SystemBus (each found through its usual variable)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--ready-fd", type=int, required=True)
    add_arguments(parser)
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = bus_type()
    service = make_service(bus, args)
    owned = dbus.service.BusName(name, bus)
    os.write(args.ready_fd, b"ready\n")
    os.close(args.ready_fd)
    GLib.MainLoop().run()
    del service, owned
