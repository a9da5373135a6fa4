#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The share of tamsel.c's code lines that every profile compiles, at the
range 1 to 40 (where every table row is in): of the lines that give the
compiler a token in some profile, those that give one in all three. The C
library's headers are stubs that define only what the source asks of them.
Fails below the floor (the first argument, a percentage, 0 by default).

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
    return 0 if share >= floor else 1


if __name__ == "__main__":
    sys.exit(main())
