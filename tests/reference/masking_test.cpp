// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "test_access.hpp"

using qrtest::thrownMessage;
using tessel::QrCode;
using tessel::QrCodeTestAccess;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;
using Ecc = QrCode::Ecc;
using Grid = QrCodeTestAccess::Grid;

namespace {

const int SIDE = 29;

Grid uniform(bool dark) {
    return Grid(SIDE, std::vector<bool>(SIDE, dark));
}

// Dark where x + y is even: no runs, no blocks, no finder shapes, 421 dark.
Grid checkerboard() {
    Grid g = uniform(false);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++)
            g[y][x] = (x + y) % 2 == 0;
    }
    return g;
}

Grid transpose(const Grid& g) {
    Grid t = g;
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++)
            t[x][y] = g[y][x];
    }
    return t;
}

// Row 0 of the checkerboard replaced from x = 0 on by a pattern of '#' and '.'.
Grid checkerboardWithRow0(const std::string& pattern) {
    Grid g = checkerboard();
    for (std::size_t x = 0; x < pattern.size(); x++)
        g[0][x] = pattern[x] == '#';
    return g;
}

int penaltyOf(const Grid& grid) {
    QrCode qr = QrCode::encodeText("", 3, Ecc::LOW);
    QrCodeTestAccess::setModules(qr, grid);
    return QrCodeTestAccess::penalty(qr);
}

TEST(PenaltyScore, UniformGridsAndTheCheckerboard) {
    // Rows 29 * 27 + columns 29 * 27 + 28 * 28 blocks * 3 + balance 90.
    EXPECT_EQ(penaltyOf(uniform(false)), 783 + 783 + 2352 + 90);
    EXPECT_EQ(penaltyOf(uniform(true)), 783 + 783 + 2352 + 90);
    EXPECT_EQ(penaltyOf(checkerboard()), 0);
}

TEST(PenaltyScore, RunsCostThreeAtFiveAndOneMorePerModule) {
    // A run from x = 0 in the colour opposite to the module that follows it.
    for (const auto& c : {std::make_pair(4, 0), std::make_pair(5, 3), std::make_pair(6, 4),
                          std::make_pair(11, 9), std::make_pair(29, 27)}) {
        const int len = c.first;
        Grid g = checkerboard();
        const bool colour = len < SIDE ? !g[9][len] : true;
        for (int x = 0; x < len; x++)
            g[9][x] = colour;
        EXPECT_EQ(penaltyOf(g), c.second) << "row run of " << len;
        EXPECT_EQ(penaltyOf(transpose(g)), c.second) << "column run of " << len;
    }
}

TEST(PenaltyScore, EachTwoByTwoBlockCostsThree) {
    Grid g = checkerboard();
    g[10][11] = g[11][10] = true;  // with the dark (10,10) and (11,11)
    EXPECT_EQ(penaltyOf(g), 3);
}

TEST(PenaltyScore, FinderLikePatternsNeedFourLightModulesOnOneSide) {
    struct Case {
        const char* row0;
        int penalty;
    };
    const Case cases[] = {
        {"....#.###.#", 40},        // light side first
        {"#.###.#....#", 40},       // light side after, against the left edge
        {"#.###.#", 0},             // the edge does not count as light
        {"#....#.###.#....", 80},   // one window each side: charged twice
        {"#...#.###.#", 0},         // three light are not enough
        {"#....#.##.#", 0},         // wrong ratio
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row0);
        const Grid g = checkerboardWithRow0(c.row0);
        EXPECT_EQ(penaltyOf(g), c.penalty);
        EXPECT_EQ(penaltyOf(transpose(g)), c.penalty);
    }
}

