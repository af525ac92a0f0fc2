#!/usr/bin/python3
"""Checks the tree's include rules; prints each breach and exits 1 when any.

    check_includes.py [--root DIR] [--rules FILE]

The rules (cmake/include_rules.txt by default):
- a top folder includes only headers of the folders its row names; its
  tests may also include those of its "tests <folder>:" row;
- above platform/, only tests, fuzz targets and benchmarks include the
  system's file, folder and loader headers: everything else goes through the
  platform layer;
- a header named *_internal.h belongs to its library: no other library
  includes it (tests of that library, fuzz targets and benchmarks may);
- platform/testing/ is test support: only tests and harnesses include it;
- every header of a library is either *_internal.h or included by the
  library's front header <folder>/<library>.h, which documents the public
  interface.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".y", ".l")
SKIPPED_DIRS = {".git", "build", "node_modules", "corpus", "__pycache__"}
SYSTEM_FILE_HEADERS = {"unistd.h", "fcntl.h", "sys/stat.h", "dirent.h", "dlfcn.h", "ftw.h",
                       "sys/file.h"}
# Folders whose subfolders are separate deliverables (a program each).
MULTI_DELIVERABLE = {"tools", "sim"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
EXPORT_HEADER = re.compile(r"^\w+_export\.h$")


def read_rules(path):
    rows, fronts, test_rows = {}, {}, {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            head, sep, rest = line.partition(":")
            if not sep:
                sys.exit(f"{path}:{number}: expected '<folder>: <allowed> ...'")
            head = head.strip()
            if head.startswith("front "):
                fronts[head.split()[1]] = rest.strip()
            elif head.startswith("tests "):
                test_rows[head.split()[1]] = rest.split()
            else:
                rows[head] = rest.split()
    return rows, fronts, test_rows


def source_files(root, tops):
    for top in tops:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def library_of(path):
    parts = path.split("/")
    if parts[0] in MULTI_DELIVERABLE and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def is_test_code(path):
    return "tests" in path.split("/")[:-1]


def is_test_support(path):
    return path.startswith("platform/testing/")


def resolve(root, includer, name):
    """The include as a path from the root, or None for a header of the
    system or one the build generates."""
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    return None


def allowed(row, header):
    top = header.split("/")[0]
    return any(entry == "*" or entry == top or entry == header for entry in row)


def check(root, rules_path):
    rows, fronts, test_rows = read_rules(rules_path)
    breaches = []
    front_includes = {}
    for path in source_files(root, rows):
        top = path.split("/")[0]
        row = rows[top]
        harness = "*" in row
        test = is_test_code(path) or is_test_support(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, name = m.groups()
            where = f"{path}:{number}: #include {quote}{name}{'>' if quote == '<' else quote}"
            if quote == "<":
                if name in SYSTEM_FILE_HEADERS and top != "platform" and not test and not harness:
                    breaches.append(f"{where}: system file, folder and loader calls go through "
                                    "the platform layer")
                continue
            if EXPORT_HEADER.match(name):
                continue
            header = resolve(root, path, name)
            if header is None:
                continue
            if path in fronts.values():
                front_includes.setdefault(path, set()).add(header)
            if not harness and not allowed(row + (["platform/testing"] + test_rows.get(top, [])
                                                  if test else []), header) \
                    and not (test and header.startswith("platform/testing/")):
                breaches.append(f"{where}: {top}/ may not include headers of "
                                f"{header.split('/')[0]}/ (rules: {top}: {' '.join(row)})")
                continue
            if is_test_support(header) and not test and not harness:
                breaches.append(f"{where}: platform/testing/ is test support, for tests only")
            if header.endswith("_internal.h") and library_of(header) != library_of(path) \
                    and not harness:
                breaches.append(f"{where}: {header} is internal to {library_of(header)}/")
    for library, front in sorted(fronts.items()):
        if not os.path.isfile(os.path.join(root, front)):
            breaches.append(f"{front}: the front header of {library}/ is missing")
            continue
        listed = front_includes.get(front, set())
        for path in source_files(root, [library]):
            if not path.endswith((".h", ".hpp")) or path == front or is_test_code(path) \
                    or is_test_support(path) or path.endswith("_internal.h"):
                continue
            if path not in listed:
                breaches.append(f"{path}: neither *_internal.h nor included by {front}")
    return breaches


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks the tree's include rules.")
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--rules", default=None)
    args = parser.parse_args()
    rules = args.rules or os.path.join(args.root, "cmake", "include_rules.txt")
    breaches = check(args.root, rules)
    for b in breaches:
        print(b)
    if breaches:
        print(f"include rules: {len(breaches)} breach(es)")
        return 1
    print("include rules: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
