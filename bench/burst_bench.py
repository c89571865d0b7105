#!/usr/bin/env python3
"""A burst at login, on an X display (an Xvfb of its own) against the site stand-in: 2,000
waiting mails from 60 senders, and 200 notices of the site pushed as the session is bound.

For each run:
  stored          process start until all 2,000 mails are in the member's history
  peak RSS        the process's high-water mark of resident memory (VmHWM) at the end
  peak threads    the most threads seen (sampled every 20 ms)
  windows         the client's windows on the screen once the burst is over
  longest stall   the GUI thread's longest stall (--report-stalls)

  bench/burst_bench.py [--build build/default] [--runs 3]
"""
import argparse
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_bench import MEMBER, Stage, admin, wait_for_bind  # noqa: E402

MAILS = 2000
SENDERS = 60
NOTICES = 200
TIMEOUT = 120
SETTLE_SECONDS = 5


def status_value(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def stored(database):
    try:
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True, timeout=1) as db:
            return db.execute("SELECT COUNT(*) FROM history_1_3 WHERE IsSendto = 0").fetchone()[0]
    except sqlite3.Error:
        return 0


def visible_windows(pid, display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return len(found.stdout.split())


def one_run(stage):
    template, binds, http_port, env, display = (stage.template, stage.binds, stage.http_port,
                                                stage.env, stage.display)
    folder = os.path.join(stage.work, "run")
    shutil.copytree(template, folder)
    for i in range(MAILS):
        sender = 10002 + i % SENDERS
        admin(http_port, "mail", **{"from": str(sender), "to": MEMBER, "content": f"第{i}封信"})
    offset = os.path.getsize(binds)
    start = time.time()
    process = subprocess.Popen([os.path.join(folder, "lumora_talk"), "--report-stalls"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    stalls = []
    reader = threading.Thread(target=lambda: stalls.extend(
        int(line.split()[3]) for line in process.stdout if "longest stall" in line))
    reader.start()
    if wait_for_bind(binds, offset, "30-desktop_" + MEMBER) is None:
        sys.exit("burst_bench: the client did not log in")
    for i in range(NOTICES):
        admin(http_port, "notice", to=MEMBER, html=f"系统通知 {i}")
    database = os.path.join(folder, "users", MEMBER, "msg.db")
    threads = 0
    all_stored = float("nan")
    while time.time() - start < TIMEOUT:
        threads = max(threads, status_value(process.pid, "Threads"))
        if stored(database) >= MAILS:
            all_stored = time.time() - start
            break
        time.sleep(0.02)
    time.sleep(SETTLE_SECONDS)
    figures = {
        "stored (s)": all_stored,
        "peak RSS (MiB)": status_value(process.pid, "VmHWM") / 1024,
        "peak threads": threads,
        "windows": visible_windows(process.pid, display),
    }
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=20)
    reader.join()
    figures["longest stall (ms)"] = max(stalls) if stalls else 0
    shutil.rmtree(folder, ignore_errors=True)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    stage = Stage(args.build, "burst-bench-")
    results = {}
    try:
        for run in range(args.runs):
            print(f"run {run + 1} of {args.runs}", flush=True)
            for key, value in one_run(stage).items():
                results.setdefault(key, []).append(value)
    finally:
        stage.close()
    print(f"\n{'':22s} {'min / median / max':>27s}  ({args.runs} runs)")
    for key, values in results.items():
        values = sorted(values)
        print(f"  {key:20s} {values[0]:7.1f} / {statistics.median(values):7.1f} / {values[-1]:7.1f}")


if __name__ == "__main__":
    main()
