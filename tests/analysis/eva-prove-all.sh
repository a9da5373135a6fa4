#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves with Frama-C EVA every version and level the compact encoder has, in
# each profile at its class of target (eva.sh: host at x86_64, portable at
# x86_32, 8bit at x86_16's 16-bit int and size_t): the default build at
# version 3 and version 0, then the 1-40 build at version 0 and at each
# version 1 to 40, each level, one run each. Every run also passes every bad
# level and version. Fails if any run has an alarm; prints each run and the
# total time.
#
#   tests/analysis/eva-prove-all.sh [--jobs N] [--profile P]... [--version V]... [--out DIR]
#
# --jobs     runs at once (default 1; each takes one core)
# --profile  portable, 8bit or host (repeatable; default: all three)
# --version  the 1-40 build at these versions alone (repeatable; default: 0 to
#            40), to run again what one change can reach
# EVA_PRECISION in the environment sets the precision, as for eva.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=1 profiles=() versions=() out=${TMPDIR:-/tmp}/tamsel-eva-all
while (($# > 0)); do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    --profile) profiles+=("$2"); shift 2 ;;
    --version) versions+=("$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: eva-prove-all.sh [--jobs N] [--profile P]... [--version V]... [--out DIR]" >&2; exit 2 ;;
  esac
done
((${#profiles[@]} > 0)) || profiles=(host portable 8bit)
((${#versions[@]} > 0)) || versions=($(seq 0 40))
mkdir -p "$out"

runs=()
for profile in "${profiles[@]}"; do
  # Version 0 first: its runs take longest, so the rest fill the other jobs.
  for version in 0 3; do
    for level in 0 1 2 3; do
      runs+=("--profile $profile $version $level")
    done
  done
  for version in "${versions[@]}"; do
    for level in 0 1 2 3; do
      runs+=("--range 1-40 --profile $profile $version $level")
    done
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
