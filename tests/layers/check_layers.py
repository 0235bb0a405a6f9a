#!/usr/bin/env python3
"""Holds the floors of the house: every #include "folder/..." of the program's
own folders must name the same folder or one the table below allows, and
each folder's target (its lumaro_library call) must link exactly the folders
its files include. Prints each include that goes up a floor or sideways,
with its file and line, and each link too many or missing, and exits 1 if
there is any. Tests, benchmarks, fuzzers and tools stand outside the house
and may include anything.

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
    "decoder": BELOW_SUBSYSTEMS,
    "playback": BELOW_PLAYBACK,
    "app": BELOW_PLAYBACK | {"about", "playback"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LIBRARY_CALL = re.compile(r"lumaro_library\(\s*(\w+)(.*?)\)", re.S)


def includes_in(root, folder):
    """Each include of a folder of ours: (file, line number, included folder, text)."""
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        lines = path.read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if match and "/" in match.group(1):
                yield path, number, match.group(1).split("/", 1)[0], match.group(1)


def faults_in(root, folder):
    for path, number, target, text in includes_in(root, folder):
        if target != folder and target not in MAY_INCLUDE[folder]:
            yield f"{path.relative_to(root)}:{number}: {folder}/ may not include {text}"


def link_faults(root, folder):
    """The folder's target links exactly the folders that its own files (not
    those of a subfolder with a target of its own) include."""
    cmake = root / folder / "CMakeLists.txt"
    call = LIBRARY_CALL.search(cmake.read_text(encoding="utf-8")) if cmake.exists() else None
    if not call:
        return
    own_targets = [sub.parent for sub in (root / folder).rglob("*/CMakeLists.txt")]
    included = {target for path, _, target, _ in includes_in(root, folder)
                if target != folder and target in MAY_INCLUDE
                and not any(sub in path.parents for sub in own_targets)}
    linked = {name for name in re.findall(r"\blumaro_(\w+)", call.group(2)) if name in MAY_INCLUDE}
    where = cmake.relative_to(root)
    for missing in sorted(included - linked):
        yield f"{where}: {call.group(1)} includes {missing}/ but does not link lumaro_{missing}"
    for extra in sorted(linked - included):
        yield f"{where}: {call.group(1)} links lumaro_{extra} but includes nothing of {extra}/"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = [fault for folder in MAY_INCLUDE for fault in faults_in(root, folder)]
    links = [fault for folder in MAY_INCLUDE for fault in link_faults(root, folder)]
    for fault in faults + links:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the floors table (docs/DEVELOPING.md, Layout); "
              "include only the same folder or one on a floor below it")
    if links:
        print(f"{len(links)} link(s) to mend: a folder's LIBS names exactly the folders it includes")
    return 1 if faults or links else 0


if __name__ == "__main__":
    sys.exit(main())
