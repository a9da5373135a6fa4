#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts the forms of the compact encoder that a user's settings can reach.

    count_forms.py [--max N] [--cc gcc] [--source compact/tamsel.c] [--diff]

A form is one distinct text of tamsel.c and tamsel.h after the preprocessor,
at the default range. The texts are taken over every value of every setting
the source reads (each QRCODE_ macro it tests with defined, #ifdef or
#ifndef, the range aside) and its absence, on each class of target as this
host's compiler imitates it (64-bit pointers; 32-bit ones by -m32; 16-bit
pointers, int and size_t by redefining their limits, as on the AVR), at -O0,
-O2 and -Os. Only the lines that come from tamsel.c and tamsel.h are
compared, with blank space folded, so that the system headers of each target
do not count, nor compiler hints (__attribute__, #pragma: how the code is
compiled, not what it does). Combinations the source refuses (#error) are
no form.

Prints each form with the settings that reach it and whether it is the text
of one of the profiles as the test suite builds them (QRCODE_PROFILE given,
on this host, at -O2). Fails on more than --max forms, on a form no profile
build has, and on a setting it has no values for. --diff shows how each such
form differs from the nearest profile build.
"""
import argparse
import difflib
import itertools
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The values each setting documents; None is its absence. A setting the
# source reads that is not here fails the run: its values belong here.
VALUES = {
    "QRCODE_PROFILE": ["QRCODE_PROFILE_PORTABLE", "QRCODE_PROFILE_8BIT", "QRCODE_PROFILE_HOST"],
    "QRCODE_LANE_BITS": ["8", "16", "32", "64"],
    "QRCODE_SMALL": ["0", "1"],
    "QRCODE_WIDE_CORE": ["0", "1"],
}
# Read by the source but no setting of the logic: the range, and the guard.
# QRCODE_FEATURES adds entry points and options to every profile alike, not a
# form of the stages: the forms are counted at its default (0).
NOT_SETTINGS = {"QRCODE_MIN_VERSION", "QRCODE_MAX_VERSION", "TAMSEL_H", "QRCODE_FEATURES"}
PROFILES = ["QRCODE_PROFILE_PORTABLE", "QRCODE_PROFILE_8BIT", "QRCODE_PROFILE_HOST"]

# A 16-bit core's limits over the 32-bit host's headers; stdint.h is read
# first, so that its own definitions do not come back.
SIXTEEN_BIT = """#include <stdint.h>
#include <stddef.h>
#include <limits.h>
#undef UINTPTR_MAX
#define UINTPTR_MAX 0xFFFFu
#undef INTPTR_MAX
#define INTPTR_MAX 0x7FFF
#undef SIZE_MAX
#define SIZE_MAX 0xFFFFu
#undef PTRDIFF_MAX
#define PTRDIFF_MAX 0x7FFF
#undef INT_MAX
#define INT_MAX 0x7FFF
#undef UINT_MAX
#define UINT_MAX 0xFFFFu
#undef __SIZEOF_POINTER__
#define __SIZEOF_POINTER__ 2
#undef __SIZEOF_SIZE_T__
#define __SIZEOF_SIZE_T__ 2
#undef __SIZEOF_INT__
#define __SIZEOF_INT__ 2
#undef __INT_MAX__
#define __INT_MAX__ 0x7FFF
#undef __UINTPTR_MAX__
#define __UINTPTR_MAX__ 0xFFFFu
#undef __SIZE_MAX__
#define __SIZE_MAX__ 0xFFFFu
"""

DIRECTIVE = re.compile(r"^\s*#\s*(?:if|ifdef|ifndef|elif)\b(.*)$")


def settings_read(paths):
    """Every QRCODE_ macro the sources test for being defined."""
    names = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = DIRECTIVE.match(line)
                if not m:
                    continue
                text = m.group(1)
                if re.match(r"^\s*#\s*if(n?)def\b", line):
                    names.update(re.findall(r"\b(QRCODE_\w+)", text))
                names.update(re.findall(r"defined\s*\(?\s*(QRCODE_\w+)", text))
    return names - NOT_SETTINGS


def without_hints(line):
    """The line without __attribute__((...)): how a function is compiled
    (inlined, kept out of line), not what it does."""
    while True:
        start = line.find("__attribute__")
        if start < 0:
            return line
        depth, end = 0, start + len("__attribute__")
        while end < len(line):
            depth += {"(": 1, ")": -1}.get(line[end], 0)
            end += 1
            if depth == 0 and line[end - 1] == ")":
                break
        line = line[:start] + line[end:]


def own_text(output, source_dir):
    """The lines of the preprocessed output that come from the library,
    compiler hints (attributes, pragmas) aside."""
    keep, lines = False, []
    for line in output.splitlines():
        marker = re.match(r'^# \d+ "([^"]*)"', line)
        if marker:
            path = os.path.abspath(marker.group(1))
            keep = os.path.dirname(path) == source_dir and \
                os.path.basename(path) in ("tamsel.c", "tamsel.h")
            continue
        if keep and not line.lstrip().startswith("#pragma"):
            folded = " ".join(without_hints(line).split())
            if folded:
                lines.append(folded)
    return "\n".join(lines)


def preprocess(cc, source, flags):
    result = subprocess.run([cc, "-std=c99", "-E", f"-I{os.path.dirname(source)}", *flags, source],
                            capture_output=True, text=True)
    if result.returncode != 0:
        if "#error" in result.stderr:
            return None
        sys.exit(f"count_forms: {cc} {' '.join(flags)} failed:\n{result.stderr}")
    return own_text(result.stdout, os.path.dirname(source))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max", type=int, default=3)
    parser.add_argument("--cc", default="gcc")
    parser.add_argument("--source", default=os.path.join(ROOT, "compact", "tamsel.c"))
    parser.add_argument("--diff", action="store_true")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    header = os.path.join(os.path.dirname(source), "tamsel.h")

    settings = sorted(settings_read([source, header]))
    unknown = [s for s in settings if s not in VALUES]
    if unknown:
        sys.exit(f"count_forms: the source reads {', '.join(unknown)}: list its values in VALUES")

    with tempfile.TemporaryDirectory() as work:
        prelude = os.path.join(work, "sixteen_bit.h")
        with open(prelude, "w", encoding="utf-8") as f:
            f.write(SIXTEEN_BIT)
        targets = {"64-bit": [], "32-bit": ["-m32"], "16-bit": ["-m32", "-include", prelude]}

        built = {preprocess(args.cc, source, ["-O2", f"-DQRCODE_PROFILE={p}"]): p for p in PROFILES}
        forms = {}
        choices = [[None, *VALUES[s]] for s in settings]
        for target, target_flags in targets.items():
            for level in ("-O0", "-O2", "-Os"):
                for values in itertools.product(*choices):
                    defines = [f"-D{s}={v}" for s, v in zip(settings, values) if v is not None]
                    text = preprocess(args.cc, source, [*target_flags, level, *defines])
                    if text is not None:
                        label = " ".join([target, level, *(d[2:] for d in defines)])
                        forms.setdefault(text, []).append(label)

    unbuilt = 0
    for number, (text, reached) in enumerate(sorted(forms.items(), key=lambda f: -len(f[1])), 1):
        profile = built.get(text)
        if profile is None:
            unbuilt += 1
        print(f"form {number}: {profile or 'built by no profile'}, {len(text.splitlines())} lines, "
              f"{len(reached)} settings, e.g. {'; '.join(reached[:3])}")
        if args.diff and profile is None:
            lines = text.splitlines()
            near = max(built, key=lambda b: difflib.SequenceMatcher(None, b.splitlines(), lines).ratio())
            diff = difflib.unified_diff(near.splitlines(), lines, built[near], "this form", n=0, lineterm="")
            print("\n".join(list(diff)[:40]))
    print(f"forms: {len(forms)} over {sum(len(r) for r in forms.values())} settings "
          f"({', '.join(settings)}), {unbuilt} built by no profile; at most {args.max}")
    return 0 if len(forms) <= args.max and unbuilt == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
