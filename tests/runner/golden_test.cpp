// The whole output of run-tests: exactly two lines and exit status 0.
// QR_RUN_TESTS names another build of the program to hold to the same output
// (run-tests built for other fixed versions); unset, this build's run-tests.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// True for exactly "Timing: Orvane=<digits>, Tamsel=<digits>\n". Matched by
// hand: std::regex draws false warnings from gcc 12 in optimised builds.
bool isTimingLine(const std::string& line) {
    std::size_t pos = 0;
    auto literal = [&](const char* text) {
        const std::size_t length = std::strlen(text);
        if (line.compare(pos, length, text) != 0) return false;
        pos += length;
        return true;
    };
    auto number = [&] {
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') pos++;
        return pos > start;
    };
    return literal("Timing: Orvane=") && number() && literal(", Tamsel=") && number() &&
           literal("\n") && pos == line.size();
}

TEST(RunTestsTiming, LineFormat) {
    EXPECT_TRUE(isTimingLine("Timing: Orvane=0, Tamsel=18446744073709551615\n"));
    EXPECT_FALSE(isTimingLine("Timing: Orvane=, Tamsel=1\n"));
    EXPECT_FALSE(isTimingLine("Timing: Orvane=1, Tamsel=2"));
    EXPECT_FALSE(isTimingLine("Timing: Orvane=1, Tamsel=2\nmore\n"));
    EXPECT_FALSE(isTimingLine("Timing: Orvane=-1, Tamsel=2\n"));
}

TEST(RunTestsOutput, IsTheSummaryAndTheTimingLineAndNothingElse) {
    const char* program = std::getenv("QR_RUN_TESTS");
    const std::string command =
        std::string(program && *program ? program : RUN_TESTS_PATH) + " extra arguments are ignored";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string first = "Tests complete: 12 passed (out of 12)\n";
    ASSERT_EQ(output.compare(0, first.size(), first), 0) << output;
    const std::string rest = output.substr(first.size());
    EXPECT_TRUE(isTimingLine(rest)) << rest;
}

}  // namespace
