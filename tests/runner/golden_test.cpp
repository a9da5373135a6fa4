// SPDX-License-Identifier: MIT
// The whole output of run-tests: exactly two lines and exit status 0.
// QR_RUN_TESTS names another build of the program to hold to the same output
// (run-tests built for other fixed versions); unset, this build's run-tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program_run.hpp"

namespace {

using qrtest::parseTimingLine;

TEST(RunTestsTiming, LineFormat) {
    qrtest::Timing timing;
    EXPECT_TRUE(parseTimingLine("Timing: Orvane=0, Tamsel=18446744073709551615\n", &timing));
    EXPECT_EQ(timing.orvane, 0u);
    EXPECT_EQ(timing.tamsel, 18446744073709551615u);
    EXPECT_TRUE(parseTimingLine("Timing: Orvane=12, Tamsel=3\n", &timing));
    EXPECT_EQ(timing.orvane, 12u);
    EXPECT_EQ(timing.tamsel, 3u);
    EXPECT_FALSE(parseTimingLine("Timing: Orvane=, Tamsel=1\n"));
    EXPECT_FALSE(parseTimingLine("Timing: Orvane=1, Tamsel=2"));
    EXPECT_FALSE(parseTimingLine("Timing: Orvane=1, Tamsel=2\nmore\n"));
    EXPECT_FALSE(parseTimingLine("Timing: Orvane=-1, Tamsel=2\n"));
}

TEST(RunTestsOutput, IsTheSummaryAndTheTimingLineAndNothingElse) {
    const char* program = std::getenv("QR_RUN_TESTS");
    const qrtest::ProgramRun run = qrtest::runProgram(
        std::string(program && *program ? program : RUN_TESTS_PATH) + " extra arguments are ignored");
    EXPECT_TRUE(qrtest::exitedWithZero(run)) << run.status;

    const std::string first = "Tests complete: 12 passed (out of 12)\n";
    ASSERT_EQ(run.output.compare(0, first.size(), first), 0) << run.output;
    const std::string rest = run.output.substr(first.size());
    EXPECT_TRUE(parseTimingLine(rest)) << rest;
}

}  // namespace
