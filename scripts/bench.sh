#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and prints one table: per-symbol time of
# the compact encoder and of the reference, ns per module, and the
# reference/compact ratio, each pair measured in the same process.
#
#   scripts/bench.sh                              # median of 5 repetitions
#   BENCH_STAT=min scripts/bench.sh               # the fastest repetition instead
#   BENCH_RUN=0 BENCH_STAT=min scripts/bench.sh   # reprint the last results
#
# Environment: QR_BENCH_BUILD_DIR (default build/bench), BENCH_REPETITIONS
# (5), BENCH_MIN_TIME (seconds per repetition, 0.2), BENCH_STAT (median,
# mean or min), QR_JOBS (build parallelism, default: the processors). The machine should
# be otherwise idle; on a shared one prefer BENCH_STAT=min, and trust the
# ratio column more than the times: both encoders of a row share a process.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="${QR_BENCH_BUILD_DIR:-$root/build/bench}"
reps="${BENCH_REPETITIONS:-5}"
min_time="${BENCH_MIN_TIME:-0.2}"
stat="${BENCH_STAT:-median}"
versions=(3 10 40)
results="$build/bench-results"

if [[ "${BENCH_RUN:-1}" != 0 ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQR_WITH_DECODER=OFF \
          -DQR_WITH_AVR=OFF -DQR_WITH_ARDUINO=OFF -DQR_WITH_CORTEX_M=OFF -DQR_WITH_ANALYSIS=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target "${versions[@]/#/bench_v}" >/dev/null
    mkdir -p "$results"
    for v in "${versions[@]}"; do
        echo "running bench_v$v ..." >&2
        # Repetitions of all benchmarks in random order, each after a warm-up:
        # a slow spell of a shared machine then spreads over all of them.
        "$build/benchmarks/bench_v$v" --benchmark_repetitions="$reps" \
            --benchmark_min_time="$min_time" --benchmark_min_warmup_time=0.05 \
            --benchmark_enable_random_interleaving=true \
            --benchmark_report_aggregates_only=true \
            --benchmark_format=json --benchmark_out_format=json \
            --benchmark_out="$results/bench_v$v.json" >/dev/null
    done
fi

# One repetition has no aggregates: take the run itself.
want="$stat"
((reps > 1)) || want=""

# The JSON reporter writes one key per line. Per benchmark, one line:
# "version rank set encoder seconds-per-symbol seconds-per-module", or
# "version rank set encoder ERROR message"; rank orders the sets.
pick() {
    awk -v want="$want" '
        function value(line) {
            sub(/^[^:]*: */, "", line)
            sub(/,$/, "", line)
            gsub(/"/, "", line)
            return line
        }
        /"run_name":/       { name = value($0) }
        /"aggregate_name":/ { agg = value($0) }
        /"error_message":/  { err = value($0) }
        /"s_per_symbol":/   { sym = value($0) }
        /"s_per_module":/   { mod = value($0) }
        /^    }/ {
            if (name != "" && (err != "" || agg == want)) {
                split(name, part, "/")  # Encoder/vN/set
                rank = part[3] == "runner" ? 0 : part[3] == "numeric-max" ? 1 : \
                       part[3] == "alphanumeric-max" ? 2 : part[3] == "bytes-max" ? 3 : 4
                line = substr(part[2], 2) " " rank " " part[3] " " part[1]
                print line " " (err != "" ? "ERROR " err : sym " " mod)
            }
            name = agg = err = sym = mod = ""
        }' "$1"
}

for v in "${versions[@]}"; do
    pick "$results/bench_v$v.json"
done | sort -s -k1,1n -k2,2n | cut -d' ' -f1,3- | awk -v what="$([[ -n $want ]] && echo "$stat of $reps repetitions" || echo "one run")" '
    {
        key = $1 " " $2
        if (!(key in seen)) { seen[key] = 1; order[++n] = key }
        if ($4 == "ERROR") {
            enc = $3
            $1 = $2 = $3 = $4 = ""
            sub(/^ +/, "")
            if (!((key, enc) in failed)) note[key] = note[key] " " enc ": " $0
            failed[key, enc] = 1
        } else {
            sym[key, $3] = $4
            mod[key, $3] = $5
        }
    }
    function cell(table, key, enc, scale, width) {
        if (!((key, enc) in table)) return sprintf("%" width "s", "-")
        return sprintf("%" width ".1f", table[key, enc] * scale)
    }
    END {
        printf "Release build, %s (us per symbol; ns per module)\n\n", what
        printf "%-3s %-17s %10s %7s %10s %7s %9s\n", \
            "v", "set", "compact us", "ns", "ref us", "ns", "ref/comp"
        for (i = 1; i <= n; i++) {
            k = order[i]
            split(k, f, " ")
            ratio = sprintf("%9s", "-")
            if ((k, "Compact") in sym && (k, "Reference") in sym)
                ratio = sprintf("%9.2f", sym[k, "Reference"] / sym[k, "Compact"])
            printf "%-3s %-17s %s %s %s %s %s\n", f[1], f[2], \
                cell(sym, k, "Compact", 1e6, 10), cell(mod, k, "Compact", 1e9, 7), \
                cell(sym, k, "Reference", 1e6, 10), cell(mod, k, "Reference", 1e9, 7), ratio
            if (k in note) printf "    skipped:%s\n", note[k]
        }
        print ""
        print "runner: the runner'"'"'s twelve cases (levels L, M, Q, H; HELLO, Hello, 1234)"
        print "at that version; <mode>-max: the longest text of the mode per level, version 3."
    }'
