#!/usr/bin/env python3
"""The Debian package's figures: its size, its installed size, and the client's start from
the unpacked package (stripped programs, a program folder nobody may write) paired in the
same run with the start from a copy of the build's program folder.

  cold start   process start until the login panel is on the screen (--exit-when-shown, no saved
               account); on an Xvfb of its own, as start figures are taken, against the site
               stand-in; the two layouts take turns

  bench/package_bench.py [--build build/default] [--runs 10]
  (run ./dev.sh package first)
"""
import argparse
import glob
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

from client_bench import cold_start, start_site, start_xvfb, summary

# What a program folder of the build may hold besides what the package ships: files written
# at run time (by the demo or a test) and the stand-in.
NOT_SHIPPED = ("setup.ini", "version.ini", "update.ini", "hosts.map", "Avatar", "users",
               "log.txt", "veloria-devsite")


def package_file(build):
    found = glob.glob(os.path.join(build, "package", "*.deb"))
    if len(found) != 1:
        sys.exit(f"package_bench: expected one package in {build}/package; run ./dev.sh package")
    return found[0]


def installed_size_kib(deb):
    field = subprocess.run(["dpkg-deb", "-f", deb, "Installed-Size"], capture_output=True,
                           text=True, check=True)
    return int(field.stdout)


def read_only(folder):
    for path, folders, files in os.walk(folder):
        for name in [path] + [os.path.join(path, entry) for entry in folders + files]:
            mode = os.stat(name).st_mode
            os.chmod(name, mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))


def user_folders(work, name):
    """An environment of its own for one layout: private HOME and XDG folders."""
    root = os.path.join(work, name)
    env = {}
    for variable, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "runtime"),
                          ("XDG_CACHE_HOME", "cache")):
        os.makedirs(os.path.join(root, sub), mode=0o700)
        env[variable] = os.path.join(root, sub)
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    deb = package_file(args.build)
    bin_folder = os.path.join(args.build, "bin")

    work = tempfile.mkdtemp(prefix="package-bench-")
    unpacked = os.path.join(work, "root")
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    installed = os.path.join(unpacked, "opt", "lumora")
    read_only(installed)
    built = os.path.join(work, "built")
    shutil.copytree(bin_folder, built, ignore=shutil.ignore_patterns(*NOT_SHIPPED))
    site_folder = os.path.join(work, "site")
    shutil.copytree(bin_folder, site_folder, ignore=shutil.ignore_patterns("setup.ini"))
    xvfb, display = start_xvfb()
    site, _, _ = start_site(site_folder, os.path.join(work, "prosody"))
    base = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                LUMORA_HOST_MAP=os.path.join(site_folder, "hosts.map"))
    base.pop("LUMORA_DEBUG", None)
    layouts = {"unpacked package": (installed, dict(base, **user_folders(work, "package"))),
               "build tree": (built, dict(base, **user_folders(work, "build")))}

    starts = {name: [] for name in layouts}
    try:
        for run in range(args.runs):
            # Each layout goes first in every other pair, so neither gains from its place.
            order = list(layouts.items())[::1 if run % 2 == 0 else -1]
            for name, (folder, env) in order:
                starts[name].append(cold_start(folder, env)[0])
            print(f"run {run + 1} of {args.runs}", flush=True)
    finally:
        site.send_signal(signal.SIGTERM)
        site.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)
        for path, folders, _ in os.walk(installed):
            os.chmod(path, 0o755)
        shutil.rmtree(work, ignore_errors=True)

    print(f"\npackage {os.path.basename(deb)}: {os.path.getsize(deb) / 1024:.0f} KiB, "
          f"installed {installed_size_kib(deb)} KiB")
    print(f"{'cold start (ms)':26s} {'min / median / max':>27s}  ({args.runs} runs each)")
    for name, values in starts.items():
        print(f"  {name:24s} {summary(values)}")


if __name__ == "__main__":
    main()
