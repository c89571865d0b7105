#!/usr/bin/python3
"""PackageKit played for the updater's tests, on the bus that DBUS_SYSTEM_BUS_ADDRESS names.

It owns org.freedesktop.PackageKit, makes a transaction object for every CreateTransaction
and writes one line per call to the record file ("CreateTransaction /1", "/1 RefreshCache
true", ...). A refresh and a resolve succeed (the resolve finds lumora 3.13 installed and
3.14 available); an update reports downloading at 40 %, waits until the file given with
--hold exists (when one is given), and then, as --update says, installs (ok), fails with the
reason a download failure gives (fail) or never says another word (silent). Once the name is
owned it writes "ready" to the file descriptor given with --ready-fd.
"""
import os

import dbus
import dbus.service
from gi.repository import GLib
from serve_on_bus import serve

NAME = "org.freedesktop.PackageKit"
TRANSACTION = NAME + ".Transaction"
PROPERTIES = "org.freedesktop.DBus.Properties"

INFO_INSTALLED, INFO_AVAILABLE = 1, 2
EXIT_SUCCESS, EXIT_FAILED = 1, 2
STATUS_REFRESH, STATUS_DOWNLOAD, STATUS_INSTALL, STATUS_QUERY = 7, 8, 9, 4
ERROR_DOWNLOAD_FAILED = 10
UNKNOWN_PERCENT = 101
STEP_MS = 30


class Transaction(dbus.service.Object):
    def __init__(self, service, path):
        super().__init__(service.bus, path)
        self.service = service
        self.path = path

    def note(self, line):
        self.service.note(self.path + " " + line)

    def play(self, steps):
        """Runs each step STEP_MS after the one before; a step returning False waits."""
        steps = list(steps)

        def tick():
            if not steps:
                return False
            if steps[0]() is not False:
                steps.pop(0)
            return True

        GLib.timeout_add(STEP_MS, tick)

    def progress(self, status, percent):
        return lambda: self.PropertiesChanged(
            TRANSACTION, {"Status": dbus.UInt32(status), "Percentage": dbus.UInt32(percent)}, [])

    def finish(self, code):
        return [lambda: self.Finished(code, 10), self.Destroy, lambda: self.remove_from_connection()]

    @dbus.service.method(TRANSACTION, in_signature="as", out_signature="")
    def SetHints(self, hints):
        self.note("SetHints " + " ".join(str(h) for h in hints))

    @dbus.service.method(TRANSACTION, in_signature="b", out_signature="")
    def RefreshCache(self, force):
        self.note("RefreshCache " + ("true" if force else "false"))
        self.play([self.progress(STATUS_REFRESH, UNKNOWN_PERCENT), self.progress(STATUS_REFRESH, 100)]
                  + self.finish(EXIT_SUCCESS))

    @dbus.service.method(TRANSACTION, in_signature="tas", out_signature="")
    def Resolve(self, filters, names):
        self.note("Resolve %d %s" % (filters, ",".join(str(n) for n in names)))
        summary = "Veloria网桌面"
        self.play([self.progress(STATUS_QUERY, UNKNOWN_PERCENT),
                   lambda: self.Package(INFO_INSTALLED, "lumora;3.13;amd64;installed:veloria", summary),
                   lambda: self.Package(INFO_AVAILABLE, "lumora;3.14;amd64;veloria", summary)]
                  + self.finish(EXIT_SUCCESS))

    @dbus.service.method(TRANSACTION, in_signature="tas", out_signature="")
    def UpdatePackages(self, flags, ids):
        self.note("UpdatePackages %d %s" % (flags, ",".join(str(i) for i in ids)))
        args = self.service.args
        steps = [self.progress(STATUS_DOWNLOAD, 40),
                 lambda: args.hold is None or os.path.exists(args.hold)]
        if args.update == "ok":
            steps += [self.progress(STATUS_INSTALL, 80), self.progress(STATUS_INSTALL, 100)]
            steps += self.finish(EXIT_SUCCESS)
        elif args.update == "fail":
            steps += [lambda: self.ErrorCode(
                ERROR_DOWNLOAD_FAILED, "Failed to fetch lumora_3.14_amd64.deb  404  Not Found")]
            steps += self.finish(EXIT_FAILED)
        self.play(steps)

    @dbus.service.signal(TRANSACTION, signature="uss")
    def Package(self, info, package_id, summary):
        pass

    @dbus.service.signal(TRANSACTION, signature="us")
    def ErrorCode(self, code, details):
        pass

    @dbus.service.signal(TRANSACTION, signature="uu")
    def Finished(self, exit_code, runtime):
        pass

    @dbus.service.signal(TRANSACTION, signature="")
    def Destroy(self):
        pass

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class PackageKit(dbus.service.Object):
    def __init__(self, bus, args):
        super().__init__(bus, "/org/freedesktop/PackageKit")
        self.bus = bus
        self.args = args
        self.count = 0
        self.transactions = []

    def note(self, line):
        with open(self.args.record, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    @dbus.service.method(NAME, in_signature="", out_signature="o")
    def CreateTransaction(self):
        self.count += 1
        path = "/%d_lumora" % self.count
        self.transactions.append(Transaction(self, path))
        self.note("CreateTransaction " + path)
        return dbus.ObjectPath(path)


def add_arguments(parser):
    parser.add_argument("--update", choices=["ok", "fail", "silent"], default="ok")
    parser.add_argument("--hold")


def main():
    serve(NAME, PackageKit, add_arguments, bus_type=dbus.SystemBus)


if __name__ == "__main__":
    main()
