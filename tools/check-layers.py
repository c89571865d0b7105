#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder that its own folder may not use.

Each folder of the client is one library that may include only the folders below it; the
side programs (updater, browser control, site stand-in) name what they build on. Tests and
benchmarks of a folder may use what the folder may, plus the shared test helpers.
Usage: check-layers.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

# The client's layers, bottom first: a folder may include its own and every earlier one.
STACK = ["common", "platform", "web/http", "settings", "chat", "store", "im", "web",
         "controllers", "ui"]
# Folders beside the stack and the stack folders each may include (besides its own).
SIDE = {
    "platform/com": ["common", "platform"],
    "updater": ["common", "platform", "web/http", "widgets"],
    "widgets": [],
    "control": ["common", "platform", "platform/com", "web/http", "settings"],
    "devsite": ["common", "platform"],
    "tests/support": [],
    "packaging": ["common", "platform"],
    "tests/integration": STACK + ["platform/com", "devsite", "control"],
    "bench": STACK + ["platform/com", "devsite", "control", "updater", "tests/integration",
                      "tests/support"],
}
# Every test program may use the shared helpers, the stand-in and an HTTP client to reach it.
TEST_HELPERS = ["tests/support", "tests/integration", "devsite", "web/http"]
# Sub-folders that belong to their parent's layer.
MEMBERS = {"controllers/windows": "controllers", "control/host": "control",
           "control/integration": "control", "ui/newsfeed": "ui"}

# The windows reach the site and the store through the controllers. These files are the
# exceptions, each with its reason; any other window including web/ or store/ fails.
UI_BELOW_CONTROLLERS = {
    # The program's assembly: it opens the member's store and hands the session its parts.
    "ui/main.cpp": "store/UserStore.h",
    "ui/app/ClientParts.cpp": "store/UserStore.h web/SiteLinks.h",
    # The site's page addresses the login panel and the contact panel open (register,
    # lost password, profile and report pages).
    "ui/mainwindow/CLoginDlg.cpp": "web/SiteLinks.h",
    "ui/contact/CContactDlg.cpp": "web/SiteLinks.h",
    # The rows show the site's user record as it comes.
    "ui/contact/CMemberTreeCtrl.h": "web/SiteUser.h",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDERS = sorted(set(STACK) | set(SIDE) | set(MEMBERS), key=len, reverse=True)


def folder_of(path):
    """The layer folder a repository path belongs to, and whether it is test code."""
    text = path.as_posix()
    test = any(f"/{part}/" in "/" + text for part in ("tests", "fuzz", "integration", "browser-test"))
    for folder in FOLDERS:
        if text.startswith(folder + "/"):
            return MEMBERS.get(folder, folder), test
    return None, test


def allowed(folder):
    if folder in SIDE:
        return set(SIDE[folder]) | {folder}
    # The client's windows share the dialog-unit helpers with the updater's.
    extra = {"widgets"} if folder == "ui" else set()
    return set(STACK[: STACK.index(folder) + 1]) | extra


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or "build" in path.relative_to(root).parts[:1]:
            continue
        rel = path.relative_to(root)
        folder, test = folder_of(rel)
        if folder is None:
            continue
        may = allowed(folder) | (set(TEST_HELPERS) if test else set())
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target, _ = folder_of(pathlib.Path(match.group(1)))
            if target is not None and target not in may:
                problems.append(f"{rel}:{number}: {folder} includes {match.group(1)}")
            elif folder == "ui" and not test and target in ("web", "store", "web/http") and \
                    match.group(1) not in UI_BELOW_CONTROLLERS.get(rel.as_posix(), "").split():
                problems.append(f"{rel}:{number}: a window includes {match.group(1)} "
                                "(the controllers reach the site and the store)")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) reach a layer above their own")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
