#!/usr/bin/env python3
"""The apt repository's figures: how long tools/apt-repository takes to lay out and sign the
repository of the built package, and how large the repository is, by part.

  bench/apt_repository_bench.py [--build build/default] [--runs 10]
  (run ./dev.sh package first; the build's archive key signs)
"""
import argparse
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(SOURCE, "tools", "apt-repository")


def package_file(build):
    found = glob.glob(os.path.join(build, "package", "*.deb"))
    if len(found) != 1:
        sys.exit(f"apt_repository_bench: expected one package in {build}/package; "
                 "run ./dev.sh package")
    return found[0]


def build_seconds(key, repository, deb):
    start = time.monotonic()
    subprocess.run([TOOL, "build", key, repository, deb], check=True)
    return time.monotonic() - start


def sizes(repository):
    """Bytes of the pool, of the indexes and of Release with its signatures."""
    parts = {"pool": 0, "indexes": 0, "release": 0}
    for path, _, files in os.walk(repository):
        for name in files:
            size = os.path.getsize(os.path.join(path, name))
            if path.startswith(os.path.join(repository, "pool")):
                parts["pool"] += size
            elif name.startswith("Packages"):
                parts["indexes"] += size
            else:
                parts["release"] += size
    return parts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    deb = package_file(args.build)
    key = os.path.join(args.build, "archive-key", "archive-key.asc")
    with tempfile.TemporaryDirectory() as work:
        repository = os.path.join(work, "debian")
        times = [build_seconds(key, repository, deb) for _ in range(args.runs)]
        parts = sizes(repository)
    print(f"package {os.path.getsize(deb) / 1024:.0f} KiB")
    print(f"build of the repository, {args.runs} runs: min {min(times):.2f} s, "
          f"median {statistics.median(times):.2f} s, max {max(times):.2f} s")
    print(f"repository {sum(parts.values()) / 1024:.0f} KiB: pool {parts['pool'] / 1024:.0f} KiB, "
          f"Packages and Packages.gz {parts['indexes']} B, "
          f"Release, InRelease and Release.gpg {parts['release']} B")


if __name__ == "__main__":
    main()
