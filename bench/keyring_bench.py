#!/usr/bin/env python3
"""The login panel's start with the desktop's keyring, without one, and with one that never
answers: the client on an X display (an Xvfb of its own), each case on a session bus of its
own, with a saved account that does not connect by itself.

For each case and run:
  panel shown     process start until the login panel is on the screen, exposed and painted
                  (--exit-when-shown prints a line then)
  whole process   the same run until the process has ended, its exit included
  answer          process start until the panel has the keyring's answer (LUMORA_DEBUG's
                  line "keyring answered"), in a second run that stays up for it

Cases:
  file            the password sealed in "setup.ini", no keyring on the bus (as before)
  keyring         the password in gnome-keyring-daemon (unlocked), "setup.ini" holds the mark
  silent          the password sealed in "setup.ini", a service that owns the keyring's name
                  and never answers (its answer comes at the client's time limit, 25 s)

  bench/keyring_bench.py [--build build/default] [--runs 5]
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, BENCH)
from client_bench import cold_start, start_xvfb  # noqa: E402

ACCOUNT = "member@example.com"
PASSWORD = "demo1234"
SILENT = os.path.join(BENCH, "..", "tests", "support", "silent_secret_service.py")
ANSWER_WAIT = 40


# A session bus without the machine's service folders, so that nothing starts on demand
# (the machine's own gnome-keyring would, for the first call of its name).
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
"""


def start_bus(work):
    config = os.path.join(work, "session.conf")
    with open(config, "w") as file:
        file.write(BUS_CONFIG)
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                            "--print-address=1"], stdout=subprocess.PIPE, text=True)
    return bus, bus.stdout.readline().strip()


def start_keyring(address, home):
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, HOME=home,
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=home)
    daemon = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                               "--components=secrets"], env=env, stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    daemon.stdin.write(b"bench")
    daemon.stdin.close()
    store = ["secret-tool", "store", "--label", f"Veloria网桌面 密码 ({ACCOUNT})",
             "xdg:schema", "com.veloria.desktop.Password", "kind", "account",
             "user", ACCOUNT, "server", "www.veloria.com"]
    for _ in range(200):
        if subprocess.run(store, input=PASSWORD.encode(), env=env,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return daemon
        time.sleep(0.05)
    sys.exit("keyring_bench: gnome-keyring-daemon did not start")


def start_silent(address):
    read_end, write_end = os.pipe()
    service = subprocess.Popen(["/usr/bin/python3", SILENT, str(write_end)],
                               env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address),
                               pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        if not pipe.readline():
            sys.exit("keyring_bench: the silent service did not start")
    return service


def setup_ini(sealed):
    password = f"password={sealed}\n" if sealed else "password=\nPasswordInKeyring=1\n"
    return (f"[setup]\nSaveAccount=1\nStartAutoConnect=0\n[user]\nname={ACCOUNT}\n"
            f"{password}[im]\nrun=0\n")


def legacy_scramble(text):
    with open(os.path.join(BENCH, "..", "common", "LegacyScramble.h")) as header:
        mask = int(re.search(r"kLegacyPasswordMask = (0x[0-9A-Fa-f]+)", header.read()).group(1), 16)
    return "".join(chr(ord(c) ^ mask) for c in text)


def sealed_password(folder, env):
    """The password as the client seals it: the exit of a start without keyring seals the
    older scrambled value."""
    with open(os.path.join(folder, "setup.ini"), "w") as ini:
        ini.write(f"[setup]\nSaveAccount=1\n[user]\nname={ACCOUNT}\n"
                  f"password={legacy_scramble(PASSWORD)}\n")
    subprocess.run([os.path.join(folder, "lumora_talk"), "--exit-when-shown"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(folder, "setup.ini")) as ini:
        for line in ini:
            if line.startswith("password=enc:"):
                return line.strip().split("=", 1)[1]
    sys.exit("keyring_bench: the client did not seal the password")


def answer_run(folder, env):
    start = time.time()
    process = subprocess.Popen([os.path.join(folder, "lumora_talk")],
                               env=dict(env, LUMORA_DEBUG="1"), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    answered = float("nan")
    deadline = start + ANSWER_WAIT
    for line in process.stderr:
        if "keyring answered" in line:
            answered = (time.time() - start) * 1000
            break
        if time.time() > deadline:
            break
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=30)
    return answered


def summary(values):
    values = sorted(values)
    return f"{statistics.median(values):8.1f} [{values[0]:.1f}–{values[-1]:.1f}]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="keyring-bench-")
    template = os.path.join(work, "template")
    shutil.copytree(os.path.join(args.build, "bin"), template)
    xvfb, display = start_xvfb()
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    base = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
                HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    base.pop("LUMORA_DEBUG", None)
    services = []
    try:
        bus, address = start_bus(work)
        services.append(bus)
        sealed = sealed_password(template, dict(base, DBUS_SESSION_BUS_ADDRESS=address))
        cases = {"file": (address, sealed)}
        bus, address = start_bus(work)
        services += [bus, start_keyring(address, os.path.join(work, "keyring"))]
        cases["keyring"] = (address, None)
        bus, address = start_bus(work)
        services += [bus, start_silent(address)]
        cases["silent"] = (address, sealed)

        results = {name: ([], [], []) for name in cases}
        for run in range(args.runs):
            print(f"run {run + 1} of {args.runs}", flush=True)
            for name, (address, stored) in cases.items():
                env = dict(base, DBUS_SESSION_BUS_ADDRESS=address)
                for measure in (cold_start, answer_run):
                    folder = os.path.join(work, "run")
                    shutil.rmtree(folder, ignore_errors=True)
                    shutil.copytree(template, folder)
                    with open(os.path.join(folder, "setup.ini"), "w") as ini:
                        ini.write(setup_ini(stored))
                    if measure is cold_start:
                        shown, whole = cold_start(folder, env)
                        results[name][0].append(shown)
                        results[name][1].append(whole)
                    else:
                        results[name][2].append(answer_run(folder, env))
        print(f"\nms, median [min–max] of {args.runs}")
        print(f"{'case':10} {'panel shown':>24} {'whole process':>24} {'answer':>24}")
        for name, (shown, whole, answer) in results.items():
            print(f"{name:10} {summary(shown):>24} {summary(whole):>24} {summary(answer):>24}")
    finally:
        for service in reversed(services):
            service.terminate()
            service.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
