#!/usr/bin/env python3
"""How long a start from the menu waits for the site: the installed launcher, run as the
menu runs it, until the client's process is running, with the site answering, unreachable
and answering slowly. Runs the unpacked package in a mount namespace of its own (as root),
where it is mounted read-only at its install folder, as an installed package is.

  site answering     the version file's request is answered at once (404: no release)
  site unreachable   connection requests are dropped, as by a firewall
  never answers      the request is taken and nothing comes back
  trickling          a body of one byte every 200 ms, without end

  bench/launcher_bench.py [--build build/default] [--runs 5]
  (run as root, after ./dev.sh package)
"""
import argparse
import ctypes
import glob
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from package_bench import user_folders  # noqa: E402

INSTALL_DIR = "/opt/lumora"
WEB_HOST = "www.veloria.com"  # common/Hosts.h
PR_SET_CHILD_SUBREAPER = 36

# Mounts the unpacked program folder read-only at the install folder, then runs the rest.
INSTALLED_LAYOUT = """mount -t tmpfs -o mode=0755 tmpfs "$(dirname "$1")" &&
mkdir "$1" && mount --bind "$2" "$1" && mount -o remount,bind,ro "$1" && shift 2 && exec "$@"
"""


class Site:
    """A loopback site that behaves in one way to every connection."""

    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.stopping = threading.Event()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.held = []
        if behaviour == "unreachable":
            # A full listen queue: the system drops every further connection request.
            self.listener.listen(0)
            queued = socket.create_connection(("127.0.0.1", self.port))
            self.held.append(queued)
            return
        self.listener.listen(16)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while not self.stopping.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:  # stopped
                return
            self.held.append(connection)
            threading.Thread(target=self.answer, args=(connection,), daemon=True).start()

    def answer(self, connection):
        connection.recv(4096)
        if self.behaviour == "answering":
            connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        elif self.behaviour == "trickling":
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n")
            while not self.stopping.wait(0.2):
                try:
                    connection.sendall(b";")
                except OSError:
                    return

    def stop(self):
        self.stopping.set()
        for connection in self.held + [self.listener]:
            connection.close()


def client_of(launcher_pid, client):
    """The pid of the client that the launcher's updater started, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                program = cmdline.read().split(b"\0")[0].decode()
        except (OSError, IndexError, ValueError):
            continue
        if parent in (launcher_pid, os.getpid()) and program == client:
            return int(entry)
    return None


def menu_start(unpacked, env):
    """Milliseconds from running the launcher until the client's process is there."""
    launcher = os.path.join(unpacked, "usr/bin/lumora_talk")
    start = time.monotonic()
    process = subprocess.Popen(
        ["unshare", "--mount", "--propagation", "private", "sh", "-c", INSTALLED_LAYOUT, "sh",
         INSTALL_DIR, unpacked + INSTALL_DIR, launcher], env=env)
    client = os.path.join(INSTALL_DIR, "lumora_talk")
    pid = None
    while pid is None and process.poll() is None:
        pid = client_of(process.pid, client)
        time.sleep(0.002)
    elapsed = (time.monotonic() - start) * 1000
    if pid is None:
        sys.exit(f"launcher_bench: no client started (launcher ended with {process.returncode})")
    os.kill(pid, signal.SIGTERM)
    process.wait(timeout=30)  # the updater ends 3 s after starting the client
    os.waitpid(pid, 0)  # the client is this process's child once the updater has ended
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("launcher_bench: the installed layout needs a private mount: run as root")
    debs = glob.glob(os.path.join(args.build, "package", "*.deb"))
    if len(debs) != 1:
        sys.exit(f"launcher_bench: expected one package in {args.build}/package")
    # The client outlives the updater; it then becomes this process's child.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    with tempfile.TemporaryDirectory(prefix="launcher-bench-") as work:
        unpacked = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", debs[0], unpacked], check=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **user_folders(work, "user"))
        env.pop("LUMORA_DEBUG", None)
        print(f"{'menu start to client (ms)':28s} {'min / median / max':>27s}")
        for behaviour in ("answering", "unreachable", "never answers", "trickling"):
            site = Site(behaviour)
            host_map = os.path.join(work, "hosts.map")
            with open(host_map, "w") as file:
                file.write(f"{WEB_HOST}:80 = 127.0.0.1:{site.port}\n")
            env["LUMORA_HOST_MAP"] = host_map
            values = sorted(menu_start(unpacked, env) for _ in range(args.runs))
            site.stop()
            print(f"  site {behaviour:22s} {values[0]:7.0f} / {statistics.median(values):7.0f}"
                  f" / {values[-1]:7.0f}  ({args.runs} runs)", flush=True)


if __name__ == "__main__":
    main()
