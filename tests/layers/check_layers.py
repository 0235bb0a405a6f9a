#!/usr/bin/env python3
"""Holds the floors of the house: every #include "folder/..." of the program's
own folders must name the same folder or one the table below allows. Prints
each include that goes up a floor or sideways, with its file and line, and
exits 1 if there is any. Tests, benchmarks, fuzzers and tools stand outside
the house and may include anything.

Usage: check_layers.py [source root]
"""
import pathlib
import re
import sys

BELOW_PLATFORM = {"base"}
BELOW_LIBRARIES = BELOW_PLATFORM | {"platform"}
BELOW_SUBSYSTEMS = BELOW_LIBRARIES | {"res", "imglib"}
BELOW_PLAYBACK = BELOW_SUBSYSTEMS | {"show", "picture"}

# The folders each folder may include besides itself.
MAY_INCLUDE = {
    "base": set(),
    "platform": BELOW_PLATFORM,
    "res": BELOW_LIBRARIES,
    "imglib": BELOW_LIBRARIES,
    "show": BELOW_SUBSYSTEMS,
    "picture": BELOW_SUBSYSTEMS,
    "about": BELOW_SUBSYSTEMS,
    "playback": BELOW_PLAYBACK,
    "app": BELOW_PLAYBACK | {"about", "playback"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def faults_in(root, folder):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        lines = path.read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).split("/", 1)[0]
            if target != folder and target not in MAY_INCLUDE[folder]:
                yield f"{path.relative_to(root)}:{number}: {folder}/ may not include {match.group(1)}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = [fault for folder in MAY_INCLUDE for fault in faults_in(root, folder)]
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the floors table of DESIGN.md; "
              "include only the same folder or one on a floor below it")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
