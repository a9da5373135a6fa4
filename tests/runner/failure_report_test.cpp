// SPDX-License-Identifier: MIT
// run-tests on the day the encoders disagree: run-tests-planted-faults is
// runner/main.cpp unchanged, linked with a compact encoder that draws four of
// the twelve cases wrong (planted_faults.cpp). Its report must name exactly
// those cases, in case order, each with check's score, and count only the
// other eight as passed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "QrCode.hpp"
#include "module_counts.hpp"
#include "planted_faults.hpp"
#include "program_run.hpp"
#include "reference_levels.hpp"

namespace {

using qrtest::darkModules;
using qrtest::differingModules;

using tessel::QrCode;

std::string failureLine(int level, const char* text, int score) {
    return "Failed test case: version=3, ecc=" + std::to_string(level) + ", data=\"" + text +
           "\", faliured=" + std::to_string(score) + "\n";
}

TEST(RunTestsFailureReport, NamesEachDifferingCaseWithItsScoreInCaseOrder) {
    // The compact encoder agrees with the reference at every level (the golden
    // and agreement tests), so a symbol drawn at HIGH differs from the
    // QUARTILE reference where the two reference symbols differ.
    const int wrongLevel = differingModules(
        QrCode::encodeText("HELLO", 3, QrCode::Ecc::QUARTILE),
        QrCode::encodeText("HELLO", 3, qrtest::referenceLevel(qrtest::planted::HELLO_QUARTILE_ENCODED_AT)));
    ASSERT_GT(wrongLevel, 0);
    const int flips = static_cast<int>(std::size(qrtest::planted::HELLO_LOW_FLIPS));
    // A refused case has size 0 and reads light everywhere.
    const int refused = 1048576 + darkModules(QrCode::encodeText("1234", 3, QrCode::Ecc::QUARTILE));

    const qrtest::ProgramRun run = qrtest::runProgram(RUN_TESTS_PLANTED_FAULTS_PATH);
    EXPECT_TRUE(qrtest::exitedWithZero(run)) << run.status;

    const std::string expected =
        failureLine(0, "Hello", flips) + failureLine(2, "HELLO", wrongLevel) +
        failureLine(2, "1234", refused) + failureLine(3, "1234", 1) +
        "Tests complete: 8 passed (out of 12)\n";
    ASSERT_EQ(run.output.compare(0, expected.size(), expected), 0) << run.output;
    EXPECT_TRUE(qrtest::parseTimingLine(run.output.substr(expected.size())))
        << run.output.substr(expected.size());
}

}  // namespace
