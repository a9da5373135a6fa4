#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the README's table of all 40 versions (section "Versions and sizes"):
# side, grid buffer bytes, the stack one call needs when the compact encoder
# is built for that version alone (QRCODE_MIN_VERSION = QRCODE_MAX_VERSION =
# v; the deepest call chain from qrcode_initText by the compiler's own frame
# figures, -fstack-usage and -fcallgraph-info=su, gcc 12 or later, x86-64,
# -O2, as tests/compact/StackBudget measures it), and the largest numeric,
# alphanumeric and byte text per level from the reference encoder's
# table of data codewords (tests/support/facts.hpp).
#
#   scripts/version-table.sh [build-dir]     (default: build/version-table)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:-$root/build/version-table}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_VERSION_TABLE=ON \
    -DQR_WITH_DECODER=OFF -DQR_WITH_AVR=OFF -DQR_WITH_ARDUINO=OFF -DQR_WITH_CORTEX_M=OFF -DQR_WITH_ANALYSIS=OFF >/dev/null
probes=()
for v in $(seq 1 40); do probes+=("tamsel_probe_v$v"); done
cmake --build "$build" --target compact_stack_usage qr_version_table "${probes[@]}" -j "$jobs" >/dev/null

for v in $(seq 1 40); do
    object=$(find "$build/tests/CMakeFiles/tamsel_probe_v$v.dir" -name '*.o')
    [ -f "${object%.o}.ci" ] || { echo "version-table: no call graph for version $v (needs gcc 12 or later)" >&2; exit 1; }
    # The budget is no limit here; the tool still fails on an unbounded frame.
    # qrcode_initText by its link name, which carries the range (tamsel.h).
    entry=qrcode_initText_for_versions_${v}_to_${v}
    report=$("$build/tests/compact/compact_stack_usage" "$object" 1000000 "$entry") ||
        { echo "$report" >&2; echo "version-table: version $v has no bounded stack" >&2; exit 1; }
    bytes=$(sed -n "s/^deepest stack from $entry: \([0-9]*\) bytes.*/\1/p" <<<"$report")
    echo "$v $bytes"
done | "$build/tests/compact/qr_version_table"
