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
  RSS idle        resident memory of the process 10 s after the bind
  RSS +200 mails  after 200 mails to the member (the stand-in's admin endpoint)
  RSS +200 notices after 200 notices from the system account

With --wayland the pair is the client on the Xvfb and the same client natively on Wayland
(weston's headless backend with a runtime folder of its own) instead of the floor.

  bench/client_bench.py [--build build/default] [--runs 3] [--breakdown] [--wayland]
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

MEMBER = "10001"
PASSWORD = "demo1234"
SENDER = "10002"
IDLE_SECONDS = 10
SETTLE_SECONDS = 5
BATCH = 200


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


def mapping_breakdown(pid, top=15):
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:
                name = fields[5] if len(fields) > 5 else "[anonymous]"
            elif fields[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(fields[1])
    return sorted(sizes.items(), key=lambda item: -item[1])[:top]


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


def logged_in_run(command, resource, binds, http_port, env, breakdown):
    offset = os.path.getsize(binds)
    start = time.time()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    bound = wait_for_bind(binds, offset, resource)
    figures = {"start -> bound (ms)": (bound - start) * 1000 if bound else float("nan")}
    time.sleep(IDLE_SECONDS)
    figures["RSS idle (MiB)"] = rss_kib(process.pid) / 1024
    if breakdown:
        print(f"  largest mappings of {resource} (RSS KiB):")
        for name, size in mapping_breakdown(process.pid):
            print(f"    {size:8d}  {name}")
    for i in range(BATCH):
        admin(http_port, "mail", **{"from": SENDER, "to": MEMBER, "content": f"第{i}封信"})
    time.sleep(SETTLE_SECONDS)
    figures["RSS +200 mails (MiB)"] = rss_kib(process.pid) / 1024
    for i in range(BATCH):
        admin(http_port, "notice", to=MEMBER, html=f"系统通知 {i}")
    time.sleep(SETTLE_SECONDS)
    figures["RSS +200 notices (MiB)"] = rss_kib(process.pid) / 1024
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
    return f"{values[0]:7.1f} / {statistics.median(values):7.1f} / {values[-1]:7.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--breakdown", action="store_true",
                        help="list the largest mappings of each process when idle")
    parser.add_argument("--wayland", action="store_true",
                        help="pair the client on X11 with the client on Wayland")
    args = parser.parse_args()
    bin_folder = os.path.join(args.build, "bin")
    bare = os.path.join(args.build, "bench", "bare_xmpp_client")
    for program in (os.path.join(bin_folder, "lumora_talk"),
                    os.path.join(bin_folder, "veloria-devsite"), bare):
        if not os.access(program, os.X_OK):
            sys.exit(f"client_bench: {program} is missing; build first (./dev.sh build)")

    stage = Stage(args.build, "client-bench-")
    work, template, binds, env = stage.work, stage.template, stage.binds, stage.env
    http_port, xmpp_port, display = stage.http_port, stage.xmpp_port, stage.display
    first_start = os.path.join(work, "first-start")
    shutil.copytree(template, first_start, ignore=shutil.ignore_patterns("setup.ini"))
    log_in_once(template, binds, env)
    weston = None
    clients = {"client": env}
    if args.wayland:
        weston, socket = start_weston(work)
        clients = {"client on X11": env,
                   "client on Wayland": dict(env, QT_QPA_PLATFORM="wayland",
                                             WAYLAND_DISPLAY=socket)}

    results = {name: {} for name in clients}
    if not args.wayland:
        results["bare library client"] = {}
    try:
        for run in range(args.runs):
            print(f"run {run + 1} of {args.runs}", flush=True)
            for name, client_env in clients.items():
                folder = os.path.join(work, "run")
                shutil.copytree(template, folder)
                client = results[name]
                shown, ended = cold_start(first_start, client_env)
                client.setdefault("cold start (ms)", []).append(shown)
                client.setdefault("whole process (ms)", []).append(ended)
                for key, value in logged_in_run([os.path.join(folder, "lumora_talk")],
                                                "30-desktop_" + MEMBER, binds, http_port,
                                                client_env, args.breakdown).items():
                    client.setdefault(key, []).append(value)
                shutil.rmtree(folder, ignore_errors=True)
            if args.wayland:
                continue
            floor = results["bare library client"]
            for key, value in logged_in_run([bare, "127.0.0.1", str(xmpp_port), MEMBER, PASSWORD],
                                            "bare", binds, http_port, env,
                                            args.breakdown).items():
                floor.setdefault(key, []).append(value)
    finally:
        if weston:
            weston.terminate()
            weston.wait(timeout=10)
        stage.close()

    print(f"\n{'':26s} {'min / median / max':>27s}  ({args.runs} runs, display {display})")
    for program, figures in results.items():
        print(program)
        for key, values in figures.items():
            print(f"  {key:24s} {summary(values)}")


if __name__ == "__main__":
    main()
