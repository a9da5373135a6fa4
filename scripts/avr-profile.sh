#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where the ATmega328P's cycles go: runs the version-3 device harness in
# simavr, counts the cycles at each program address, and prints them by
# function and by line of tamsel.c (inlined code counts at its own line).
# The harness encodes each of its 24 cases three times and draws once, so
# the figures are over the whole run; the shares are of the encoder's total.
#
#   scripts/avr-profile.sh [TOP]     # TOP lines of each table, default 25
#
# Needs gcc-avr, avr-libc, simavr and libsimavr-dev (apt-get install
# libsimavr-dev). The firmware and the encoder's object are the device
# test's own (tests/devices/avr/v03), built in build/avr-profile.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
top=${1:-25}
for tool in avr-g++ avr-nm avr-addr2line; do
    command -v "$tool" >/dev/null || { echo "avr-profile.sh: $tool not found: apt-get install gcc-avr avr-libc simavr" >&2; exit 1; }
done
if ! echo '#include <simavr/sim_avr.h>' | gcc -E -x c - >/dev/null 2>&1; then
    echo "avr-profile.sh: simavr's headers not found: apt-get install libsimavr-dev" >&2
    exit 1
fi
out=$root/build/avr-profile
cmake -S "$root" -B "$out" -DQR_WITH_AVR=ON -DQR_WITH_ARDUINO=OFF -DQR_WITH_CORTEX_M=OFF \
      -DQR_WITH_DECODER=OFF -DQR_WITH_ANALYSIS=OFF >/dev/null
cmake --build "$out" -j "$jobs" --target qr_avr_firmware_v03 >/dev/null
elf=$out/tests/devices/avr/firmware-v03.elf
object=$out/tests/tamsel_avr_v03.o
gcc -O2 -Wall -Wextra "$root/scripts/avr-profile.c" -o "$out/avr-profile" -lsimavr
# simavr prints the harness's serial output; only a failure needs it.
if ! "$out/avr-profile" "$elf" "$out/cycles.txt" >"$out/run.log" 2>&1; then
    cat "$out/run.log" >&2
    exit 1
fi

python3 - "$elf" "$object" "$out/cycles.txt" "$top" <<'PY'
import collections, subprocess, sys
elf, encoder_object, table, top = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def nm(*args):
    return subprocess.run(["avr-nm", *args], capture_output=True, text=True, check=True).stdout.splitlines()

# The encoder's functions are those tamsel.o defines; the C library's and
# the harness's (serial output, division for printing) are left out.
own = {parts[2] for parts in (line.split() for line in nm(encoder_object))
       if len(parts) == 3 and parts[1] in "tTwW"}
functions = []
for raw, shown in zip(nm("-S", elf), nm("-S", "-C", elf)):
    parts, named = raw.split(None, 3), shown.split(None, 3)
    if len(parts) == 4 and parts[2] in "tTwW" and parts[3] in own:
        functions.append((int(parts[0], 16), int(parts[1], 16), named[3].split("(")[0]))
counts = [(int(a, 16), int(c)) for a, c in (line.split() for line in open(table))]
lines = subprocess.run(["avr-addr2line", "-e", elf], input="\n".join(hex(a) for a, _ in counts),
                       capture_output=True, text=True, check=True).stdout.splitlines()
by_function, by_line = collections.Counter(), collections.Counter()
for (address, cycles), where in zip(counts, lines):
    name = next((n for a, s, n in functions if a <= address < a + s), None)
    if name is None:
        continue
    by_function[name] += cycles
    by_line[where.rsplit("/", 1)[-1].split(" ")[0]] += cycles
encoder = sum(by_function.values())
print(f"the encoder (tamsel.o's functions): {encoder:,} cycles over the run")
print("\nby function (out of line; what is inlined counts in its caller)")
for name, cycles in by_function.most_common(top):
    print(f"{cycles:12,} {100 * cycles / encoder:5.1f} %  {name}")
print("\nby line")
for where, cycles in by_line.most_common(top):
    print(f"{cycles:12,} {100 * cycles / encoder:5.1f} %  {where}")
PY
