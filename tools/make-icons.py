#!/usr/bin/env python3
"""Draws the program's icon for the desktop's icon theme: the heart of the client's tray
icon (ui/res/icon225.png, by make-ui-art.py) at every size the package installs, so the
32-pixel one is that very picture.  Usage: tools/make-icons.py OUTPUT_FOLDER SIZE...
writes OUTPUT_FOLDER/<size>.png for each size."""
import importlib.util
import sys
from pathlib import Path


def ui_art():
    path = Path(__file__).with_name("make-ui-art.py")
    spec = importlib.util.spec_from_file_location("make_ui_art", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main(folder, sizes):
    art = ui_art()
    folder.mkdir(parents=True, exist_ok=True)
    for size in sizes:
        art.png(folder / f"{size}.png", size, size, art.program_icon(size))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: make-icons.py OUTPUT_FOLDER SIZE...")
    main(Path(sys.argv[1]), [int(size) for size in sys.argv[2:]])
