#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the README's table of all 40 versions (section "Versions and sizes"):
# side, grid buffer bytes, the stack one call needs when the compact encoder
# is built for that version alone (QRCODE_MIN_VERSION = QRCODE_MAX_VERSION =
# v; the deepest call chain from qrcode_initText by the compiler's own frame
# figures, -fstack-usage and -fcallgraph-info=su, gcc 12 or later, x86-64,
# -O2, as compact.StackBudget measures it), and the largest numeric,
# alphanumeric and byte text per level from the reference encoder's
# capacity functions.
#
#   scripts/version-table.sh [build-dir]     (default: build/version-table)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/version-table}
jobs=${QR_JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_VERSION_TABLE=ON \
    -DQR_WITH_DECODER=OFF -DQR_WITH_AVR=OFF >/dev/null
cmake --build "$build" --target qr_version_table_inputs -j "$jobs" >/dev/null

probes=$build/version-table-probes.txt
[ -f "$probes" ] || { echo "version-table: no probes were built (needs gcc 12 or later)" >&2; exit 1; }
stack_tool=$(find "$build" -type f -name compact_stack_usage -perm -u+x | head -n 1)
table_tool=$(find "$build" -type f -name qr_version_table -perm -u+x | head -n 1)

while read -r version object; do
    # The budget is no limit here; the tool still fails on an unbounded frame.
    # qrcode_initText by its link name, which carries the range (tamsel.h).
    entry=qrcode_initText_for_versions_${version}_to_${version}
    report=$("$stack_tool" "$object" 1000000 "$entry") ||
        { echo "$report" >&2; echo "version-table: version $version has no bounded stack" >&2; exit 1; }
    bytes=$(sed -n "s/^deepest stack from $entry: \([0-9]*\) bytes.*/\1/p" <<<"$report")
    echo "$version $bytes"
done <"$probes" | "$table_tool"
