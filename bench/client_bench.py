#!/usr/bin/env python3
"""The client as a member meets it, on an X display (an Xvfb of its own), against the site
stand-in and its prosody, paired in the same run with a bare library client as the floor.

For each run, client and floor in turn:
  cold start      process start until the login panel is on the screen, exposed and painted
                  (--exit-when-shown prints a line then; first start without a saved
                  account)
  whole process   the same run until the process has ended, its exit included
  start -> bound  process start until prosody binds the session (the stand-in's binds.log),
                  a saved account with automatic connection that has logged in before
                  (one login ahead of the runs makes its message store)
  RSS idle        resident memory of the process 10 s after the bind (PSS beside it)
  RSS 2 chats     after two chat windows opened as a member opens them from the site (a
                  later start with "?uid=", handed to the running client)
  RSS +200 mails  after 200 mails to the member (the stand-in's admin endpoint)
  RSS +200 notices after 200 notices from the system account
A bare Qt Widgets window (one Chinese label) is measured idle beside them as the floor of
the toolkit.

With --breakdown each idle process's mappings are summed by library family (TLS, curl and
the protocol libraries it links, Qt, SQLite, gloox, our binary, heap, anonymous, …) and its
heap is read with glibc's malloc_info (bench/heap_report.so, preloaded); the medians are printed
side by side with the bare Qt window's and the difference.

With --wayland the pair is the client on the Xvfb and the same client natively on Wayland
(weston's headless backend with a runtime folder of its own, window decorations on) instead
of the floor.

  bench/client_bench.py [--build build/default] [--runs 5] [--breakdown] [--wayland]
  (./dev.sh bench-client builds first and runs this)
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree

MEMBER = "10001"
PASSWORD = "demo1234"
SENDER = "10002"
IDLE_SECONDS = 10
SETTLE_SECONDS = 5
BATCH = 200
CHAT_PEERS = ("10002", "10004")  # the demo member's two waiting mails

# Mappings summed by what they belong to; the first family whose pattern is in the mapped
# file's name takes it.
FAMILIES = (
    ("TLS", ("libcrypto", "libssl", "libgnutls", "libnettle", "libhogweed", "libp11-kit",
             "libtasn1", "libgmp", "p11-kit-trust", "libgiognutls")),
    ("curl + protocols", ("libcurl", "libkrb5", "libk5crypto", "libgssapi", "libcom_err",
                          "libkeyutils", "libldap", "liblber", "libsasl2", "libssh2", "librtmp",
                          "libnghttp2", "libpsl", "libidn2", "libunistring", "libbrotli",
                          "libzstd", "libresolv", "libsoup", "libneon")),
    ("Qt", ("libQt6", "/qt6/plugins/")),
    ("SQLite", ("libsqlite3",)),
    ("gloox", ("libgloox",)),
    ("our binary", ("lumora_talk", "bare_qt_window", "liblumora")),
    ("heap", ("[heap]",)),
    ("anonymous + stacks", ("[anonymous]", "[stack")),
    ("X11 / xcb / GL", ("libxcb", "libX", "libxkb", "libGL", "libEGL", "libgbm", "libdrm",
                        "libLLVM", "dri/", "libwayland")),
    ("fonts", (".ttf", ".ttc", ".otf", "fontconfig", "libfreetype", "libharfbuzz", "libpng",
               "libgraphite")),
    ("ICU", ("libicu",)),
    ("GLib / D-Bus / secrets", ("libglib", "libgio", "libgobject", "libgmodule", "libdbus",
                                "libsecret", "libgcrypt", "libgpg-error", "libsystemd")),
    ("C / C++ runtime", ("libc.so", "libstdc++", "libm.so", "libgcc_s", "ld-linux")),
)


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
        pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit("client_bench: Xvfb did not start")
    return xvfb, ":" + number


def start_weston(work):
    """weston's headless backend; the absolute path of its socket, for WAYLAND_DISPLAY."""
    runtime = os.path.join(work, "wayland")
    os.mkdir(runtime, 0o700)
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--socket=bench", "--idle-time=0",
         "--width=1280", "--height=800"],
        env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    socket = os.path.join(runtime, "bench")
    for _ in range(100):
        if os.path.exists(socket):
            return weston, socket
        time.sleep(0.05)
    sys.exit("client_bench: weston did not start")


