#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Plants each fault below in a copy of compact/tamsel.c, one at a time, and
says which tests catch it: the compact tests of each profile at the default
range and at 1-40, the sweeps of each profile, and the ATmega328P device test
where avr-g++ and simavr are installed. Fails if a fault is caught by no test, or
if a fault's text is no longer found exactly once in the source (the fault
list then needs updating with the code).

    tests/compact/plant_faults.py [--jobs N] [--build DIR] [NAME-PART ...]

The copy (of the files git tracks, as they stand in the working tree) and its
build live in DIR (default build/faults, from the root); the working tree is
never written. NAME-PART selects the faults whose names contain it.
"""
import argparse
import collections
import os
import pathlib
import re
import shutil
import subprocess
import sys

# (name, text in tamsel.c, faulty text): one per fast path of the 8-bit
# profile, of the byte and lane counts every profile shares, and of the
# eight-mask scorer's shared function bytes, each a slip its code could
# plausibly have.
FAULTS = [
    ("markSpan: a head from the table", "0x1F, 0x0F,", "0x1F, 0x1F,"),
    ("markSpan: one byte or two", "(uint8_t)((to ^ from) & 0xF8u) == 0",
     "(uint8_t)((to ^ from) & 0xF0u) == 0"),
    ("bb_shiftFactor: a factor from the table", "0x08, 0x10, 0x20, 0x40", "0x08, 0x10, 0x10, 0x40"),
    ("rs_times: the high nibble's mask", "(uint8_t)((y & 0xF0u) >> 4)", "(uint8_t)((y & 0x70u) >> 4)"),
    ("rs_times (tables): the logarithms' sum mod 255",
     "        power++;\n    }\n    return QR_READ_BYTE(&RS_EXP[power]);",
     "    }\n    return QR_READ_BYTE(&RS_EXP[power]);"),
    ("rs_step: the last coefficient", "result[last] = rs_times(&f, &generator[last]);",
     "result[last] = rs_times(&f, &generator[0]);"),
    ("RS_GENERATOR_LOGS: a logarithm of version 3's degree 15", "GEN( 29,   8), GEN(196, 183), GEN(111,  61)",
     "GEN( 29,   8), GEN(196, 183), GEN(111,  62)"),
    ("rs_buildGenerator: the coefficient above", "uint8_t above = generator[j - 1u];",
     "uint8_t above = generator[j];"),
    ("VERSION_TABLE: a range build's first row", "#define FIRST_ROW ((QRCODE_MIN_VERSION - 1) / 10 * 10 + 1)",
     "#define FIRST_ROW ((QRCODE_MIN_VERSION - 1) / 10 * 10)"),
    ("grid_getBlocks: the carried high bits", "*to = (uint8_t)(high | product >> 8);",
     "*to = (uint8_t)((high & 0x7Fu) | product >> 8);"),
    ("changeMask: the carry into the next row's byte",
     "if (carry != 0 && first + lineBytes < BYTES_OF(grid)) {",
     "if (carry != 0 && first + lineBytes < BYTES_OF(grid) && lineBytes == 0) {"),
    ("changeMask: the row's first byte", "first = (uint16_t)(first + rowBytes + 1u);",
     "first = (uint16_t)(first + rowBytes);"),
    ("changeMask: the flips of a step of three bytes",
     "(uint8_t)(j + 1u), flip1, factor, carry);\n                }\n                if (j + 2u < lineBytes) {\n"
     "                    carry = flipByte(out, function, (uint8_t)(j + 2u), flip2, factor, carry);",
     "(uint8_t)(j + 1u), flip2, factor, carry);\n                }\n                if (j + 2u < lineBytes) {\n"
     "                    carry = flipByte(out, function, (uint8_t)(j + 2u), flip1, factor, carry);"),
    ("changeMask: the step's last byte", "if (j + 2u < lineBytes) {",
     "if (j + 2u < lineBytes && lineBytes == 0) {"),
    ("flipByte: the carry kept", "out[j] = (uint8_t)(out[j] ^ (carry | m >> 8));",
     "out[j] = (uint8_t)(out[j] ^ ((carry & 0x7Fu) | m >> 8));"),
    ("changeMask: the timing row skipped", "if (bits != 0 && y != 6) {",
     "if (bits != 0 && y != 7) {"),
    ("getKindEnd: an alignment band's end", "(uint8_t)(ALIGN_POS_OF(g, j) + 3u));",
     "(uint8_t)(ALIGN_POS_OF(g, j) + 4u));"),
    ("getFunctionLineOfKind: the left columns as bytes", "line[1] = 0x80u;", "line[1] = 0xC0u;"),
    ("drawCodewords: a column's function line kept", "if (kind != kinds[k] || PROFILE_IS_PORTABLE) {",
     "if (kind != kinds[0] || PROFILE_IS_PORTABLE) {"),
    ("drawFormatBits: row 8's left byte", "| 0x02u | (bits >> 8 & 1u)", "| 0x02u | (bits >> 7 & 1u)"),
    ("column scorer (byte lanes): the factor's carry into the index",
     "            index++;\n        } else {\n            factor = (uint8_t)next;\n        }\n        if (group != 0) {",
     "        } else {\n            factor = (uint8_t)next;\n        }\n        if (group != 0) {"),
    ("ls_flush: a line's first step", "lane_t before = t == 0 ? LANE_NOT(s->window[HISTORY]) : s->window[HISTORY - 1];",
     "lane_t before = s->window[HISTORY - 1];"),
    ("ls_flush: the step before the chunk",
     "lane_t before = t == 0 ? LANE_NOT(s->window[HISTORY]) : s->window[HISTORY - 1];",
     "lane_t before = t == 0 ? LANE_NOT(s->window[HISTORY]) : (lane_t)0;"),
    ("countBytes: the counts of twice doubled", "a = (lane_t)(a + (lane_t)(b << 1));",
     "a = (lane_t)(a + b);"),
    ("countBytes: a byte's count without twice",
     "carry */\n        return (lane_t)((lane_t)(a + (lane_t)(a >> 4))",
     "carry */\n        return (lane_t)((lane_t)(a + (lane_t)(a >> 3))"),
    ("ms_function: the group's byte kept for the rows", "s->groupFunction[r] = s->function[first >> 3];",
     "s->groupFunction[r] = s->function[0];"),
    ("ms_rows: the run whose byte it takes", "s->groupFunction[ms_runIndex(run)]",
     "s->groupFunction[ms_runIndex((uint8_t)(run + 1u))]"),
    ("ms_flush: a chunk's run counts cleared for the next", "    s->line.runPoints = 0;\n", ""),
]

PROFILES = ("portable", "8bit", "host")
TARGETS = ["compact_default_identity_test", "tamsel_v03_sweep", "tamsel_v01-40_sweep"] + [
    target for profile in PROFILES for target in (
        f"compact_default_identity_test_{profile}", f"compact_internals_test_v03_{profile}",
        f"compact_internals_test_v01-40_{profile}", f"tamsel_v01-40_{profile}_sweep")]
AVR_TARGETS = ["tamsel_avr_v03", "qr_avr_firmware_v03", "qr_avr_host_v03"]
TESTS = (r"^tests/compact/((v01-40\.)?(portable|8bit|host)\.)?Compact(BitBucket|DataEncoding|"
         r"DefaultBuild|ErrorCorrection|Layout|Masking|Penalty|Pipeline)\.|"
         r"^tests/compact/versions\.(v03|v01-40|v01-40\.(portable|8bit|host))$")
AVR_TESTS = r"|^tests/devices/avr/v03$"


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def build_of(test):
    """The build a failing test belongs to, for the report."""
    name = test.removeprefix("tests/")
    if name.startswith("devices/"):
        return "ATmega328P"
    name = name.removeprefix("compact/")
    if name.startswith("versions."):
        return "sweep " + name.removeprefix("versions.")
    parts = name.split(".")
    if parts[0] == "v01-40" and parts[1] in PROFILES:
        return "v01-40." + parts[1]
    return parts[0] if parts[0] in PROFILES + ("v01-40",) else "default"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--build", default="build/faults")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    root = pathlib.Path(__file__).resolve().parents[2]
    work = (root / args.build).resolve()
    copy, build = work / "src", work / "build"
    files = run(["git", "ls-files", "-z"], cwd=root, check=True).stdout.split("\0")
    if copy.exists():
        shutil.rmtree(copy)
    for name in filter(None, files):
        (copy / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(root / name, copy / name)
    with_avr = shutil.which("avr-g++") and shutil.which("simavr")
    configured = run(["cmake", "-S", str(copy), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                      f"-DQR_WITH_AVR={'ON' if with_avr else 'OFF'}"])
    if configured.returncode != 0:
        sys.exit("configuring the copy failed:\n" + configured.stdout[-2000:] + configured.stderr[-2000:])
    targets = TARGETS + (AVR_TARGETS if with_avr else [])
    tests = TESTS + (AVR_TESTS if with_avr else "")
    if not with_avr:
        print("avr-g++ or simavr not found: the ATmega328P device test is left out")

    source = copy / "compact/tamsel.c"
    clean = source.read_text()

    def failing_tests(text):
        """The tests that fail with tamsel.c as text, or None if it does not build."""
        source.write_text(text)
        built = run(["cmake", "--build", str(build), f"-j{args.jobs}", "--target"] + targets)
        if built.returncode != 0:
            errors = [line for line in (built.stdout + built.stderr).splitlines() if "error" in line]
            print("does not build:\n" + "\n".join(errors[:10]))
            return None
        tested = run(["ctest", "--test-dir", str(build), f"-j{args.jobs}", "-R", tests])
        failed = re.findall(r"^\s*\d+ - (\S+) \(", tested.stdout, re.M)
        if tested.returncode != 0 and not failed:
            sys.exit("ctest failed without naming a test:\n" + tested.stdout[-2000:])
        return failed

    try:
        # The clean copy must pass what each fault is judged by.
        failed = failing_tests(clean)
        if failed is None or failed:
            sys.exit("the clean copy fails: " + ", ".join(failed or ["its build"]))
        print("(no fault): every test passes")
        failures = 0
        for name, good, bad in FAULTS:
            if args.names and not any(n in name for n in args.names):
                continue
            found = clean.count(good)
            if found != 1:
                print(f"{name}: its text is in tamsel.c {found} times, not once: update the fault")
                failures += 1
                continue
            failed = failing_tests(clean.replace(good, bad))
            if failed is None:
                # A fault that does not compile shows nothing about the tests.
                print(f"{name}: make it a fault that compiles")
                failures += 1
            elif failed:
                builds = collections.Counter(build_of(t) for t in failed)
                print(f"caught: {name}: {len(failed)} tests fail ("
                      + ", ".join(f"{b} {n}" for b, n in sorted(builds.items())) + ")", flush=True)
            else:
                print(f"NOT CAUGHT: {name}", flush=True)
                failures += 1
    finally:
        source.write_text(clean)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
