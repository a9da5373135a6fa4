// The whole output of run-tests: exactly two lines and exit status 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

TEST(RunTestsOutput, IsTheSummaryAndTheTimingLineAndNothingElse) {
    FILE* pipe = popen(RUN_TESTS_PATH " extra arguments are ignored", "r");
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
    EXPECT_TRUE(std::regex_match(rest, std::regex("Timing: Orvane=[0-9]+, Tamsel=[0-9]+\n")))
        << rest;
}

}  // namespace
