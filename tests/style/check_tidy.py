#!/usr/bin/env python3
"""Runs clang-tidy (the root .clang-tidy, every finding an error) over each of
the program's own .cpp files in a build's compile_commands.json, several at
once, and names the commands that reproduce each failure.

Usage: check_tidy.py <source root> <build dir> [jobs]
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys


def own_sources(source_root, build_dir):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as database:
        entries = json.load(database)
    files = set()
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(source_root + os.sep) and not path.startswith(build_dir + os.sep):
            files.add(path)
    return sorted(files)


def tidy(build_dir, path):
    result = subprocess.run(["clang-tidy", "--quiet", "-p", build_dir, path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # clang-tidy counts the warnings it hid from system headers: not ours.
    output = re.sub(r"(?m)^\d+ warnings? (and \d+ errors? )?generated\.\n?", "", result.stdout)
    return path, result.returncode, output


def main():
    source_root = os.path.realpath(sys.argv[1])
    build_dir = os.path.realpath(sys.argv[2])
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    files = own_sources(source_root, build_dir)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output in pool.map(lambda path: tidy(build_dir, path), files):
            if code != 0:
                failed.append(path)
                print(output.rstrip())
    if failed:
        print(f"\nclang-tidy failed on {len(failed)} of {len(files)} files. Mend each finding, or where the")
        print("code is right as it stands suppress it on its line: // NOLINT(check-name): reason.")
        print("Check one file again with:")
        for path in failed:
            print(f"  clang-tidy -p {build_dir} {os.path.relpath(path, source_root)}")
        print(f"or all of them (from {source_root}): ctest --test-dir {build_dir} -L tidy --output-on-failure")
        return 1
    print(f"clang-tidy: {len(files)} files clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
