// SPDX-License-Identifier: MIT
// Per-symbol time of both encoders, side by side in one process.
//
// Built once per one-version build of the compact encoder: BENCH_VERSION is
// that version (3, 10 or 40), and this executable links the compact encoder
// built for it alone. Every benchmark encodes a set of cases per
// iteration; its counters give seconds per symbol and per module, which
// scripts/bench.sh turns into one table. Nothing here judges the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "facts.hpp"
#include "reference_levels.hpp"
#include "sample_texts.hpp"
#include "tamsel.h"

#ifndef BENCH_VERSION
#error "BENCH_VERSION must name the compact encoder's one version"
#endif
#if !defined(QRCODE_FIXED_VERSION) || QRCODE_FIXED_VERSION != BENCH_VERSION
#error "the compact encoder must be a one-version build of BENCH_VERSION"
#endif

namespace {

using Ecc = tessel::QrCode::Ecc;

const auto& LEVELS = qrtest::kReferenceLevels;

struct Case {
    int level;
    std::string text;
};

// The runner's twelve: every level, the texts "HELLO", "Hello" and "1234".
std::vector<Case> runnerCases() {
    std::vector<Case> cases;
    for (int level = 0; level < 4; level++) {
        for (const char* text : {"HELLO", "Hello", "1234"})
            cases.push_back({level, text});
    }
    return cases;
}

std::string lowerCaseBytes(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += static_cast<char>('a' + (i * 5 + 2) % 26);
    return s;
}

// The longest text of one mode at each level of version 3, LOW to HIGH.
std::vector<Case> largestCases(const char* mode) {
    const std::string m = mode;
    std::vector<Case> cases;
    for (int level = 0; level < 4; level++) {
        const auto largest = [level](int mode) { return static_cast<int>(qrtest::capacity(mode, 3, level)); };
        if (m == "numeric")
            cases.push_back({level, qrtest::digits(largest(qrtest::NUMERIC))});
        else if (m == "alphanumeric")
            cases.push_back({level, qrtest::alphanumerics(largest(qrtest::ALPHANUMERIC))});
        else
            cases.push_back({level, lowerCaseBytes(largest(qrtest::BYTE))});
    }
    return cases;
}

void setCounters(benchmark::State& state, std::size_t symbols, int version) {
    const double side = version * 4 + 17;
    const double n = static_cast<double>(symbols);
    using benchmark::Counter;
    state.counters["s_per_symbol"] =
        Counter(n, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["s_per_module"] =
        Counter(n * side * side, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void compactSet(benchmark::State& state, const std::vector<Case>& cases) {
    // Counters first: a report in CSV needs the same columns in every row.
    setCounters(state, cases.size(), BENCH_VERSION);
    QRCode record;
    std::uint8_t grid[QRCODE_BUFFER_SIZE(BENCH_VERSION)];
    // Time only symbols that are right: each case must give the reference's symbol.
    for (const Case& c : cases) {
        if (qrcode_initText(&record, grid, BENCH_VERSION, static_cast<std::uint8_t>(c.level),
                            c.text.c_str()) != 0) {
            state.SkipWithError("the compact encoder refused a case of this build's version");
            return;
        }
        const tessel::QrCode qr =
            tessel::QrCode::encodeText(c.text.c_str(), BENCH_VERSION, *LEVELS[c.level]);
        for (int y = 0; y < qr.size; y++) {
            for (int x = 0; x < qr.size; x++) {
                const bool dark = qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                                   static_cast<std::uint8_t>(y));
                if (dark != (qr.getModule(x, y) == 1)) {
                    state.SkipWithError("the compact symbol differs from the reference's");
                    return;
                }
            }
        }
    }
    for (auto _ : state) {
        for (const Case& c : cases) {
            qrcode_initText(&record, grid, BENCH_VERSION, static_cast<std::uint8_t>(c.level),
                            c.text.c_str());
            benchmark::DoNotOptimize(grid);
            benchmark::ClobberMemory();
        }
    }
}

void referenceSet(benchmark::State& state, const std::vector<Case>& cases, int version) {
    setCounters(state, cases.size(), version);
    for (auto _ : state) {
        for (const Case& c : cases) {
            const tessel::QrCode qr =
                tessel::QrCode::encodeText(c.text.c_str(), version, *LEVELS[c.level]);
            benchmark::DoNotOptimize(qr.getMask());
        }
    }
}

// With repetitions, the fastest one too: the least disturbed on a shared machine.
void withMinimum(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

// Names are Encoder/vVersion/set; scripts/bench.sh pairs them by the last two parts.
void registerPair(const std::string& set, const std::vector<Case>& cases) {
    const std::string suffix = "/v" + std::to_string(BENCH_VERSION) + "/" + set;
    withMinimum(benchmark::RegisterBenchmark(
        ("Compact" + suffix).c_str(), [cases](benchmark::State& s) { compactSet(s, cases); }));
    withMinimum(benchmark::RegisterBenchmark(
        ("Reference" + suffix).c_str(),
        [cases](benchmark::State& s) { referenceSet(s, cases, BENCH_VERSION); }));
}

void registerReference(int version, const std::string& set, const std::vector<Case>& cases) {
    const std::string name = "Reference/v" + std::to_string(version) + "/" + set;
    withMinimum(benchmark::RegisterBenchmark(
        name.c_str(), [cases, version](benchmark::State& s) { referenceSet(s, cases, version); }));
}

}  // namespace

int main(int argc, char** argv) {
    registerPair("runner", runnerCases());
    // The symbol full of byte text at level MEDIUM, at every version built.
    registerPair("bytes-M",
                 {{1, lowerCaseBytes(static_cast<int>(qrtest::capacity(qrtest::BYTE, BENCH_VERSION, 1)))}});
    if (BENCH_VERSION == 3) {
        for (const char* mode : {"numeric", "alphanumeric", "bytes"})
            registerPair(std::string(mode) + "-max", largestCases(mode));
        // The reference's other versions; 10 and 40 run beside their compact builds.
        for (int version : {1, 25})
            registerReference(version, "runner", runnerCases());
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
