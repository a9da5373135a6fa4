#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts the forms of tamsel.c that a caller can reach: the distinct texts
that the preprocessor makes of it at the default range, over every value of
QRCODE_PROFILE and its absence, on targets with 16-, 32- and 64-bit pointers,
built for size or not. The C library's headers are stubs that define only
what the source asks of them, so the texts are the source's own. Fails when
there are more than the limit (the first argument, 3 by default).

Also prints the share of tamsel.c's code lines that every profile compiles,
at the range 1 to 40 (where every table row is in): of the lines that give
the compiler a token in some profile, those that give one in all three.

    tests/compact/count_forms.py [limit] [compiler]
"""
import hashlib
import itertools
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
#define UINTPTR_MAX {0}
"""
POINTERS = {"16-bit pointers": "0xFFFFu", "32-bit pointers": "0xFFFFFFFFu",
            "64-bit pointers": "0xFFFFFFFFFFFFFFFFu"}
PROFILES = {"unset": [], "portable": ["-DQRCODE_PROFILE=QRCODE_PROFILE_PORTABLE"],
            "8-bit": ["-DQRCODE_PROFILE=QRCODE_PROFILE_8BIT"],
            "host": ["-DQRCODE_PROFILE=QRCODE_PROFILE_HOST"]}
OPTIMISE = {"-O2": [], "-Os": ["-D__OPTIMIZE_SIZE__=1"]}


def compiled_lines(compiler, stubs, profile):
    """The lines of tamsel.c that give the compiler a token in a profile."""
    run = subprocess.run([compiler, "-E", "-nostdinc", "-I", stubs, "-x", "c",
                          "-DQRCODE_MIN_VERSION=1", "-DQRCODE_MAX_VERSION=40", *profile, SOURCE],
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
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    compiler = sys.argv[2] if len(sys.argv) > 2 else "gcc"
    forms = {}
    with tempfile.TemporaryDirectory() as stubs:
        for name in ("stdbool.h", "string.h", "stdlib.h"):
            with open(os.path.join(stubs, name), "w") as f:
                f.write("#define bool _Bool\n#define true 1\n#define false 0\n"
                        if name == "stdbool.h" else "#define NULL ((void *)0)\n")
        for (p, pointer), (q, profile), (o, optimise) in itertools.product(
                POINTERS.items(), PROFILES.items(), OPTIMISE.items()):
            with open(os.path.join(stubs, "stdint.h"), "w") as f:
                f.write(STUB_STDINT.format(pointer))
            run = subprocess.run([compiler, "-E", "-P", "-nostdinc", "-I", stubs, "-x", "c",
                                  *profile, *optimise, SOURCE], capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"{p}, profile {q}, {o}: the preprocessor failed:\n{run.stderr}")
            text = "\n".join(line for line in run.stdout.splitlines() if line.strip())
            forms.setdefault(hashlib.sha256(text.encode()).hexdigest(), []).append(
                f"{p}, profile {q}, {o}")
        with open(os.path.join(stubs, "stdint.h"), "w") as f:
            f.write(STUB_STDINT.format(POINTERS["64-bit pointers"]))
        each = [compiled_lines(compiler, stubs, PROFILES[p]) for p in ("portable", "8-bit", "host")]
    every, some = set.intersection(*each), set.union(*each)
    print(f"code lines compiled in every profile: {len(every)} of {len(some)} "
          f"({100 * len(every) // len(some)} %); per profile: "
          f"{', '.join(str(len(e)) for e in each)}")
    for n, (digest, settings) in enumerate(sorted(forms.items(), key=lambda f: f[1])):
        print(f"form {n + 1} ({digest[:12]}, {len(settings)} settings): {'; '.join(settings)}")
    print(f"{len(forms)} forms (at most {limit})")
    return 0 if len(forms) <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
