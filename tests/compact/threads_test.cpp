// SPDX-License-Identifier: MIT
// The compact encoder claims to be reentrant. Several threads encode at once,
// each with its own record and grid buffer, every level and every mode, and
// must get exactly the symbols that one thread gets. Built under
// ThreadSanitizer by the sanitizer script, where any shared write is a report.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "facts.hpp"
#include "tamsel.h"

namespace {

constexpr uint8_t kVersion = 3;
constexpr size_t kGridBytes = QRCODE_BUFFER_SIZE(kVersion);

struct Job {
    uint8_t ecc;
    std::string data;
};

struct Outcome {
    int8_t result = 0;
    uint8_t mode = 0;
    uint8_t mask = 0;
    uint8_t grid[kGridBytes] = {};

    bool operator==(const Outcome& o) const {
        return result == o.result && mode == o.mode && mask == o.mask &&
               std::memcmp(grid, o.grid, kGridBytes) == 0;
    }
};

std::vector<Job> makeJobs() {
    const std::string texts[] = {
        "",
        "1234",
        "HELLO",
        "Hello",
        std::string(size_t(qrtest::capacity(qrtest::NUMERIC, 3, 3)), '7'),
        std::string(size_t(qrtest::capacity(qrtest::NUMERIC, 3, 0)), '9'),
        "HTTPS://EXAMPLE.COM/A-B_C",
        std::string(size_t(qrtest::capacity(qrtest::ALPHANUMERIC, 3, 3)), 'Q'),
        "lower case and punctuation!",
        std::string("\x00\x80\xff\x01 binary", 11),
        std::string(size_t(qrtest::capacity(qrtest::BYTE, 3, 3)), '\xA5'),
        std::string(200, 'x'),  // refused at every level
    };
    std::vector<Job> jobs;
    for (uint8_t ecc = 0; ecc < 4; ++ecc)
        for (const std::string& t : texts) jobs.push_back({ecc, t});
    return jobs;
}

Outcome encode(const Job& job) {
    Outcome out;
    QRCode record;
    std::memset(&record, 0, sizeof record);
    std::memset(out.grid, 0, sizeof out.grid);
    out.result = qrcode_initBytes(&record, out.grid, kVersion, job.ecc,
                                  reinterpret_cast<const uint8_t*>(job.data.data()),
                                  static_cast<uint16_t>(job.data.size()));
    out.mode = record.mode;
    out.mask = record.mask;
    return out;
}

TEST(CompactThreads, ConcurrentEncodingsMatchOneThread) {
    ASSERT_EQ(qrcode_getBufferSize(kVersion), kGridBytes);
    const std::vector<Job> jobs = makeJobs();
    std::vector<Outcome> expected;
    for (const Job& job : jobs) expected.push_back(encode(job));

    int successes = 0;
    for (const Outcome& o : expected) successes += o.result == 0 ? 1 : 0;
    ASSERT_GT(successes, 30);  // most jobs draw a symbol, a few are refused

    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::atomic<int> ready{0};
    std::vector<int> mismatches(kThreads, 0);
    std::vector<int> firstBadJob(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                // Each thread walks the jobs from its own starting point, so
                // different levels and modes are in flight at the same moment.
                for (size_t k = 0; k < jobs.size(); ++k) {
                    const size_t j = (k + static_cast<size_t>(t) * 5) % jobs.size();
                    if (!(encode(jobs[j]) == expected[j])) {
                        if (mismatches[t]++ == 0) firstBadJob[t] = static_cast<int>(j);
                    }
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0)
            << "thread " << t << " first differed on job " << firstBadJob[t] << " (ecc "
            << (firstBadJob[t] >= 0 ? int(jobs[firstBadJob[t]].ecc) : -1) << ")";
    }
}

}  // namespace