def start_site(template, data):
    site = subprocess.Popen(
        [os.path.join(template, "veloria-devsite"), "--program-folder", template,
         "--save-demo-account", "--quiet", "--data-dir", data],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    first = site.stdout.readline()
    # "veloria-devsite: HTTP on 127.0.0.1:P, XMPP (prosody pid N) on 127.0.0.1:Q"
    try:
        http_port = int(first.split("HTTP on 127.0.0.1:")[1].split(",")[0])
        xmpp_port = int(first.rsplit(":", 1)[1])
    except (IndexError, ValueError):
        sys.exit("client_bench: the stand-in did not start: " + first)
    for _ in range(100):
        if all(os.path.exists(os.path.join(template, f)) for f in ("hosts.map", "setup.ini")):
            break
        time.sleep(0.1)
    return site, http_port, xmpp_port


class Stage:
    """A work folder with a copy of the build's program folder as the template, an Xvfb,
    the stand-in with the demo account saved in the template, and the client's environment
    on that display with a runtime folder of its own."""

    def __init__(self, build, prefix):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.template = os.path.join(self.work, "template")
        shutil.copytree(os.path.join(build, "bin"), self.template)
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        self.xvfb, self.display = start_xvfb()
        self.site, self.http_port, self.xmpp_port = start_site(
            self.template, os.path.join(self.work, "prosody"))
        self.binds = os.path.join(self.work, "prosody", "binds.log")
        self.heap_report = os.path.abspath(os.path.join(build, "bench", "heap_report.so"))
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=runtime)
        self.env.pop("LUMORA_DEBUG", None)

    def close(self):
        self.site.send_signal(signal.SIGTERM)
        self.site.wait(timeout=10)
        self.xvfb.terminate()
        self.xvfb.wait(timeout=10)
        shutil.rmtree(self.work, ignore_errors=True)


def rss_kib(pid):
    """Resident memory of the process and every process below it."""
    total = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                total += int(line.split()[1])
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as children:
            for child in children.read().split():
                total += rss_kib(int(child))
    return total


def family_of(name):
    for family, patterns in FAMILIES:
        if any(pattern in name for pattern in patterns):
            return family
    return "other"


def mapping_families(pid):
    """Resident KiB of the process's mappings by family."""
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:
                name = fields[5] if len(fields) > 5 else "[anonymous]"
            elif fields[0] == "Rss:":
                family = family_of(name)
                sizes[family] = sizes.get(family, 0) + int(fields[1])
    return sizes


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def heap_report_env(env, stage):
    """The environment that preloads the bench's heap report (bench/heap_report.cpp) and
    the file it writes to."""
    report = os.path.join(stage.work, f"heap-{len(os.listdir(stage.work))}.xml")
    return dict(env, LD_PRELOAD=stage.heap_report, LUMORA_HEAP_REPORT=report), report


def heap_figures(pid, report):
    """glibc's own account of the heap: the arenas, what they hold from the system, and
    what of that is free (held for reuse, not given back)."""
    os.kill(pid, signal.SIGUSR2)
    for _ in range(200):
        if os.path.exists(report):
            break
        time.sleep(0.05)
    try:
        root = xml.etree.ElementTree.parse(report).getroot()
    except (OSError, xml.etree.ElementTree.ParseError):
        return {}
    os.remove(report)
    totals = {e.get("type"): int(e.get("size", 0)) for e in root.findall("total")}
    system = {e.get("type"): int(e.get("size", 0)) for e in root.findall("system")}
    free = totals.get("fast", 0) + totals.get("rest", 0)
    held = system.get("current", 0)
    return {"heap arenas": len(root.findall("heap")),
            "heap held (MiB)": held / 2**20,
            "heap in use (MiB)": (held - free) / 2**20,
            "heap free (MiB)": free / 2**20}


