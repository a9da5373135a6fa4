#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The share of tamsel.c's code lines that every profile compiles, at the
range 1 to 40 (where every table row is in): of the lines that give the
compiler a token in some profile, those that give one in all three. The C
library's headers are stubs that define only what the source asks of them.
Also prints the names defined more than once (under different #if
branches) and the longest function definitions. Fails below the floor (the
first argument, a percentage, 0 by default).

    tests/compact/shared_lines.py [floor] [compiler]
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE = os.path.join(ROOT, "compact", "tamsel.c")
STUB_STDINT = """typedef unsigned char uint8_t; typedef signed char int8_t;
typedef unsigned short uint16_t; typedef short int16_t;
typedef unsigned int uint32_t; typedef int int32_t;
typedef unsigned long long uint64_t; typedef long long int64_t;
#define UINTPTR_MAX 0xFFFFFFFFFFFFFFFFu
"""
PROFILES = ("QRCODE_PROFILE_PORTABLE", "QRCODE_PROFILE_8BIT", "QRCODE_PROFILE_HOST")


def compiled_lines(compiler, stubs, profile):
    """The lines of tamsel.c that give the compiler a token in a profile."""
    run = subprocess.run([compiler, "-E", "-nostdinc", "-I", stubs, "-x", "c",
                          "-DQRCODE_MIN_VERSION=1", "-DQRCODE_MAX_VERSION=40",
                          f"-DQRCODE_PROFILE={profile}", SOURCE],
                         capture_output=True, text=True, check=True)
    lines, here, number = set(), False, 0
    for text in run.stdout.splitlines():
        marker = re.match(r'# (\d+) "([^"]*)"', text)
        if marker:
            number, here = int(marker.group(1)), marker.group(2) == SOURCE
            continue
        if here and text.strip():
            lines.add(number)
        number += 1
    return lines


DEFINITION = re.compile(r"^(?:static\s+)?(?:[A-Z_]+\s+)*(?:const\s+)?\w+\s*\*?\s*(\w+)\s*\([^;]*$")


def definitions():
    """(name, first line, lines) of each function definition in tamsel.c."""
    lines = open(SOURCE).read().split("\n")
    found, i = [], 0
    while i < len(lines):
        match = DEFINITION.match(lines[i])
        if match and not lines[i].startswith(("#", " ", "typedef")):
            j = i
            while j < len(lines) and "{" not in lines[j] and ";" not in lines[j]:
                j += 1
            if j < len(lines) and lines[j].rstrip().endswith("{"):
                k = j + 1
                while k < len(lines) and lines[k] != "}":
                    k += 1
                found.append((match.group(1), i + 1, k - i + 1))
                i = k
        i += 1
    return found


def main():
    floor = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    compiler = sys.argv[2] if len(sys.argv) > 2 else "gcc"
    with tempfile.TemporaryDirectory() as stubs:
        for name, text in (("stdint.h", STUB_STDINT),
                           ("stdbool.h", "#define bool _Bool\n#define true 1\n#define false 0\n"),
                           ("string.h", "#define NULL ((void *)0)\n"),
                           ("stdlib.h", "#define NULL ((void *)0)\n")):
            with open(os.path.join(stubs, name), "w") as f:
                f.write(text)
        each = [compiled_lines(compiler, stubs, p) for p in PROFILES]
    every, some = set.intersection(*each), set.union(*each)
    share = 100 * len(every) // len(some)
    print(f"code lines compiled in every profile: {len(every)} of {len(some)} ({share} %); "
          f"per profile (portable, 8-bit, host): {', '.join(str(len(e)) for e in each)}")
    found = definitions()
    names = [name for name, _, _ in found]
    twice = sorted({name for name in names if names.count(name) > 1})
    longest = sorted(found, key=lambda f: -f[2])[:3]
    print(f"functions: {len(found)}; defined more than once: {', '.join(twice) or 'none'}; "
          f"longest: {', '.join(f'{n} {c} lines' for n, _, c in longest)}")
    return 0 if share >= floor else 1


if __name__ == "__main__":
    sys.exit(main())
