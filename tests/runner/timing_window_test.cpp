// SPDX-License-Identifier: MIT
// run-tests' two timing windows: run-tests-burn is runner/main.cpp unchanged,
// linked with doubles that spend a known amount of processor time per case
// inside the reference encoder, inside the compact encoder or inside check
// (burn_doubles.cpp). The encoder that spent it must show it in its total; the
// other total, and both totals for check, must not.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

#include "burn.hpp"
#include "program_run.hpp"

namespace {

using qrtest::ProgramRun;
using qrtest::Timing;

constexpr double BURN_SECONDS = qrtest::burn::CASES * qrtest::burn::MILLISECONDS_PER_CASE / 1000.0;
constexpr double BURN_TICKS = BURN_SECONDS * CLOCKS_PER_SEC;

struct Window {
    const char* burnIn;
    bool orvaneHoldsIt;
    bool tamselHoldsIt;
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.burnIn; }

class TimingWindows : public ::testing::TestWithParam<Window> {
protected:
    static Timing runAndRead(const std::string& command, double* cpuSeconds) {
        const ProgramRun run = qrtest::runProgram(command);
        EXPECT_TRUE(qrtest::exitedWithZero(run)) << command << ": " << run.status;
        const std::string summary = "Tests complete: 12 passed (out of 12)\n";
        EXPECT_EQ(run.output.compare(0, summary.size(), summary), 0) << run.output;
        Timing timing;
        EXPECT_TRUE(qrtest::parseTimingLine(run.output.substr(summary.size()), &timing))
            << run.output;
        *cpuSeconds = run.cpuSeconds;
        return timing;
    }
};

TEST_P(TimingWindows, HoldTheirOwnEncodersTimeAndNothingElse) {
    const Window& w = GetParam();
    double baselineCpu = 0;
    const Timing baseline = runAndRead(RUN_TESTS_BURN_PATH, &baselineCpu);
    double burntCpu = 0;
    const Timing burnt =
        runAndRead(std::string("RUN_TESTS_BURN_IN=") + w.burnIn + " " RUN_TESTS_BURN_PATH, &burntCpu);
    // The double did spend it (so that a total that stays flat means something).
    ASSERT_GE(burntCpu, 0.9 * BURN_SECONDS);

    // A window that encloses the busy loops cannot total less than they took,
    // whatever the load; a total outside them may drift, but by far less than
    // half of it, on a busy machine too.
    auto expectWindow = [](const char* name, bool holdsIt, std::uint64_t with, std::uint64_t without) {
        if (holdsIt) {
            EXPECT_GE(static_cast<double>(with), BURN_TICKS) << name << ": " << with;
        } else {
            EXPECT_LT(static_cast<double>(with) - static_cast<double>(without), BURN_TICKS / 2)
                << name << ": " << with << " after " << without << " without the burn";
        }
    };
    expectWindow("Orvane", w.orvaneHoldsIt, burnt.orvane, baseline.orvane);
    expectWindow("Tamsel", w.tamselHoldsIt, burnt.tamsel, baseline.tamsel);
}

INSTANTIATE_TEST_SUITE_P(, TimingWindows,
                         ::testing::Values(Window{"reference", true, false},
                                           Window{"compact", false, true},
                                           Window{"check", false, false}),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             return std::string(info.param.burnIn);
                         });

}  // namespace
