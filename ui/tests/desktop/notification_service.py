#!/usr/bin/python3
"""A desktop notification service for tests, on the bus that DBUS_SESSION_BUS_ADDRESS names.

It owns org.freedesktop.Notifications, answers GetCapabilities with the capabilities given
on the command line, writes every Notify call as one JSON line to the record file (and every
CloseNotification as {"closed": id}), and lets the test play the member through its own
interface com.veloria.test.Desktop: Invoke(id, action) sends ActivationToken and
ActionInvoked, Repeat(id, action, times) sends the action again and again as a broken
service may, FloodTokens(first id, count, size) sends ActivationToken for ids it names,
CloseAll sends NotificationClosed for every notification shown. With --silent, Notify is
recorded and never answered, as by a hung service. Once the name is owned it writes "ready"
to the file descriptor given with --ready-fd.
"""
import json

import dbus
import dbus.service

from serve_on_bus import serve

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST_INTERFACE = "com.veloria.test.Desktop"


class Service(dbus.service.Object):
    def __init__(self, bus, capabilities, record, silent):
        super().__init__(bus, PATH)
        self.capabilities = capabilities
        self.record = record
        self.silent = silent
        self.unanswered = []
        self.next_id = 1
        self.shown = set()

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test-notifications", "lumora", "1", "1.2")

    def write(self, line):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps(line, ensure_ascii=False) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("answer", "fail"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, answer, fail):
        nid = int(replaces) if replaces else self.next_id
        if not replaces:
            self.next_id += 1
        self.shown.add(nid)
        image = hints.get("image-data")
        line = {
            "id": nid, "replaces": int(replaces), "app": str(app), "icon": str(icon),
            "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
            "hints": sorted(str(k) for k in hints.keys()),
            "image": [int(image[0]), int(image[1])] if image is not None else None,
        }
        self.write(line)
        if self.silent:
            self.unanswered.append(answer)
        else:
            answer(dbus.UInt32(nid))

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.write({"closed": int(nid)})
        self.Close(nid)

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, action):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActivationToken(self, nid, token):
        pass

    def Close(self, nid):
        if nid in self.shown:
            self.shown.discard(nid)
            self.NotificationClosed(dbus.UInt32(nid), dbus.UInt32(2))

    @dbus.service.method(TEST_INTERFACE, in_signature="us", out_signature="")
    def Invoke(self, nid, action):
        self.ActivationToken(dbus.UInt32(nid), "test-token-%d" % nid)
        self.ActionInvoked(dbus.UInt32(nid), action)

    @dbus.service.method(TEST_INTERFACE, in_signature="usu", out_signature="")
    def Repeat(self, nid, action, times):
        for _ in range(times):
            self.Invoke(nid, action)

    @dbus.service.method(TEST_INTERFACE, in_signature="uuu", out_signature="")
    def FloodTokens(self, first, count, size):
        for nid in range(first, first + count):
            self.ActivationToken(dbus.UInt32(nid), ("%d-" % nid).ljust(size, "t"))

    @dbus.service.method(TEST_INTERFACE, in_signature="", out_signature="")
    def CloseAll(self):
        for nid in sorted(self.shown):
            self.Close(nid)


def main():
    def add_arguments(parser):
        parser.add_argument("--capabilities", default="body,body-markup,actions")
        parser.add_argument("--silent", action="store_true")

    serve(NAME,
          lambda bus, args: Service(bus, [c for c in args.capabilities.split(",") if c],
                                    args.record, args.silent),
          add_arguments)


if __name__ == "__main__":
    main()