TEST(PenaltyScore, BalanceCostsTenPerFivePercentOutside45To55) {
    // Isolated flips on a checkerboard add or remove dark modules without
    // making any run, block or finder shape: only rule 4 responds.
    // Light modules at (1 mod 4, 0 mod 4) turn dark; dark ones at (0 mod 4,
    // 0 mod 4) and then (2 mod 4, 2 mod 4) turn light.
    const auto withDark = [](int dark) {
        Grid g = checkerboard();
        int count = 421;
        const std::pair<int, int> starts[] = {
            dark > count ? std::make_pair(1, 0) : std::make_pair(0, 0),
            dark > count ? std::make_pair(1, 0) : std::make_pair(2, 2)};
        for (int s = 0; s < (dark > count ? 1 : 2); s++) {
            for (int y = starts[s].second; y < SIDE && count != dark; y += 4) {
                for (int x = starts[s].first; x < SIDE && count != dark; x += 4) {
                    g[y][x] = !g[y][x];
                    count += g[y][x] ? 1 : -1;
                }
            }
        }
        EXPECT_EQ(count, dark);
        return g;
    };
    const std::pair<int, int> cases[] = {
        {379, 0},   // 45.07 %
        {378, 10},  // 44.95 %
        {462, 0},   // 54.93 %
        {463, 10},  // 55.05 %
        {337, 10},  // 40.07 %
        {336, 20},  // 39.95 %
        {315, 20},  // 37.46 %
        {421, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(penaltyOf(withDark(c.first)), c.second) << c.first << " dark";
}

// The top-left 6 x 6 modules each mask inverts ('#'), x across, y down.
TEST(ApplyMask, InvertsTheStandardsPatterns) {
    const char* const patterns[8][6] = {
        {"#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"},
        {"######", "......", "######", "......", "######", "......"},
        {"#..#..", "#..#..", "#..#..", "#..#..", "#..#..", "#..#.."},
        {"#..#..", "..#..#", ".#..#.", "#..#..", "..#..#", ".#..#."},
        {"###...", "###...", "...###", "...###", "###...", "###..."},
        {"######", "#.....", "#..#..", "#.#.#.", "#..#..", "#....."},
        {"######", "###...", "##.##.", "#.#.#.", "#.##.#", "#...##"},
        {"#.#.#.", "...###", "#...##", ".#.#.#", "###...", ".###.."},
    };
    for (int m = 0; m < 8; m++) {
        QrCode qr = QrCode::encodeText("", 3, Ecc::LOW);
        QrCodeTestAccess::setModules(qr, uniform(false));
        QrCodeTestAccess::setFunctionModules(qr, uniform(false));
        QrCodeTestAccess::applyMask(qr, m);
        for (int y = 0; y < 6; y++) {
            for (int x = 0; x < 6; x++)
                EXPECT_EQ(qr.getModule(x, y), patterns[m][y][x] == '#' ? 1 : 0)
                    << "mask " << m << " at " << x << "," << y;
        }
    }
}

TEST(ApplyMask, TwiceRestoresTheGridAndFunctionModulesNeverChange) {
    QrCode qr = QrCode::encodeText("Hello", 3, Ecc::MEDIUM);
    const Grid before = QrCodeTestAccess::modules(qr);
    const Grid& function = QrCodeTestAccess::functionModules(qr);
    for (int m = 0; m < 8; m++) {
        QrCodeTestAccess::applyMask(qr, m);
        const Grid& masked = QrCodeTestAccess::modules(qr);
        bool changedSomething = false;
        for (int y = 0; y < SIDE; y++) {
            for (int x = 0; x < SIDE; x++) {
                if (function[y][x])
                    ASSERT_EQ(masked[y][x], before[y][x]) << "mask " << m;
                else
                    changedSomething = changedSomething || masked[y][x] != before[y][x];
            }
        }
        EXPECT_TRUE(changedSomething) << "mask " << m;
        QrCodeTestAccess::applyMask(qr, m);
        EXPECT_EQ(QrCodeTestAccess::modules(qr), before) << "mask " << m;
    }
    for (int bad : {-1, 8}) {
        EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::applyMask(qr, bad); }),
                  "Mask value out of range");
    }
    for (int bad : {-2, 8}) {
        EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::handleConstructorMasking(qr, bad); }),
                  "Assertion error");
    }
}

// The automatic choice is the first mask of lowest trial penalty. Among
// these texts some have two masks tied for the lowest; the lower must win.
TEST(MaskChoice, LowestPenaltyWinsAndTiesGoToTheLowerMask) {
    int ties = 0;
    for (int i = 0; i < 300; i++) {
        const std::string text = "TIE" + std::to_string(i);
        const QrCode qr = QrCode::encodeText(text.c_str(), 1, Ecc::LOW);
        int best = 0;
        int bestPenalty = QrCodeTestAccess::trialPenalty(qr, 0);
        bool tied = false;
        for (int m = 1; m < 8; m++) {
            const int p = QrCodeTestAccess::trialPenalty(qr, m);
            if (p < bestPenalty) {
                best = m;
                bestPenalty = p;
                tied = false;
            } else if (p == bestPenalty) {
                tied = true;
            }
        }
        ASSERT_EQ(qr.getMask(), best) << text;
        ties += tied ? 1 : 0;
    }
    EXPECT_GE(ties, 3);
}

TEST(CopyWithNewMask, MatchesASymbolBuiltWithThatMask) {
    const std::vector<QrSegment> segs = QrSegment::makeSegments("HELLO WORLD");
    const QrCode automatic = QrCode::encodeSegments(segs, Ecc::QUARTILE, 3, 3, -1, false);

    const QrCode again(automatic, -1);
    EXPECT_EQ(again.getMask(), automatic.getMask());
    EXPECT_EQ(QrCodeTestAccess::modules(again), QrCodeTestAccess::modules(automatic));

    for (int m = 0; m < 8; m++) {
        const QrCode copy(automatic, m);
        const QrCode direct = QrCode::encodeSegments(segs, Ecc::QUARTILE, 3, 3, m, false);
        EXPECT_EQ(copy.getMask(), m);
        EXPECT_EQ(&copy.errorCorrectionLevel, &Ecc::QUARTILE);
        EXPECT_EQ(copy.version, 3);
        EXPECT_EQ(QrCodeTestAccess::modules(copy), QrCodeTestAccess::modules(direct)) << m;
        EXPECT_EQ(QrCodeTestAccess::functionModules(copy),
                  QrCodeTestAccess::functionModules(direct));
        // And back from a fixed mask to the automatic choice.
        EXPECT_EQ(QrCodeTestAccess::modules(QrCode(copy, -1)),
                  QrCodeTestAccess::modules(automatic));
    }
    for (int bad : {8, -2}) {
        EXPECT_EQ(thrownMessage([&] { QrCode(automatic, bad); }), "Mask value out of range")
            << bad;
    }
}

}  // namespace
