#!/usr/bin/env python3
"""Runs clang-tidy (the root .clang-tidy, every finding an error) over each of
the program's own .cpp files in a build's compile_commands.json, several at
once, and names the commands that reproduce each failure.

A file found clean is remembered in the build folder under a key made of its
compile command, the .clang-tidy file and the contents of every file of the
source tree it includes (from the compiler's dependency file), so a later run
checks again only what a change can have touched. A clean build folder, as in
CI, checks everything.

Usage: check_tidy.py <source root> <build dir> [jobs]
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

CACHE_NAME = "tidy-clean.json"


def own_sources(source_root, build_dir):
    """Maps each of our own .cpp files to its compile command entry."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as database:
        entries = json.load(database)
    files = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(source_root + os.sep) and not path.startswith(build_dir + os.sep):
            files[path] = entry
    return files


def dependencies(entry):
    """The files the compiler read for an entry, from its dependency file;
    None when there is none to read."""
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    if "-o" not in words:
        return None
    depfile = os.path.join(entry["directory"], words[words.index("-o") + 1] + ".d")
    try:
        with open(depfile, encoding="utf-8") as rules:
            text = rules.read().replace("\\\n", " ")
    except OSError:
        return None
    return [os.path.realpath(os.path.join(entry["directory"], word))
            for word in text.split(":", 1)[-1].split()]


def clean_key(source_root, entry, settings):
    """What a clean result depends on, or None when it cannot be told."""
    read = dependencies(entry)
    if read is None:
        return None
    digest = hashlib.sha256(settings)
    digest.update(json.dumps(entry, sort_keys=True).encode())
    for path in sorted(set(read)):
        if path.startswith(source_root + os.sep):
            digest.update(path.encode())
            try:
                with open(path, "rb") as content:
                    digest.update(content.read())
            except OSError:
                return None
    return digest.hexdigest()


def tidy_settings(source_root, build_dir):
    """Every .clang-tidy of the tree (a folder's own one adds to the root's),
    each with its path, as bytes."""
    settings = b""
    for folder, subfolders, names in os.walk(source_root):
        subfolders[:] = sorted(name for name in subfolders
                               if name != ".git" and os.path.join(folder, name) != build_dir)
        if ".clang-tidy" in names:
            path = os.path.join(folder, ".clang-tidy")
            with open(path, "rb") as config:
                settings += path.encode() + b"\0" + config.read()
    return settings


def load_cache(path):
    try:
        with open(path, encoding="utf-8") as cache:
            return json.load(cache)
    except (OSError, ValueError):
        return {}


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
    if os.environ.get("JOBS", "").isdigit() and int(os.environ["JOBS"]) > 0:
        jobs = min(jobs, int(os.environ["JOBS"]))  # JOBS caps every run of the tree's scripts
    sources = own_sources(source_root, build_dir)
    files = sorted(sources)
    settings = tidy_settings(source_root, build_dir)
    keys = {path: clean_key(source_root, sources[path], settings) for path in files}
    cache_path = os.path.join(build_dir, CACHE_NAME)
    known_clean = load_cache(cache_path)
    to_check = [path for path in files if keys[path] is None or known_clean.get(path) != keys[path]]
    failed = []
    clean = {path: known_clean[path] for path in files if path not in to_check}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output in pool.map(lambda path: tidy(build_dir, path), to_check):
            if code != 0:
                failed.append(path)
                print(output.rstrip())
            elif keys[path] is not None:
                clean[path] = keys[path]
    with open(cache_path, "w", encoding="utf-8") as cache:
        json.dump(clean, cache, indent=0, sort_keys=True)
    if failed:
        print(f"\nclang-tidy failed on {len(failed)} of {len(files)} files. Mend each finding, or where the")
        print("code is right as it stands suppress it on its line: // NOLINT(check-name): reason.")
        print("Check one file again with:")
        for path in failed:
            print(f"  clang-tidy -p {build_dir} {os.path.relpath(path, source_root)}")
        print(f"or all of them (from {source_root}): ctest --test-dir {build_dir} -L tidy --output-on-failure")
        return 1
    print(f"clang-tidy: {len(files)} files clean ({len(to_check)} checked, the rest unchanged since a clean check)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
