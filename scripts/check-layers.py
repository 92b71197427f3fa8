#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder above its own, or a Qt module its
folder may not use.

Dependencies point one way: numerics <- project <- integration, comm <- execution, boundary <-
monitor, program <- ui <- app, with the tools on top; protocol, the wire format, is under both comm
and the rigs' adapter. A folder may include what its library links (the folders named in LAYERS,
and what those may include in turn). numerics, project, integration, boundary, monitor and
protocol use the standard library only, and so does the rigs' adapter library; comm, execution,
program and the tools use QtCore and QtNetwork; widgets only in ui and app. Tests and benchmarks
may include anything.

usage: scripts/check-layers.py [SOURCE-ROOT]
"""

import functools
import glob
import os
import re
import sys

# Each folder and the folders its library links directly.
LAYERS = {
    "protocol": [],
    "numerics": [],
    "project": ["numerics"],
    "integration": ["project"],
    "comm": ["protocol", "project"],
    "boundary": ["integration", "project"],
    "execution": ["comm", "integration", "project"],
    "monitor": ["execution", "project"],
    "program": ["execution", "boundary", "integration"],
    "ui": ["program", "monitor", "execution", "integration", "project"],
    "app": ["ui"],
    "adapter": ["protocol"],
    "tools": ["program", "monitor", "execution", "integration", "comm", "project", "adapter",
              "protocol"],
}
QT_MODULES = {
    "comm": {"QtCore", "QtNetwork"},
    "execution": {"QtCore", "QtNetwork"},
    "program": {"QtCore", "QtNetwork"},
    "tools": {"QtCore", "QtNetwork"},
    "ui": {"QtCore", "QtNetwork", "QtGui", "QtWidgets"},
    "app": {"QtCore", "QtNetwork", "QtGui", "QtWidgets"},
}
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def reachable(folder):
    """Every folder `folder` may include: what it links, and what those may include."""
    seen, todo = set(), list(LAYERS[folder])
    while todo:
        below = todo.pop()
        if below not in seen:
            seen.add(below)
            todo.extend(LAYERS[below])
    return seen


def qt_include_folders():
    found = glob.glob("/usr/include/*/qt6") + glob.glob("/usr/include/qt6")
    return tuple(folder for folder in found if os.path.isdir(os.path.join(folder, "QtCore")))


@functools.cache
def qt_module(header, qt_folders):
    """The Qt module of <QTimer> or <QtCore/QTimer>, or None for a header that is not Qt's."""
    if "/" in header:
        module = header.split("/")[0]
        return module if re.fullmatch(r"Qt[A-Za-z]+", module) else None
    if not header.startswith("Q"):
        return None
    return next((module for folder in qt_folders for module in os.listdir(folder)
                 if os.path.isfile(os.path.join(folder, module, header))), None)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    qt_folders = qt_include_folders()
    if not qt_folders:
        sys.exit("check-layers: no Qt 6 headers found under /usr/include")
    files = []
    for folder in LAYERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            files += [os.path.relpath(os.path.join(base, name), root)
                      for name in names if name.endswith(SOURCES)]
    # A bare "File.h" found neither beside the file nor under the root is looked up by name: the
    # tools include the adapter's headers that way.
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)

    faults = []
    for path in sorted(files):
        folder = path.split(os.sep)[0]
        allowed = reachable(folder) | {folder}
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, header = match.group(1) == '"', match.group(2)
                where = f"{path}:{number}: "
                module = qt_module(header, qt_folders)
                if module:
                    if module not in QT_MODULES.get(folder, set()):
                        faults.append(f"{where}{folder}/ may not use {module} (<{header}>)")
                    continue
                if not quoted:
                    continue  # the standard library or another system header
                beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
                if os.path.isfile(os.path.join(root, beside)):
                    target = beside
                elif os.path.isfile(os.path.join(root, header)):
                    target = os.path.normpath(header)
                elif len(by_name.get(header, [])) == 1:
                    target = by_name[header][0]
                else:
                    continue  # a system header, or one generated into the build
                target_folder = target.split(os.sep)[0]
                if target_folder in allowed:
                    continue
                faults.append(f"{where}{folder}/ includes {target}, "
                              f"of {target_folder}/, not below it")
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(f"check-layers: {len(faults)} include(s) against the layers")


if __name__ == "__main__":
    main()
