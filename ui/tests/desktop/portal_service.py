#!/usr/bin/python3
"""The desktop portal's global shortcuts for tests, on the bus that DBUS_SESSION_BUS_ADDRESS
names.

It owns org.freedesktop.portal.Desktop with the GlobalShortcuts interface (version 1):
CreateSession and BindShortcuts answer through the Response signal of their request object,
as the portal does; every BindShortcuts is written as one JSON line to the record file. The
test plays the member's key press through com.veloria.test.Desktop.Press(shortcut id),
which sends Activated. Once the name is owned it writes "ready" to --ready-fd.
"""
import json

import dbus
import dbus.service
from gi.repository import GLib

from serve_on_bus import serve

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
TEST_INTERFACE = "com.veloria.test.Desktop"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


def caller_path(kind, sender, token):
    return "%s/%s/%s/%s" % (PATH, kind, sender[1:].replace(".", "_"), token)


class Portal(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.bus = bus
        self.record = record
        self.session = None
        self.requests = []

    def respond(self, path, results):
        request = Request(self.bus, path)
        self.requests.append(request)
        GLib.timeout_add(20, lambda: request.Response(dbus.UInt32(0), results) and False)
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface == SHORTCUTS and prop == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.session = caller_path("session", sender, str(options["session_handle_token"]))
        return self.respond(caller_path("request", sender, str(options["handle_token"])),
                            {"session_handle": dbus.String(self.session)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        line = {"session": str(session), "own_session": str(session) == self.session,
                "shortcuts": [{"id": str(sid), "description": str(props.get("description", "")),
                               "trigger": str(props.get("preferred_trigger", ""))}
                              for sid, props in shortcuts]}
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps(line, ensure_ascii=False) + "\n")
        return self.respond(caller_path("request", sender, str(options["handle_token"])), {})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.method(TEST_INTERFACE, in_signature="s", out_signature="")
    def Press(self, shortcut):
        self.Activated(dbus.ObjectPath(self.session), shortcut, dbus.UInt64(1),
                       dbus.Dictionary({}, signature="sv"))


def main():
    serve(NAME, lambda bus, args: Portal(bus, args.record))


if __name__ == "__main__":
    main()
