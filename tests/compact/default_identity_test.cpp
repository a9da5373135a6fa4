// SPDX-License-Identifier: MIT
// The default build encodes exactly as the fixed-version-3 encoder it grew
// from: one digest over the results, records and grids of a seeded set of
// calls (every level, mode and length up to past capacity, versions and
// levels outside the contract too) must equal the digest that encoder gave.
// Refused records are digested without their size, and version 0 is not
// called: those are the two behaviours that changed on purpose.
#include "tamsel.h"

#include "facts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Digest {
    std::uint64_t value = 1469598103934665603ull;  // FNV-1a, 64 bits
    void add(std::uint8_t byte) {
        value ^= byte;
        value *= 1099511628211ull;
    }
    void add(const std::uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) add(bytes[i]);
    }
};

std::uint64_t digestOfSeededCalls() {
    const std::string alnum = qrtest::kAlphanumericSet;
    std::mt19937 rng(20261222);
    Digest d;
    for (int n = 0; n < 4000; ++n) {
        std::uint8_t version = 3;
        if (rng() % 8 == 0) version = std::uint8_t(1 + rng() % 255);
        std::uint8_t ecc = std::uint8_t(rng() % 4);
        if (rng() % 16 == 0) ecc = std::uint8_t(rng() % 256);
        const unsigned mode = rng() % 3;
        const std::size_t length = rng() % (mode == 0 ? 135 : mode == 1 ? 85 : 60);
        std::vector<std::uint8_t> data(length);
        for (std::uint8_t& b : data)
            b = mode == 0   ? std::uint8_t('0' + rng() % 10)
                : mode == 1 ? std::uint8_t(alnum[rng() % alnum.size()])
                            : std::uint8_t(rng() % 256);

        std::uint8_t grid[106];
        std::memset(grid, 0xA5, sizeof grid);
        QRCode record;
        std::memset(&record, 0x5A, sizeof record);
        const int8_t result = qrcode_initBytes(&record, grid, version, ecc, data.data(),
                                               static_cast<std::uint16_t>(length));
        d.add(std::uint8_t(result));
        d.add(record.version);
        if (result == 0) d.add(record.size);
        d.add(record.ecc);
        d.add(record.mode);
        d.add(record.mask);
        d.add(record.modules == grid ? 1 : 0);
        d.add(grid, sizeof grid);
    }
    return d.value;
}

// Printed by this test built against compact/tamsel.c of commit ae6114b, the
// last fixed-version-3 encoder.
constexpr std::uint64_t kDigestOfFixedVersionEncoder = 0xbf7da7356192b0cdull;

TEST(CompactDefaultBuild, EncodesAsTheFixedVersionEncoderDid) {
    EXPECT_EQ(digestOfSeededCalls(), kDigestOfFixedVersionEncoder);
}

}  // namespace
