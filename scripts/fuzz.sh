#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds both libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), replays each seed corpus as a regression, then
# fuzzes each target for a bounded time. Fails on any crash, leak, timeout or
# sanitizer report; the input that caused it is left in the artifact folder
# printed at the end (add it to tests/fuzz/corpus/<target>/ once the bug is fixed).
#
#   scripts/fuzz.sh                  # 60 s per target
#   FUZZ_SECONDS=600 scripts/fuzz.sh # longer local run
#
# Environment: FUZZ_SECONDS (default 60), QR_FUZZ_BUILD_DIR (default
# build/fuzz in the repository), QR_JOBS (build parallelism, default: the
# processors), FUZZ_KEEP=1 to copy the inputs the fuzzer found into
# tests/fuzz/corpus/ (for a local run that grows the seed corpus; review
# before committing).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${QR_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${FUZZ_SECONDS:-60}"
work="$build/fuzz-work"

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is required" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQR_FUZZ=ON -DQR_WITH_DECODER=OFF -DQR_WITH_ANALYSIS=OFF >/dev/null
cmake --build "$build" --target fuzz_compact fuzz_reference -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# Per target: longest input, and a time limit for one input that is far above
# what a valid input needs (a version-40 symbol takes well under a second).
declare -A max_len=([compact]=300 [reference]=4096)
declare -A timeout=([compact]=10 [reference]=30)

status=0
for target in compact reference; do
    binary="$build/tests/fuzz/fuzz_$target"
    corpus="$root/tests/fuzz/corpus/$target"
    found="$work/$target/found"
    artifacts="$work/$target/artifacts"
    rm -rf "$work/$target"
    mkdir -p "$found" "$artifacts"

    echo "== fuzz_$target: replaying $(find "$corpus" -type f | wc -l) corpus inputs"
    if ! "$binary" -runs=0 -timeout="${timeout[$target]}" -rss_limit_mb=4096 \
            -artifact_prefix="$artifacts/" "$corpus" >"$work/$target/replay.log" 2>&1; then
        tail -n 60 "$work/$target/replay.log"
        echo "fuzz_$target: the corpus regression failed" >&2
        status=1
        continue
    fi

    echo "== fuzz_$target: fuzzing for $seconds s"
    # New inputs go to a scratch folder; the seed corpus is only read.
    if ! "$binary" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
            -timeout="${timeout[$target]}" -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$found" "$corpus" >"$work/$target/fuzz.log" 2>&1; then
        tail -n 60 "$work/$target/fuzz.log"
        echo "fuzz_$target: failure found; input kept in $artifacts" >&2
        status=1
        continue
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$work/$target/fuzz.log" |
        sed "s/^/   /"
    if [[ "${FUZZ_KEEP:-0}" == 1 ]]; then
        "$binary" -merge=1 "$corpus" "$found" >/dev/null 2>&1
        echo "   merged new coverage into $corpus"
    fi
done

exit "$status"
