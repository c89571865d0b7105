#!/usr/bin/python3
"""Owns org.freedesktop.secrets on the session bus and never answers a call: a hung keyring.

  silent_secret_service.py READY_FD   (writes "ready" on READY_FD once it owns the name)
"""
import os
import sys

import dbus
import dbus.lowlevel
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
unanswered = []


def swallow(_connection, message):
    if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    # Kept, so the bus never sees the call end either.
    unanswered.append(message)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


bus.add_message_filter(swallow)
bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
os.write(int(sys.argv[1]), b"ready\n")
GLib.MainLoop().run()
