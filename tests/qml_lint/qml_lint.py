#!/usr/bin/env python3
"""Qt's qmllint over every QML file of the app's modules, for two faults only.

    qml_lint.py <build dir> <qmllint>

Each QML module of the build (a folder with a qmldir, its QML files and its type information) is
made reachable by its dotted name under a temporary import folder, and qmllint checks every QML
file of every module with that folder as its import path. The run fails on a binding to a property
the type does not have and on a handler of a signal the type does not have: a view that binds the
old names of a shared control loads as "Type ... unavailable" and leaves its screen blank. Every
other kind of qmllint message is left out here so that the check stays quiet.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

FAULT = re.compile(r'no property "[^"]+" exists|no matching signal found for handler')


def modules(build):
    """(dotted name, folder) of every QML module the build made under ui/."""
    found = []
    for folder, dirs, files in os.walk(os.path.join(build, "ui")):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d not in ("CMakeFiles", "tests")]
        if "qmldir" not in files:
            continue
        with open(os.path.join(folder, "qmldir"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("module "):
                    found.append((line.split()[1], folder))
                    break
    return found


def main():
    build, qmllint = os.path.realpath(sys.argv[1]), sys.argv[2]
    found = modules(build)
    if not found:
        print(f"no QML module under {build}/ui")
        return 1
    faults = []
    checked = 0
    with tempfile.TemporaryDirectory(prefix="kv-qmllint-") as imports:
        seen = {}
        for name, folder in found:
            if name in seen:
                print(f"module {name} is built in two folders, {seen[name]} and {folder}: "
                      f"remove the one the build no longer makes")
                return 1
            seen[name] = folder
            link = os.path.join(imports, *name.split("."))
            os.makedirs(os.path.dirname(link), exist_ok=True)
            os.symlink(folder, link)
        for name, folder in found:
            files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".qml"))
            if not files:
                continue
            checked += len(files)
            run = subprocess.run([qmllint, "--json", "-", "-I", imports] + files, cwd=folder,
                                 capture_output=True, text=True)
            try:
                report = json.loads(run.stdout)
            except json.JSONDecodeError:
                faults.append(f"{name}: qmllint gave no report ({run.returncode}): {run.stderr.strip()[:500]}")
                continue
            for entry in report.get("files", []):
                for w in entry.get("warnings", []):
                    message = w.get("message", "")
                    if FAULT.search(message):
                        where = f"{name}/{os.path.basename(entry.get('filename', '?'))}:{w.get('line', '?')}"
                        faults.append(f"{where}: {message}")
    for f in faults:
        print("FAIL", f)
    print(f"{checked} QML files of {len(found)} modules checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
