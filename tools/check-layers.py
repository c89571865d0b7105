#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder that its own folder may not use,
or when the library table of docs/architecture.md says other links than the CMake files.

Each folder of the client is one library (lumora_<name>); it may include its own headers
and those of the libraries its CMakeLists.txt links, and of what they link in turn. The
windows (ui/) reach the site, the store and the XMPP session only through the controllers:
the files that may include those folders are listed below, each with its reason. The side
programs (updater, browser control, site stand-in) name what they build on. Tests and
benchmarks of a folder may use what the folder may, plus the shared test helpers.
Usage: check-layers.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

# The client's libraries: folder, and the short name the library table uses.
LIBRARIES = {
    "lumora_common": "common", "lumora_platform": "platform", "lumora_http": "web/http",
    "lumora_settings": "settings", "lumora_chat": "chat", "lumora_store": "store",
    "lumora_im": "im", "lumora_web": "web", "lumora_controllers": "controllers",
    "lumora_widgets": "widgets", "lumora_ui": "ui",
}
SHORT_NAMES = {"web/http": "http"}
# Folders beside the client's libraries and the folders each may include (besides its own).
SIDE = {
    "platform/com": ["common", "platform"],
    "updater": ["common", "platform", "web/http", "widgets"],
    "control": ["common", "platform", "platform/com", "web/http", "settings"],
    "devsite": ["common", "platform"],
    "tests/support": [],
    "packaging": ["common", "platform"],
}
CLIENT = list(LIBRARIES.values())
SIDE["tests/integration"] = CLIENT + ["platform/com", "devsite", "control"]
SIDE["bench"] = CLIENT + ["platform/com", "devsite", "control", "updater", "tests/integration",
                          "tests/support"]
# Every test program may use the shared helpers, the stand-in and an HTTP client to reach it.
TEST_HELPERS = ["tests/support", "tests/integration", "devsite", "web/http"]
# Sub-folders that belong to their parent's layer.
MEMBERS = {"controllers/windows": "controllers", "control/host": "control",
           "control/integration": "control", "ui/newsfeed": "ui"}

# What the windows may not include although the controllers they link do.
BEHIND_CONTROLLERS = ("web", "store", "web/http", "im")
# The windows that include those folders all the same, each with its reason.
UI_BELOW_CONTROLLERS = {
    # The program's assembly: it opens the member's store, hands the session its parts and
    # wires the XMPP session's presence and proxy test to the windows.
    "ui/main.cpp": "store/UserStore.h im/CIM.h im/GlooxCodes.h im/ProxyTest.h",
    "ui/app/ClientParts.cpp": "store/UserStore.h web/SiteLinks.h",
    # The site's page addresses the login panel opens (register, lost password).
    "ui/mainwindow/CLoginDlg.cpp": "web/SiteLinks.h",
    # The rows show the site's user record as it comes.
    "ui/contact/CMemberTreeCtrl.h": "web/SiteUser.h",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDERS = sorted(set(CLIENT) | set(SIDE) | set(MEMBERS), key=len, reverse=True)
LIBRARY_CALL = re.compile(r"lumora_library\((lumora_\w+)\b(.*?)\)", re.S)
LINK_CALL = re.compile(r"target_link_libraries\((lumora_\w+)\s+(?:PUBLIC|PRIVATE)?(.*?)\)", re.S)
TABLE_ROW = re.compile(r"^\| `(lumora_\w+)` \| `([^`]+)/` \| (.*) \|$", re.M)


def folder_of(path):
    """The layer folder a repository path belongs to, and whether it is test code."""
    text = path.as_posix()
    test = any(f"/{part}/" in "/" + text for part in ("tests", "fuzz", "integration", "browser-test"))
    for folder in FOLDERS:
        if text.startswith(folder + "/"):
            return MEMBERS.get(folder, folder), test
    return None, test


def cmake_links(root):
    """The client libraries each client library links directly, by folder."""
    links = {}
    for cmake in root.rglob("CMakeLists.txt"):
        if "build" in cmake.relative_to(root).parts[:1]:
            continue
        text = cmake.read_text()
        for pattern in (LIBRARY_CALL, LINK_CALL):
            for match in pattern.finditer(text):
                if match.group(1) in LIBRARIES:
                    folder = LIBRARIES[match.group(1)]
                    named = {LIBRARIES[word] for word in match.group(2).split() if word in LIBRARIES}
                    links.setdefault(folder, set()).update(named)
    return links


def closure(folder, links):
    """The folder and every client library it reaches through its links."""
    reached, todo = {folder}, [folder]
    while todo:
        for linked in links.get(todo.pop(), ()):
            if linked not in reached:
                reached.add(linked)
                todo.append(linked)
    return reached


def allowed(folder, links):
    if folder in SIDE:
        return set(SIDE[folder]) | {folder}
    return closure(folder, links)


def table_problems(root, links):
    """Rows of the library table whose links are not the CMake files' (client libraries)."""
    problems = []
    text = (root / "docs" / "architecture.md").read_text()
    short = {SHORT_NAMES.get(folder, folder): folder for folder in CLIENT}
    for library, folder, said in TABLE_ROW.findall(text):
        named = {short[word] for word in re.split(r"[ ,()]+", said) if word in short}
        if named != links.get(folder, set()):
            problems.append(f"docs/architecture.md: {library} links "
                            f"{', '.join(sorted(links.get(folder, set()))) or 'no client library'}, "
                            f"the table says {said}")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    links = cmake_links(root)
    problems = table_problems(root, links)
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or "build" in path.relative_to(root).parts[:1]:
            continue
        rel = path.relative_to(root)
        folder, test = folder_of(rel)
        if folder is None:
            continue
        may = allowed(folder, links) | (set(TEST_HELPERS) if test else set())
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target, _ = folder_of(pathlib.Path(match.group(1)))
            if target is not None and target not in may:
                problems.append(f"{rel}:{number}: {folder} includes {match.group(1)}")
            elif folder == "ui" and not test and target in BEHIND_CONTROLLERS and \
                    match.group(1) not in UI_BELOW_CONTROLLERS.get(rel.as_posix(), "").split():
                problems.append(f"{rel}:{number}: a window includes {match.group(1)} "
                                "(the controllers reach the site, the store and the session)")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s): includes above their layer or a table that differs")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