def idle_figures(pid, report):
    """RSS and PSS; with a heap report file (--breakdown) also the mappings by family and
    the heap."""
    figures = {"RSS idle (MiB)": rss_kib(pid) / 1024, "PSS idle (MiB)": pss_kib(pid) / 1024}
    if report:
        for family, size in mapping_families(pid).items():
            figures["map " + family] = size / 1024
        figures.update(heap_figures(pid, report))
    return figures


def wait_for_bind(binds, offset, resource, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        with open(binds) as log:
            log.seek(offset)
            for line in log:
                stamp, jid = line.split()
                if jid.endswith("/" + resource):
                    return float(stamp)
        time.sleep(0.005)
    return None


def admin(http_port, what, **query):
    url = f"http://127.0.0.1:{http_port}/_admin/{what}?" + urllib.parse.urlencode(query)
    urllib.request.urlopen(urllib.request.Request(url, method="POST"), timeout=10).read()


def cold_start(folder, env):
    """Milliseconds from the process start until the login panel is shown, and until the
    process has ended (nan for the first when it never said so)."""
    start = time.time()
    process = subprocess.Popen([os.path.join(folder, "lumora_talk"), "--exit-when-shown"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    shown = float("nan")
    for line in process.stdout:
        if "login panel shown" in line:
            shown = (time.time() - start) * 1000
    process.wait()
    return shown, (time.time() - start) * 1000


def open_two_chats(folder, env):
    """Two chat windows as the site's links open them: later starts hand the request to the
    running client and end."""
    for peer in CHAT_PEERS:
        subprocess.run([os.path.join(folder, "lumora_talk"), "?uid=" + peer], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def logged_in_run(command, resource, stage, env, breakdown, opens_chats):
    report = None
    if breakdown:
        env, report = heap_report_env(env, stage)
    offset = os.path.getsize(stage.binds)
    start = time.time()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    bound = wait_for_bind(stage.binds, offset, resource)
    figures = {"start -> bound (ms)": (bound - start) * 1000 if bound else float("nan")}
    time.sleep(IDLE_SECONDS)
    figures.update(idle_figures(process.pid, report))
    if opens_chats:
        open_two_chats(os.path.dirname(command[0]), env)
        time.sleep(SETTLE_SECONDS)
        figures["RSS 2 chats (MiB)"] = rss_kib(process.pid) / 1024
    for i in range(BATCH):
        admin(stage.http_port, "mail", **{"from": SENDER, "to": MEMBER, "content": f"第{i}封信"})
    time.sleep(SETTLE_SECONDS)
    figures["RSS +200 mails (MiB)"] = rss_kib(process.pid) / 1024
    for i in range(BATCH):
        admin(stage.http_port, "notice", to=MEMBER, html=f"系统通知 {i}")
    time.sleep(SETTLE_SECONDS)
    figures["RSS +200 notices (MiB)"] = rss_kib(process.pid) / 1024
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    return figures


def bare_window_run(program, env, breakdown, stage):
    report = None
    if breakdown:
        env, report = heap_report_env(env, stage)
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(IDLE_SECONDS)
    figures = idle_figures(process.pid, report)
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    return figures


def log_in_once(folder, binds, env):
    """A saved account has logged in before: its message store exists. Without this every
    run would be the member's first login, which also creates the store."""
    offset = os.path.getsize(binds)
    process = subprocess.Popen([os.path.join(folder, "lumora_talk")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if wait_for_bind(binds, offset, "30-desktop_" + MEMBER) is None:
        sys.exit("client_bench: the client did not log in")
    time.sleep(SETTLE_SECONDS)
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)


def summary(values):
    values = sorted(values)
    return f"{statistics.median(values):7.1f} [{values[0]:.1f}–{values[-1]:.1f}]"


def record(results, name, figures):
    for key, value in figures.items():
        results.setdefault(name, {}).setdefault(key, []).append(value)


def print_figures(results):
    print(f"\n{'':26s} median [min–max]")
    for program, figures in results.items():
        print(program)
        for key, values in figures.items():
            if not key.startswith("map "):
                print(f"  {key:24s} {summary(values)}")


def print_breakdown(results, client, floor):
    """The client's resident mappings by family against the bare Qt window's, in MiB."""
    keys = [key for key in results[client] if key.startswith("map ")]
    keys += [key for key in results.get(floor, {}) if key.startswith("map ") and key not in keys]

    def median(name, key):
        values = results.get(name, {}).get(key)
        return statistics.median(values) if values else 0.0

    keys.sort(key=lambda key: median(floor, key) - median(client, key))
    print(f"\nresident mappings, medians (MiB): {client} against {floor}")
    print(f"  {'family':26s} {'client':>8s} {'bare Qt':>8s} {'more':>8s}")
    for key in keys:
        mine, bare = median(client, key), median(floor, key)
        print(f"  {key[4:]:26s} {mine:8.1f} {bare:8.1f} {mine - bare:+8.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--breakdown", action="store_true",
                        help="sum each idle process's mappings by family and read its heap")
    parser.add_argument("--wayland", action="store_true",
                        help="pair the client on X11 with the client on Wayland")
    args = parser.parse_args()
    bin_folder = os.path.join(args.build, "bin")
    bare = os.path.join(args.build, "bench", "bare_xmpp_client")
    bare_window = os.path.join(args.build, "bench", "bare_qt_window")
    heap_report = os.path.join(args.build, "bench", "heap_report.so")
    for program in (os.path.join(bin_folder, "lumora_talk"),
                    os.path.join(bin_folder, "veloria-devsite"), bare, bare_window, heap_report):
        if not os.access(program, os.X_OK):
            sys.exit(f"client_bench: {program} is missing; build first (./dev.sh build)")

    stage = Stage(args.build, "client-bench-")
    work, template, env = stage.work, stage.template, stage.env
    first_start = os.path.join(work, "first-start")
    shutil.copytree(template, first_start, ignore=shutil.ignore_patterns("setup.ini"))
    log_in_once(template, stage.binds, env)
    weston = None
    displays = {"": env}
    if args.wayland:
        weston, socket = start_weston(work)
        displays = {" on X11": env,
                    " on Wayland": dict(env, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=socket)}

    results = {}
    try:
        for run in range(args.runs):
            print(f"run {run + 1} of {args.runs}", flush=True)
            for where, client_env in displays.items():
                folder = os.path.join(work, "run")
                shutil.copytree(template, folder)
                shown, ended = cold_start(first_start, client_env)
                figures = {"cold start (ms)": shown, "whole process (ms)": ended}
                figures.update(logged_in_run([os.path.join(folder, "lumora_talk")],
                                             "30-desktop_" + MEMBER, stage, client_env,
                                             args.breakdown, True))
                record(results, "client" + where, figures)
                shutil.rmtree(folder, ignore_errors=True)
                record(results, "bare Qt window" + where,
                       bare_window_run(bare_window, client_env, args.breakdown, stage))
            if args.wayland:
                continue
            record(results, "bare library client",
                   logged_in_run([bare, "127.0.0.1", str(stage.xmpp_port), MEMBER, PASSWORD],
                                 "bare", stage, env, args.breakdown, False))
    finally:
        if weston:
            weston.terminate()
            weston.wait(timeout=10)
        stage.close()

    print(f"\n{args.runs} runs, display {stage.display}")
    print_figures(results)
    if args.breakdown:
        for where in displays:
            print_breakdown(results, "client" + where, "bare Qt window" + where)


if __name__ == "__main__":
    main()
