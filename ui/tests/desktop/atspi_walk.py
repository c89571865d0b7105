#!/usr/bin/python3
"""What a screen reader finds in a program, through the desktop's accessibility bus.

walk: waits until the program shows a window whose title holds each --window text, then
prints one JSON line for every object that is showing: the title of its window, its role,
name and description, whether it takes the focus and whether it has it.
listen: writes one JSON line into --out for each text the program inserts into an object
(object:text-changed:insert), from the moment it writes a line to --ready-fd (when given)
until --seconds have passed.
"""
import argparse
import json
import os
import sys
import time

import pyatspi
from gi.repository import GLib


def applications(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            yield app


def window_titles(app):
    titles = []
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None:
            titles.append(window.name or "")
    return titles


def walk(node, window, out):
    try:
        states = node.getState()
        entry = {
            "window": window,
            "role": node.getRoleName(),
            "name": node.name or "",
            "description": node.description or "",
            "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
            "focused": states.contains(pyatspi.STATE_FOCUSED),
        }
        showing = states.contains(pyatspi.STATE_SHOWING)
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # an object that went away while being read
        return
    if showing:
        out.append(entry)
    for child in children:
        if child is not None:
            walk(child, window, out)


def walk_command(args):
    deadline = time.monotonic() + args.timeout
    while True:
        apps = list(applications(args.app))
        titles = [title for app in apps for title in window_titles(app)]
        if apps and all(any(want in title for title in titles) for want in args.window):
            break
        if time.monotonic() > deadline:
            print(json.dumps({"error": "windows not found", "titles": titles}, ensure_ascii=False))
            return 1
        time.sleep(0.2)
    # Let the windows finish laying out what they show.
    time.sleep(args.settle)
    out = []
    for app in apps:
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is not None:
                walk(window, window.name or "", out)
    for entry in out:
        print(json.dumps(entry, ensure_ascii=False))
    return 0


def listen_command(args):
    out = open(args.out, "a", encoding="utf-8")

    def inserted(event):
        try:
            source = event.source
            if source.getApplication().name != args.app:
                return
            out.write(json.dumps({"role": source.getRoleName(), "name": source.name or "",
                                  "text": str(event.any_data)}, ensure_ascii=False) + "\n")
            out.flush()
        except Exception:  # an object that went away while being read
            pass

    pyatspi.Registry.registerEventListener(inserted, "object:text-changed:insert")
    if args.ready_fd is not None:
        os.write(args.ready_fd, b"listening\n")
    GLib.timeout_add(int(args.seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    walk_parser = commands.add_parser("walk")
    walk_parser.add_argument("--app", required=True)
    walk_parser.add_argument("--window", action="append", default=[])
    walk_parser.add_argument("--timeout", type=float, default=20)
    walk_parser.add_argument("--settle", type=float, default=0.5)
    listen_parser = commands.add_parser("listen")
    listen_parser.add_argument("--app", required=True)
    listen_parser.add_argument("--seconds", type=float, default=60)
    listen_parser.add_argument("--out", required=True)
    listen_parser.add_argument("--ready-fd", type=int)
    args = parser.parse_args()
    return walk_command(args) if args.command == "walk" else listen_command(args)


if __name__ == "__main__":
    sys.exit(main())
