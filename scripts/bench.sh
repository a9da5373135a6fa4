#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one table: per-symbol time of
# the compact encoder and of the reference, ns per module, and the
# reference/compact ratio, each pair measured in the same process.
#
#   scripts/bench.sh                      # median of 5 repetitions
#   BENCH_STAT=min scripts/bench.sh       # the fastest repetition instead
#   BENCH_RUN=0 BENCH_STAT=min scripts/bench.sh   # reprint the last results
#
# Environment: QR_BENCH_BUILD_DIR (default build/bench), BENCH_REPETITIONS
# (5), BENCH_MIN_TIME (seconds per repetition, 0.2), BENCH_STAT (median,
# mean or min), BENCH_JOBS (build parallelism, default 6). The machine should
# be otherwise idle; on a shared one prefer BENCH_STAT=min.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QR_BENCH_BUILD_DIR:-$root/build/bench}"
reps="${BENCH_REPETITIONS:-5}"
min_time="${BENCH_MIN_TIME:-0.2}"
stat="${BENCH_STAT:-median}"
jobs="${BENCH_JOBS:-6}"
versions=(3 10 40)

results="$build/bench-results"
if [[ "${BENCH_RUN:-1}" != 0 ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQR_WITH_DECODER=OFF \
          -DQR_WITH_AVR=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target "${versions[@]/#/bench_v}" >/dev/null
    mkdir -p "$results"
    for v in "${versions[@]}"; do
        echo "running bench_v$v ..." >&2
        "$build/benchmarks/bench_v$v" --benchmark_repetitions="$reps" \
            --benchmark_min_time="$min_time" --benchmark_report_aggregates_only=true \
            --benchmark_format=json --benchmark_out_format=json \
            --benchmark_out="$results/bench_v$v.json" >/dev/null
    done
fi

# The JSON reporter writes one key per line. Per run: "version set encoder
# seconds-per-symbol seconds-per-module", or the error message.
# One repetition has no aggregates: take the run itself.
want="$stat"
((reps > 1)) || want=""
for v in "${versions[@]}"; do
    awk -v want="$want" '
        function value(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/"/, "", line); return line }
        /"run_name":/       { name = value($0) }
        /"aggregate_name":/ { agg = value($0) }
        /"error_message":/  { err = value($0) }
        /"s_per_symbol":/   { sym = value($0) }
        /"s_per_module":/   { mod = value($0) }
        /^    }/ {
            if (name != "" && (err != "" || agg == want)) {
                split(name, part, "/")
                v = substr(part[2], 2)
                if (err != "") print v, part[3], part[1], "ERROR", err
                else print v, part[3], part[1], sym, mod
            }
            name = agg = err = sym = mod = ""
        }' "$results/bench_v$v.json"
done | sort -s -k1,1n | awk -v stat="$stat" -v reps="$reps" '
    {
        key = $1 SUBSEP $2
        if (!(key in seen)) { seen[key] = 1; order[++n] = key; ver[key] = $1; set[key] = $2 }
        if ($4 == "ERROR") { enc = $3; $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); if (!((key, enc) in bad)) errs[key] = errs[key] " " enc ": " $0; bad[key, enc] = 1 }
        else { sym[key, $3] = $4; mod[key, $3] = $5 }
    }
    function us(key, enc) { return (key, enc) in sym ? sprintf("%10.1f", sym[key, enc] * 1e6) : sprintf("%10s", "-") }
    function ns(key, enc) { return (key, enc) in mod ? sprintf("%7.1f", mod[key, enc] * 1e9) : sprintf("%7s", "-") }
    END {
        what = reps > 1 ? stat " of " reps " repetitions" : "one run"
        printf "Release build, %s (us: microseconds per symbol; ns: nanoseconds per module)\n\n", what
        printf "%-3s %-18s %10s %7s %10s %7s %9s\n", "v", "set", "compact us", "ns", "ref us", "ns", "ref/comp"
        for (i = 1; i <= n; i++) {
            k = order[i]
            ratio = ((k, "Compact") in sym && (k, "Reference") in sym) ? \
                sprintf("%9.2f", sym[k, "Reference"] / sym[k, "Compact"]) : sprintf("%9s", "-")
            printf "%-3s %-18s %s %s %s %s %s\n", ver[k], set[k], us(k, "Compact"), ns(k, "Compact"), \
                us(k, "Reference"), ns(k, "Reference"), ratio
            if (k in errs) printf "    skipped:%s\n", errs[k]
        }
        print ""
        print "Sets: runner = the runner'"'"'s twelve cases (four levels x HELLO, Hello, 1234) at that"
        print "version; <mode>-max = the longest text of the mode at each level of version 3."
    }'
