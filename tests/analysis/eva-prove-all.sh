#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves with Frama-C EVA every version and level the compact encoder has:
# the default build (version 3 and version 0, each level, at 64-bit int, at
# 16-bit int with the AVR's byte lanes, in the AVR's 8-bit forms at 16-bit
# int and in the Cortex-M's small forms at 32 bits), then the 1-40 build at
# each version 1 to 40 and at version 0, each level, one run each. Every run
# also passes every bad level and version.
# Fails if any run has an alarm; prints each run and the total time.
#
#   tests/analysis/eva-prove-all.sh [--jobs N] [--lane BITS] [--machdep M] [--out DIR]
#
# --jobs     runs at once (default 1; each takes one core)
# --lane     the 1-40 build's QRCODE_LANE_BITS (default: the source's choice)
# --machdep  the 1-40 build's machine model (default x86_64)
# EVA_PRECISION in the environment sets the precision, as for eva.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=1 lane="" machdep=x86_64 out=${TMPDIR:-/tmp}/tamsel-eva-all
while (($# > 0)); do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    --lane) lane=$2; shift 2 ;;
    --machdep) machdep=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: eva-prove-all.sh [--jobs N] [--lane BITS] [--machdep M] [--out DIR]" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"

runs=()
for level in 0 1 2 3; do
  runs+=("3 $level" "0 $level")
  runs+=("--machdep x86_16 --lane 8 3 $level" "--machdep x86_16 --lane 8 0 $level")
  runs+=("--machdep x86_16 --narrow 3 $level" "--machdep x86_16 --narrow 0 $level")
  runs+=("--machdep x86_32 --small 3 $level" "--machdep x86_32 --small 0 $level")
done
range=(--range 1-40 --machdep "$machdep")
[[ -n $lane ]] && range+=(--lane "$lane")
# Version 0 first: its runs take longest, so the rest fill the other jobs.
for version in 0 $(seq 1 40); do
  for level in 0 1 2 3; do
    runs+=("${range[*]} $version $level")
  done
done

start=$SECONDS
results="$out/results.txt"
: >"$results"
printf '%s\n' "${runs[@]}" |
  xargs -P "$jobs" -I{} sh -c "\"$here/eva.sh\" --out \"$out\" {} | tee -a \"$results\"" || true

passed=$(grep -c '^ok ' "$results" || true)
echo "EVA: $passed of ${#runs[@]} runs without an alarm, $((SECONDS - start)) s with $jobs job(s)"
((passed == ${#runs[@]}))
