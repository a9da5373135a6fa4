// SPDX-License-Identifier: MIT
// The masking stage scores whole rows at once and flips modules one mask
// pattern per loop. Here both are held, on random grids and on every mask
// trial of real symbols, to a module-by-module reading of the rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "mask_rules.hpp"
#include "test_access.hpp"

using tessel::QrCode;
using tessel::QrCodeTestAccess;
using Ecc = QrCode::Ecc;
using Grid = QrCodeTestAccess::Grid;

namespace {

// One module at a time, rule by rule.
int slowPenalty(const Grid& g) {
    return qrtest::plainPenalty(static_cast<int>(g.size()),
                                [&g](int x, int y) { return static_cast<bool>(g[y][x]); });
}

using qrtest::maskInverts;

// Dark with the given chance; some grids get long stripes and planted
// finder shapes, which random grids of a fair coin rarely hold.
Grid randomGrid(int n, std::mt19937& rng, double darkShare, bool planted) {
    std::bernoulli_distribution dark(darkShare);
    Grid g(n, std::vector<bool>(n));
    for (auto& row : g) {
        for (int x = 0; x < n; x++)
            row[x] = dark(rng);
    }
    if (planted) {
        std::uniform_int_distribution<int> pos(0, n - 1);
        static const char* const shapes[] = {"....#.###.#", "#.###.#....", "....#.###.#....",
                                             "#######", "......."};
        for (int k = 0; k < 3 * n; k++) {
            const std::string s = shapes[k % 5];
            const int a = pos(rng);
            const int b = pos(rng);
            for (int i = 0; i < static_cast<int>(s.size()) && b + i < n; i++) {
                if (k % 2 == 0)
                    g[a][b + i] = s[i] == '#';  // along row a
                else
                    g[b + i][a] = s[i] == '#';  // down column a
            }
        }
    }
    return g;
}

// Sides on both edges of one and of two 64-bit words: 61, 65, 125, 129.
const int VERSIONS[] = {1, 3, 11, 12, 27, 28, 40};

TEST(MaskingOracle, PenaltyOfRandomGridsMatchesAModuleByModuleReading) {
    std::mt19937 rng(20261222);
    for (const int version : VERSIONS) {
        QrCode qr = QrCode::encodeText("", version, Ecc::LOW);
        for (int trial = 0; trial < 24; trial++) {
            const double share = trial % 3 == 0 ? 0.5 : trial % 3 == 1 ? 0.15 : 0.85;
            const Grid g = randomGrid(qr.size, rng, share, trial % 2 == 1);
            QrCodeTestAccess::setModules(qr, g);
            ASSERT_EQ(QrCodeTestAccess::penalty(qr), slowPenalty(g))
                << "version " << version << ", trial " << trial;
        }
    }
}

TEST(MaskingOracle, EveryMaskTrialOfRealSymbolsMatches) {
    for (const int version : VERSIONS) {
        for (const Ecc* level : {&Ecc::LOW, &Ecc::HIGH}) {
            const std::string text = "TRIAL" + std::to_string(version);  // fits version 1, HIGH
            const QrCode qr = QrCode::encodeText(text.c_str(), version, *level);
            QrCode copy(qr, qr.getMask());
            QrCodeTestAccess::applyMask(copy, copy.getMask());  // unmasked
            for (int m = 0; m < 8; m++) {
                QrCodeTestAccess::drawFormatBits(copy, m);
                QrCodeTestAccess::applyMask(copy, m);
                EXPECT_EQ(QrCodeTestAccess::penalty(copy),
                          slowPenalty(QrCodeTestAccess::modules(copy)))
                    << "version " << version << ", mask " << m;
                QrCodeTestAccess::applyMask(copy, m);
            }
        }
    }
}

TEST(MaskingOracle, ApplyMaskFlipsExactlyThePatternOutsideFunctionModules) {
    std::mt19937 rng(9);
    for (const int version : VERSIONS) {
        QrCode qr = QrCode::encodeText("", version, Ecc::MEDIUM);
        const int n = qr.size;
        for (int m = 0; m < 8; m++) {
            const Grid before = randomGrid(n, rng, 0.5, false);
            const Grid function = randomGrid(n, rng, 0.3, false);
            QrCodeTestAccess::setModules(qr, before);
            QrCodeTestAccess::setFunctionModules(qr, function);
            QrCodeTestAccess::applyMask(qr, m);
            const Grid& after = QrCodeTestAccess::modules(qr);
            for (int y = 0; y < n; y++) {
                for (int x = 0; x < n; x++) {
                    const bool flip = maskInverts(m, x, y) && !function[y][x];
                    ASSERT_EQ(after[y][x], before[y][x] != flip)
                        << "version " << version << ", mask " << m << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
