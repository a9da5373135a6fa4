#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The table of docs/TARGETS.md, from the figures the device tests leave in
BUILD/targets (one TARGET line per test: key=value figures).

  scripts/targets-table.py BUILD/targets --write docs/TARGETS.md
  scripts/targets-table.py BUILD/targets --check docs/TARGETS.md

--check fails, naming each row that differs, when the document's table is
not the one the figures make: a figure that drifts must be written anew.
"""
import pathlib
import sys

START, END = "<!-- targets table: scripts/targets-table.py writes it -->", "<!-- end of targets table -->"
CTEST = "`ctest --test-dir build/test -R {} -V`"

# (figure file, label, simulator and what runs there, test name, files of
# other builds whose figures the RAM column takes)
ROWS = [
    ("avr_v03", "ATmega328P", "simavr: every grid byte", "tests/devices/avr/v03", ["avr_v23"]),
    ("qemu_arm_cortex_m0", "Cortex-M0", "QEMU microbit: every grid byte", "tests/devices/qemu-arm/cortex-m0", []),
    ("qemu_arm_cortex_m4", "Cortex-M4", "QEMU mps2-an386: every grid byte", "tests/devices/qemu-arm/cortex-m4", []),
    ("riscv_rv32imc", "RISC-V rv32imc", "QEMU virt: every grid byte", "tests/devices/riscv/rv32imc", []),
    ("riscv_rv32ec", "RISC-V rv32ec (ilp32e)", "QEMU virt, RV32E: every grid byte", "tests/devices/riscv/rv32ec",
     ["riscv_rv32ec_v23"]),
    ("sdcc_stm8", "STM8", "ucsim sstm8: every grid byte", "tests/devices/sdcc/stm8", ["sdcc_stm8_v24"]),
    ("sdcc_mcs51", "8051 (large model, --stack-auto --xstack)", "ucsim s51: every grid byte",
     "tests/devices/sdcc/mcs51", []),
    ("xtensa_esp8266", "ESP8266 (Xtensa lx106)", "built only (no simulator packaged)", "tests/devices/xtensa/esp8266", []),
]


def figures(folder, name):
    path = folder / (name + ".txt")
    if not path.exists():
        sys.exit(f"targets-table.py: no figures in {path}: run its test first (and within its budget)")
    words = path.read_text().split()
    if not words or words[0] != "TARGET":
        sys.exit(f"targets-table.py: {path} holds no TARGET line")
    return dict(w.split("=", 1) for w in words[2:])


def number(value):
    return f"{int(value):,}" if value and value.isdigit() else (value or "–")


def ram_column(row, others):
    parts = []
    if "largest-by-ram" in row:
        parts = [(int(b), f"{v} in {int(b) // 1024} KB") for b, v in
                 (pair.split(":") for pair in row["largest-by-ram"].split(","))]
    for other in others:
        # A run of the largest version in 2 KB replaces the computed figure.
        if other.get("largest"):
            parts = [p for p in parts if p[0] != 2048]
            parts.insert(0, (2048, f"{other['largest']} in 2 KB (run: {int(other['ram']):,} bytes, "
                                   f"stack {int(other['stack']):,})"))
    return ", ".join(text for _, text in parts) or "–"


def table(folder):
    lines = ["| Target | Compiler | Profile | Simulated | Flash (B) | Stack (B) | Slowest v3 symbol "
             "| Largest version, 100-byte text | Reproduce |",
             "| --- | --- | --- | --- | ---: | ---: | ---: | --- | --- |"]
    for name, label, runs, test, extra in ROWS:
        row = figures(folder, name)
        others = [figures(folder, e) for e in extra]
        if name == "avr_v03":
            avr23 = others[0]
            others = [dict(largest="23", ram=str(2048 - int(avr23["free"])), stack=avr23["stack"])]
        profile = row.get("profile", "–")
        if "cycles" in row:
            count = f"{number(row['cycles'])} {'machine ' if name == 'sdcc_mcs51' else ''}cycles"
        elif "instructions" in row:
            count = f"{number(row['instructions'])} instructions"
        else:
            count = "–"
        lines.append(f"| {label} | {row.get('compiler', '–').replace('-', ' ', 1)} | {profile} | {runs} "
                     f"| {number(row.get('flash'))} | {number(row.get('stack'))} | {count} "
                     f"| {ram_column(row, others)} | {CTEST.format(test)} |")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ("--write", "--check"):
        sys.exit(__doc__)
    folder, mode, doc = pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])
    text = doc.read_text()
    if START not in text or END not in text:
        sys.exit(f"targets-table.py: {doc} has no table markers")
    head, rest = text.split(START, 1)
    old, tail = rest.split(END, 1)
    new = table(folder)
    if mode == "--write":
        doc.write_text(head + START + "\n" + new + END + tail)
        return 0
    if old.strip("\n") == new.strip("\n"):
        print(f"{doc}: the table is the tests' figures")
        return 0
    have, want = old.strip("\n").splitlines(), new.strip("\n").splitlines()
    for k, line in enumerate(want):
        if k >= len(have) or have[k] != line:
            print(f"FAIL: {doc} row {k - 1}: has\n  {have[k] if k < len(have) else '(none)'}\nfigures make\n  {line}")
    print("Run: scripts/targets-table.py BUILD/targets --write docs/TARGETS.md")
    return 1


if __name__ == "__main__":
    sys.exit(main())
