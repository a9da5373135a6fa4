#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""MISRA C:2012 findings of cppcheck's addon on the compact encoder, checked
against the deviations table.

    misra_check.py [--table compact/MISRA.md] [--report FILE] [--cppcheck PATH]
                   [--features]

Runs cppcheck with --addon=misra over tamsel.c and tamsel.h for each build
below (with --features, each QRCODE_FEATURES=2 build instead), places every
finding in the function that holds it (or "file scope"), and fails on any
(rule, place) that the table does not list, naming the rule, the function,
the builds and each file:line with its source text. The table's rows are
`| rule | where | why kept |`, where "where" names functions, "file scope",
or "every function" for a rule the whole source departs from. A row that no
plain build's finding uses is reported, since another build may need it,
but does not fail. --report writes every finding, by rule and place, as
Markdown.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The default build (version 3) and the whole range, in each profile: the
# profile picks which form of the stages that have two is compiled.
RANGES = {"default": [], "1-40": ["-DQRCODE_MIN_VERSION=1", "-DQRCODE_MAX_VERSION=40"]}


def build(features, name, profile):
    defines = [*RANGES[name], f"-DQRCODE_PROFILE=QRCODE_PROFILE_{profile.upper()}"]
    if features:
        return f"features {name} {profile}", [*defines, "-DQRCODE_FEATURES=2"]
    return f"{name} {profile}", defines


BUILDS = [build(False, name, profile) for name in RANGES for profile in ("portable", "8bit", "host")]
# QRCODE_FEATURES=2 (--features): its code is the same in every profile and
# range but for the stages it calls, so each profile and each range once, the
# 8-bit profile at the default range as the AVR builds it.
FEATURE_BUILDS = [build(True, "default", "8bit"), build(True, "1-40", "portable"),
                  build(True, "1-40", "host")]

FINDING = re.compile(r"^(?P<file>[^:]+):(?P<line>\d+):\d+: \w+: misra-c2012-(?P<rule>[\d.]+):")
# A definition starts at column 0 with a name and "(", and is not a
# declaration (no ";" before its "{"); it ends at the next "}" at column 0.
DEFINITION = re.compile(r"^(?!typedef|#|/\*| )[\w\s\*]*?\b(\w+)\s*\(")


def functions_of(path):
    """Line number -> enclosing function name, for every line of path."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    place = {}
    current, pending = None, None
    for number, text in enumerate(lines, 1):
        if current is None:
            match = DEFINITION.match(text)
            if match and not text.rstrip().endswith(";"):
                pending = match.group(1)
            if pending and "{" in text:
                current, pending = pending, None
            elif pending and text.rstrip().endswith(";"):
                pending = None
        place[number] = current or pending or "file scope"
        if current and text.startswith("}"):
            current = None
    return place


def run_cppcheck(cppcheck, defines):
    with tempfile.TemporaryDirectory() as build_dir:
        command = [cppcheck, "--addon=misra", "--std=c99", "--language=c",
                   "--platform=unix64", f"--cppcheck-build-dir={build_dir}",
                   "--error-exitcode=0", "-q", f"-I{ROOT}/compact", *defines,
                   "--template={file}:{line}:{column}: {severity}: {id}: {message}",
                   "compact/tamsel.c", "compact/tamsel.h"]
        done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"cppcheck failed ({done.returncode}):\n{done.stderr}")
    return done.stderr.splitlines() + done.stdout.splitlines()


def read_table(path):
    """(rule, where) pairs of the deviations table; where is a set of places."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for text in f:
            cells = [c.strip() for c in text.strip().strip("|").split("|")]
            if len(cells) >= 3 and re.fullmatch(r"\d+\.\d+", cells[0]):
                where = {w.strip().strip("`") for w in cells[1].split(",")}
                rows.append((cells[0], where, text.strip()))
    return rows


def listed(rows, rule, place):
    for index, (row_rule, where, _) in enumerate(rows):
        if row_rule == rule and (place in where or "every function" in where and
                                 place != "file scope"):
            return index
    return None


def print_unlisted(what, file, place, found, table):
    """The failure of one (check, place): what the table lacks, then each
    line it was found at with its source text, as compiler messages are."""
    print(f"NOT LISTED in {os.path.relpath(table, ROOT)}: {what} in {place} of {file} "
          f"({'; '.join(sorted(found['builds']))})")
    with open(os.path.join(ROOT, "compact", file), encoding="utf-8") as f:
        source = f.read().split("\n")
    for line in sorted(found["lines"]):
        print(f"  compact/{file}:{line}: {what}: {source[line - 1].strip()}")
    for message in sorted(found.get("message", ())):
        print(f"  {message}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=os.path.join(ROOT, "compact", "MISRA.md"))
    parser.add_argument("--report")
    parser.add_argument("--cppcheck", default="cppcheck")
    parser.add_argument("--features", action="store_true",
                        help="check the QRCODE_FEATURES=2 builds instead of the plain ones")
    args = parser.parse_args()
    builds = FEATURE_BUILDS if args.features else BUILDS

    places = {f: functions_of(os.path.join(ROOT, "compact", f)) for f in ("tamsel.c", "tamsel.h")}
    findings = defaultdict(lambda: defaultdict(set))  # (rule, file, place) -> builds, lines
    for name, defines in builds:
        for text in run_cppcheck(args.cppcheck, defines):
            match = FINDING.match(text)
            if not match:
                if "misra" in text or "error" in text:
                    sys.exit(f"unexpected cppcheck output ({name}): {text}")
                continue
            file = os.path.basename(match["file"])
            line = int(match["line"])
            place = places[file].get(line, "file scope")
            key = (match["rule"], file, place)
            findings[key]["lines"].add(line)
            findings[key]["builds"].add(name)

    rows = read_table(args.table)
    used = set()
    unlisted = []
    for key in sorted(findings, key=lambda k: ([int(p) for p in k[0].split(".")], k[1], k[2])):
        rule, file, place = key
        index = listed(rows, rule, place)
        if index is None:
            unlisted.append(key)
        else:
            used.add(index)

    total = sum(len(v["lines"]) for v in findings.values())
    print(f"MISRA C:2012 (cppcheck addon): {total} findings at {len(findings)} "
          f"(rule, place) pairs over {len(builds)} builds, {len(unlisted)} not in the table")
    if args.report:
        with open(args.report, "w", encoding="utf-8") as out:
            out.write("| rule | file | place | lines | builds |\n| --- | --- | --- | --- | --- |\n")
            for (rule, file, place), v in sorted(
                    findings.items(), key=lambda i: ([int(p) for p in i[0][0].split(".")],) + i[0][1:]):
                names = "all" if len(v["builds"]) == len(builds) else "; ".join(sorted(v["builds"]))
                lines = " ".join(str(n) for n in sorted(v["lines"]))
                out.write(f"| {rule} | {file} | {place} | {lines} | {names} |\n")
    # The plain builds use every row but the features' own; the features
    # builds, a few rows only.
    if not args.features:
        for index, (_, _, text) in enumerate(rows):
            if index not in used:
                print(f"note: no finding uses this row: {text}")
    for rule, file, place in unlisted:
        print_unlisted(f"MISRA rule {rule}", file, place, findings[(rule, file, place)], args.table)
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
