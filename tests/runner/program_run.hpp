// SPDX-License-Identifier: MIT
// Runs a build of run-tests as a child process and reads its report.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace qrtest {

struct ProgramRun {
    std::string output;     // everything written to standard output
    int status = -1;        // as pclose returns it
    double cpuSeconds = 0;  // user and system time of the shell and the program
};

// command is run by /bin/sh; its standard error is left alone.
inline ProgramRun runProgram(const std::string& command) {
    ProgramRun run;
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    run.status = pclose(pipe);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpuSeconds = seconds(after.ru_utime) - seconds(before.ru_utime) +
                     seconds(after.ru_stime) - seconds(before.ru_stime);
    return run;
}

inline bool exitedWithZero(const ProgramRun& run) {
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

struct Timing {
    std::uint64_t orvane = 0;  // reference encoder ticks
    std::uint64_t tamsel = 0;  // compact encoder ticks
};

// True for exactly "Timing: Orvane=<digits>, Tamsel=<digits>\n", with the two
// totals in *timing. Matched by hand: std::regex draws false warnings from
// gcc 12 in optimised builds.
inline bool parseTimingLine(const std::string& line, Timing* timing = nullptr) {
    std::size_t pos = 0;
    auto literal = [&](const char* text) {
        const std::size_t length = std::strlen(text);
        if (line.compare(pos, length, text) != 0)
            return false;
        pos += length;
        return true;
    };
    auto number = [&](std::uint64_t* value) {
        const std::size_t start = pos;
        *value = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && pos - start < 20)
            *value = *value * 10 + static_cast<std::uint64_t>(line[pos++] - '0');
        return pos > start;
    };
    Timing t;
    const bool ok = literal("Timing: Orvane=") && number(&t.orvane) && literal(", Tamsel=") &&
                    number(&t.tamsel) && literal("\n") && pos == line.size();
    if (ok && timing != nullptr)
        *timing = t;
    return ok;
}

}  // namespace qrtest
