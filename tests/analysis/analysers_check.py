#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""gcc -fanalyzer, clang's static analyser and clang-tidy on the compact
encoder, checked against the "Other analysers" table of compact/MISRA.md.

    analysers_check.py [--table compact/MISRA.md] [--report FILE] [--features]

Each tool runs on tamsel.c (and, for clang-tidy, tamsel.h) at the builds of
misra_check.py: the default and the 1-40 range in every profile, or with
--features the QRCODE_FEATURES=2 builds. A finding is named by tool and
check ("clang-tidy bugprone-branch-clone", "gcc -Wanalyzer-malloc-leak",
"clang core.NullDereference") and placed in its function; the run fails on
any (check, place) that the table does not list, naming the check, the
function, the builds, each file:line with its source text and the tool's
messages, and on any compiler error.
"""
import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from misra_check import (BUILDS, FEATURE_BUILDS, ROOT, functions_of, listed,  # noqa: E402
                         print_unlisted)

SOURCE = os.path.join(ROOT, "compact", "tamsel.c")
INCLUDE = f"-I{os.path.join(ROOT, 'compact')}"
WARNING = re.compile(r"^(?P<file>[^:\s]+):(?P<line>\d+):\d+: (?P<kind>warning|error): "
                     r"(?P<message>.*?)(?: \[(?P<check>[^\]]+)\])?$")

TOOLS = {
    "gcc": lambda d: ["gcc", "-std=c99", "-fanalyzer", "-Wall", "-Wextra", "-Wpedantic",
                      INCLUDE, *d, "-c", SOURCE, "-o", os.devnull],
    "clang": lambda d: ["clang", "--analyze", "-std=c99", "-Xclang", "-analyzer-output=text",
                        INCLUDE, *d, SOURCE, "-o", os.devnull],
    "clang-tidy": lambda d: ["clang-tidy", "--quiet",
                             "-checks=-*,bugprone-*,cert-*,clang-analyzer-*",
                             r"-header-filter=.*tamsel\.h", SOURCE, "--",
                             "-std=c99", INCLUDE, *d],
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=os.path.join(ROOT, "compact", "MISRA.md"))
    parser.add_argument("--report")
    parser.add_argument("--features", action="store_true",
                        help="check the QRCODE_FEATURES=2 builds instead of the plain ones")
    args = parser.parse_args()
    builds = FEATURE_BUILDS if args.features else BUILDS

    places = {f: functions_of(os.path.join(ROOT, "compact", f)) for f in ("tamsel.c", "tamsel.h")}
    findings = defaultdict(lambda: defaultdict(set))
    for tool, command in TOOLS.items():
        for name, defines in builds:
            done = subprocess.run(command(defines), cwd=ROOT, capture_output=True, text=True,
                                  check=False)
            for text in (done.stdout + done.stderr).splitlines():
                match = WARNING.match(text)
                if not match:
                    continue
                if match["kind"] == "error":
                    sys.exit(f"{tool} ({name}): {text}")
                file = os.path.basename(match["file"])
                if file not in places:
                    continue
                check = match["check"] or "warning"
                if tool == "clang" and check == "warning":
                    continue  # the text output's per-note lines
                line = int(match["line"])
                key = (f"{tool} {check}", file, places[file].get(line, "file scope"))
                findings[key]["lines"].add(line)
                findings[key]["builds"].add(name)
                findings[key]["message"].add(match["message"])
            if done.returncode != 0 and tool != "clang-tidy":
                sys.exit(f"{tool} ({name}) failed with {done.returncode}:\n{done.stderr}")

    rows = []
    with open(args.table, encoding="utf-8") as f:
        for text in f:
            cells = [c.strip() for c in text.strip().strip("|").split("|")]
            if len(cells) >= 3 and re.match(r"^`?(gcc|clang|clang-tidy) ", cells[0]):
                rows.append((cells[0].strip("`"), {w.strip().strip("`") for w in cells[1].split(",")},
                             text.strip()))

    unlisted = [k for k in sorted(findings) if listed(rows, k[0], k[2]) is None]
    total = sum(len(v["lines"]) for v in findings.values())
    print(f"analysers: {total} findings at {len(findings)} (check, place) pairs over "
          f"{len(builds)} builds, {len(unlisted)} not in the table")
    if args.report:
        with open(args.report, "w", encoding="utf-8") as out:
            out.write("| check | file | place | lines | builds | message |\n"
                      "| --- | --- | --- | --- | --- | --- |\n")
            for (check, file, place), v in sorted(findings.items()):
                names = "all" if len(v["builds"]) == len(builds) else "; ".join(sorted(v["builds"]))
                lines = " ".join(str(n) for n in sorted(v["lines"]))
                out.write(f"| {check} | {file} | {place} | {lines} | {names} | "
                          f"{' / '.join(sorted(v['message']))} |\n")
    for check, file, place in unlisted:
        print_unlisted(check, file, place, findings[(check, file, place)], args.table)
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
