#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per symbol of every benchmark under valgrind's callgrind: a
# figure that does not depend on the machine's load, for before/after
# comparisons. Counts only inside the encoder's work (encodeSymbol, which
# every qrcode_init function passes its call on to; the text's length is
# counted there too; tessel::QrCode::encodeText), so the harness does not
# count.
#
#   scripts/bench-callgrind.sh            # every benchmark
#   scripts/bench-callgrind.sh Reference  # those whose name matches a regex
#
# Builds like scripts/bench.sh (Release, QR_BENCH_BUILD_DIR, default build/bench;
# QR_JOBS, default: the processors).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${QR_BENCH_BUILD_DIR:-$root/build/bench}"
filter="${1:-.}"
versions=(3 10 40)

command -v valgrind >/dev/null || { echo "bench-callgrind.sh: valgrind is required" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQR_WITH_DECODER=OFF \
      -DQR_WITH_AVR=OFF -DQR_WITH_ARDUINO=OFF -DQR_WITH_CORTEX_M=OFF -DQR_WITH_ANALYSIS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${versions[@]/#/bench_v}" >/dev/null

work="$build/callgrind"
mkdir -p "$work"
printf "%-32s %14s %12s\n" "benchmark" "instr/symbol" "per module"
for v in "${versions[@]}"; do
    exe="$build/benchmarks/bench_v$v"
    for name in $("$exe" --benchmark_list_tests | grep -E -- "$filter"); do
        case "$name" in
            Compact/*)   entry='encodeSymbol*' ;;
            Reference/*) entry='tessel::QrCode::encodeText*' ;;
        esac
        out="$work/$(tr / _ <<<"$name").out"
        # A minimum time of 0 runs the loop once.
        valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$entry" \
            "$exe" --benchmark_filter="^$name\$" --benchmark_min_time=0 \
            --benchmark_format=json >"$work/run.json" 2>"$work/valgrind.log"
        if grep -q '"error_occurred": true' "$work/run.json"; then
            printf "%-32s %14s\n" "$name" "skipped"
            continue
        fi
        iterations=$(awk -F': ' '/"iterations":/ { sub(/,$/, "", $2); print $2; exit }' \
                     "$work/run.json")
        instructions=$(awk '/^totals:/ { print $2 }' "$out")
        version=$(cut -d/ -f2 <<<"$name" | tr -d v)
        # Symbols per pass: the runner's twelve, one text (bytes-M) or one per
        # level. The compact benchmark encodes each case once more before
        # timing, to check it.
        case "$name" in */runner) per=12 ;; */bytes-M) per=1 ;; *) per=4 ;; esac
        passes=$iterations
        [[ "$name" == Compact/* ]] && passes=$((iterations + 1))
        awk -v n="$name" -v i="$instructions" -v s=$((per * passes)) -v v="$version" 'BEGIN {
            side = v * 4 + 17
            printf "%-32s %14.0f %12.1f\n", n, i / s, i / s / side / side }'
    done
done
