// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "QrCode.hpp"
#include "facts.hpp"
#include "reference_levels.hpp"
#include "test_access.hpp"

using qrtest::thrownMessage;
using tessel::QrCode;
using tessel::QrCodeTestAccess;
using Bytes = std::vector<std::uint8_t>;
using Ecc = QrCode::Ecc;

namespace {

// Checks where each part of a symbol is drawn by reading finished grids back module by module.
// Most tests build a symbol of filler data with symbol(), read colours through getModule and ask
// isFunction whether a module is reserved for a pattern. The results are compared with tables from
// the standard or with coordinates worked out by hand. The codeword tests go below the public
// interface through QrCodeTestAccess: they take the mask off and draw chosen codewords, so that
// single bits can be located.
const auto& LEVELS = qrtest::kReferenceLevels;

QrCode symbol(int version, const Ecc& level = Ecc::LOW, int mask = 0) {
    // The constructor takes exactly the number of data codewords that the version and level hold,
    // so the length is computed and not fixed.
    return QrCode(version, level,
                  Bytes(static_cast<std::size_t>(QrCode::getNumDataCodewords(version, level)), 0x5A),
                  mask);
}

bool isFunction(const QrCode& qr, int x, int y) {
    // The grid is stored by rows, so y comes first here although getModule takes x first. at()
    // throws outside the grid, where getModule would quietly return 0.
    return QrCodeTestAccess::functionModules(qr).at(y).at(x);
}

// ISO/IEC 18004 Annex E, Table E.1.
const std::vector<int> ALIGNMENT[41] = {
    {}, {}, {6, 18}, {6, 22}, {6, 26}, {6, 30}, {6, 34},
    {6, 22, 38}, {6, 24, 42}, {6, 26, 46}, {6, 28, 50}, {6, 30, 54}, {6, 32, 58}, {6, 34, 62},
    {6, 26, 46, 66}, {6, 26, 48, 70}, {6, 26, 50, 74}, {6, 30, 54, 78}, {6, 30, 56, 82},
    {6, 30, 58, 86}, {6, 34, 62, 90},
    {6, 28, 50, 72, 94}, {6, 26, 50, 74, 98}, {6, 30, 54, 78, 102}, {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110}, {6, 30, 58, 86, 114}, {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122}, {6, 30, 54, 78, 102, 126}, {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134}, {6, 34, 60, 86, 112, 138}, {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150}, {6, 24, 50, 76, 102, 128, 154}, {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162}, {6, 26, 54, 82, 110, 138, 166}, {6, 30, 58, 86, 114, 142, 170},
};

TEST(AlignmentPatterns, PositionsMatchTheStandardsTableIncludingVersion32) {
    // The table is indexed by version; entry 0 is a filler and version 1 has no alignment pattern.
    // Version 32 is the one row whose first gap (6 to 34, 28) is wider than the rest (26), so a
    // spacing rule that suits the other rows can miss it.
    for (int v = 1; v <= 40; v++)
        EXPECT_EQ(QrCodeTestAccess::alignmentPositions(v), ALIGNMENT[v]) << "version " << v;
    for (int bad : {0, 41}) {
        EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::alignmentPositions(bad); }),
                  "Version number out of range");
    }
}

TEST(AlignmentPatterns, DrawnAtEveryCentreButTheThreeFinderCorners) {
    const QrCode qr = symbol(7);
    // Version 7 has positions 6, 22 and 38, which make nine pairs. (6, 6), (6, 38) and (38, 6)
    // fall on the finders, leaving these six.
    const std::pair<int, int> centres[] = {{6, 22}, {22, 6}, {22, 22}, {22, 38}, {38, 22}, {38, 38}};
    for (const auto& c : centres) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        for (int dy = -2; dy <= 2; dy++) {
            for (int dx = -2; dx <= 2; dx++) {
                // The larger of the two offsets is the distance in square rings: 0 is the dark
                // centre, 1 the light ring, 2 the dark border. So (1, -1) is light and (2, 0) is
                // dark.
                const bool ring = std::max(std::abs(dx), std::abs(dy)) == 1;
                EXPECT_EQ(qr.getModule(c.first + dx, c.second + dy), ring ? 0 : 1);
                EXPECT_TRUE(isFunction(qr, c.first + dx, c.second + dy));
            }
        }
    }
}

// Every module is either a function module or one of the raw data modules.
TEST(FunctionPatterns, LeaveExactlyTheRawDataModulesFree) {
    for (int v = 1; v <= 40; v++) {
        const QrCode qr = symbol(v);
        // Counts what the patterns leave over for codewords and remainder bits. Version 3 leaves
        // 567 modules: 70 codewords of 8 bits and 7 spare.
        int free = 0;
        for (int y = 0; y < qr.size; y++) {
            for (int x = 0; x < qr.size; x++)
                free += isFunction(qr, x, y) ? 0 : 1;
        }
        EXPECT_EQ(free, QrCode::getNumRawDataModules(v)) << "version " << v;
    }
}

TEST(FunctionPatterns, FindersSeparatorsTimingAndTheDarkModule) {
    // Top-left finder with its separator, rows 0 to 7, columns 0 to 7.
    const char* const corner[8] = {"#######.", "#.....#.", "#.###.#.", "#.###.#.",
                                   "#.###.#.", "#.....#.", "#######.", "........"};
    // Version 1 has no alignment pattern, 7 is the first with version information and 40 is the
    // largest.
    for (int v : {1, 3, 7, 40}) {
        SCOPED_TRACE("version " + std::to_string(v));
        const QrCode qr = symbol(v, Ecc::HIGH, 3);
        const int s = qr.size;
        for (int i = 0; i < 8; i++) {
            for (int j = 0; j < 8; j++) {
                const int dark = corner[i][j] == '#' ? 1 : 0;
                EXPECT_EQ(qr.getModule(j, i), dark);              // top left
                EXPECT_EQ(qr.getModule(s - 1 - j, i), dark);      // top right, mirrored
                EXPECT_EQ(qr.getModule(j, s - 1 - i), dark);      // bottom left, mirrored
                EXPECT_TRUE(isFunction(qr, j, i) && isFunction(qr, s - 1 - j, i) &&
                            isFunction(qr, j, s - 1 - i));
            }
        }
        // The separators end at 7 and begin again at s - 8, so timing runs between them: 8 to 12
        // in version 1. Alignment patterns crossing these lines do not disturb the check, because
        // their centres have even coordinates and their dark and light modules alternate in step
        // with the timing.
        for (int i = 8; i <= s - 9; i++) {
            EXPECT_EQ(qr.getModule(6, i), i % 2 == 0 ? 1 : 0) << "column 6 row " << i;
            EXPECT_EQ(qr.getModule(i, 6), i % 2 == 0 ? 1 : 0) << "row 6 column " << i;
        }
        // This module is dark whatever the level and mask. It sits just above the second format
        // copy's part in column 8.
        EXPECT_EQ(qr.getModule(8, s - 8), 1);
        EXPECT_TRUE(isFunction(qr, 8, s - 8));
        // Bottom-right corner region carries data, not a finder.
        EXPECT_FALSE(isFunction(qr, s - 1, s - 1));
    }
}

// The 15-bit word read back from one copy of the format information.
int readFormat(const QrCode& qr, bool second) {
    const int s = qr.size;
    int word = 0;
    for (int i = 0; i < 15; i++) {
        int x, y;
        if (!second) {
            // Bit 0 is at the top of column 8. Row 6 and column 6 belong to the timing patterns,
            // so bit 6 moves on to row 7 and bit 9 continues at x = 5, down to x = 0 for bit 14.
            if (i <= 5) { x = 8; y = i; }
            else if (i == 6) { x = 8; y = 7; }
            else if (i == 7) { x = 8; y = 8; }
            else if (i == 8) { x = 7; y = 8; }
            else { x = 14 - i; y = 8; }
        } else {
            // Bits 0 to 7 run left from the right edge along row 8, then bits 8 to 14 go down
            // column 8 from row s - 7. In version 3 bit 0 is at (28, 8) and bit 8 at (8, 22).
            if (i <= 7) { x = s - 1 - i; y = 8; }
            else { x = 8; y = s - 15 + i; }
        }
        EXPECT_TRUE(isFunction(qr, x, y));
        word |= qr.getModule(x, y) << i;
    }
    return word;
}

TEST(FormatInformation, BothCopiesCarryTheStandardsWordForEveryLevelAndMask) {
    for (const Ecc* level : LEVELS) {
        const QrCode base = symbol(3, *level, 0);
        for (int m = 0; m < 8; m++) {
            SCOPED_TRACE("level " + std::to_string(level->ordinal) + " mask " + std::to_string(m));
            // The copy is made with another mask, so this also covers replacing the format bits of
            // a finished symbol: a module left from mask 0 would spoil the word.
            const QrCode qr(base, m);
            EXPECT_EQ(readFormat(qr, false), qrtest::kFormatWords[level->ordinal][m]);
            EXPECT_EQ(readFormat(qr, true), qrtest::kFormatWords[level->ordinal][m]);
        }
    }
}

TEST(VersionInformation, BothBlocksCarryTheStandardsWordFromVersion7) {
    // ISO/IEC 18004 Annex D, Table D.1, versions 7 to 40.
    const int words[41] = {
        0, 0, 0, 0, 0, 0, 0, 0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847,
        0x0E60D, 0x0F928, 0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6, 0x15683, 0x168C9,
        0x177EC, 0x18EC4, 0x191E1, 0x1AFAB, 0x1B08E, 0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250,
        0x209D5, 0x216F0, 0x228BA, 0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69};
    for (int v = 1; v <= 40; v++) {
        SCOPED_TRACE("version " + std::to_string(v));
        const QrCode qr = symbol(v);
        const int s = qr.size;
        int upperRight = 0;
        int lowerLeft = 0;
        bool allFunction = true;
        for (int i = 0; i < 18; i++) {
            // The block is 3 modules wide and 6 high, filled from the lowest bit. In version 7,
            // with s = 45, bit 4 is at (35, 1). The lower left block is the same with x and y
            // swapped.
            const int a = s - 11 + i % 3;
            const int b = i / 3;
            upperRight |= qr.getModule(a, b) << i;
            lowerLeft |= qr.getModule(b, a) << i;
            allFunction = allFunction && isFunction(qr, a, b) && isFunction(qr, b, a);
        }
        if (v >= 7) {
            EXPECT_TRUE(allFunction);
            // The top six bits of each word are the version number: 0x07C94 >> 12 is 7 and 0x28C69
            // >> 12 is 40.
            EXPECT_EQ(upperRight, words[v]);
            EXPECT_EQ(lowerLeft, words[v]);
        } else {
            // Below version 7 those modules carry data.
            EXPECT_FALSE(isFunction(qr, s - 11, 0));
            EXPECT_FALSE(isFunction(qr, 0, s - 11));
        }
    }
}

// The unmasked grid of a symbol whose codewords are all 0xFF except one.
QrCode unmaskedWithCodewords(int version, const Bytes& codewords) {
    QrCode qr = symbol(version);
    // Masking is an exclusive or, so applying the symbol's own mask again removes it. It has to
    // come before the drawing, or it would flip the new codewords instead.
    QrCodeTestAccess::applyMask(qr, qr.getMask());
    QrCodeTestAccess::drawCodewords(qr, codewords);
    return qr;
}

TEST(DrawCodewords, FirstCodewordsFollowTheZigzagFromTheBottomRight) {
    // Version 1: codeword 0 fills the 2 x 4 block at the bottom right, bits
    // right then left, upwards; codeword 3 turns at the top and runs down.
    for (const int cw : {0, 3}) {
        // Version 1 has 26 codewords in total, error correction included, and drawCodewords takes
        // no other length.
        Bytes codewords(26, 0);
        codewords[cw] = 0x80;  // only its first bit
        const QrCode qr = unmaskedWithCodewords(1, codewords);
        // The rightmost column pair is free from row 20 up to row 9: 12 rows of 2 modules, which
        // hold codewords 0, 1 and 2. Codeword 3 therefore starts in the next pair at (18, 9) and
        // runs down.
        const std::pair<int, int> first = cw == 0 ? std::make_pair(20, 20) : std::make_pair(18, 9);
        for (int y = 0; y < 21; y++) {
            for (int x = 0; x < 21; x++) {
                if (!isFunction(qr, x, y)) {
                    // All other free modules must be light, which also shows that zero bits
                    // overwrite the filler data drawn earlier.
                    EXPECT_EQ(qr.getModule(x, y), (x == first.first && y == first.second) ? 1 : 0)
                        << "codeword " << cw << " at " << x << "," << y;
                }
            }
        }
    }
    // The eight bits of codeword 0, most significant first.
    const std::pair<int, int> order[8] = {{20, 20}, {19, 20}, {20, 19}, {19, 19},
                                          {20, 18}, {19, 18}, {20, 17}, {19, 17}};
    for (int bit = 0; bit < 8; bit++) {
        Bytes codewords(26, 0);
        // Sets one bit at a time: bit 3 gives 0x10, expected at (19, 19).
        codewords[0] = static_cast<std::uint8_t>(0x80 >> bit);
        const QrCode qr = unmaskedWithCodewords(1, codewords);
        EXPECT_EQ(qr.getModule(order[bit].first, order[bit].second), 1) << "bit " << bit;
    }
}

TEST(DrawCodewords, Version3LeavesItsSevenRemainderModulesLight) {
    const QrCode qr = unmaskedWithCodewords(3, Bytes(70, 0xFF));
    // The end of the zigzag, in columns 0 and 1 going down to the row above the lower left
    // separator. The 560 codeword bits stop at (1, 17), so the first spare module is (0, 17).
    const std::pair<int, int> remainder[7] = {{0, 17}, {1, 18}, {0, 18}, {1, 19},
                                              {0, 19}, {1, 20}, {0, 20}};
    int light = 0;
    for (int y = 0; y < 29; y++) {
        for (int x = 0; x < 29; x++) {
            if (!isFunction(qr, x, y) && qr.getModule(x, y) == 0)
                light++;
        }
    }
    // With every codeword bit dark, exactly seven light modules, together with the seven positions
    // checked below, leave no room for a light module elsewhere.
    EXPECT_EQ(light, 7);
    for (const auto& r : remainder)
        EXPECT_EQ(qr.getModule(r.first, r.second), 0) << r.first << "," << r.second;
}

TEST(DrawCodewords, RefusesAWrongLengthAndWritesNothing) {
    for (const std::size_t len : {69u, 71u, 0u}) {
        QrCode qr = symbol(3);
        // auto makes a full copy of the grid here, so the later comparison is with the state
        // before the call.
        const auto before = QrCodeTestAccess::modules(qr);
        EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::drawCodewords(qr, Bytes(len, 0xFF)); }),
                  "Invalid argument");
        EXPECT_EQ(QrCodeTestAccess::modules(qr), before);
    }
}

TEST(FormatInformation, AFormatWordWiderThan15BitsIsAnAssertion) {
    QrCode qr = symbol(3, Ecc::QUARTILE);
    // The word has five data bits, two for the level and three for the mask, above ten check bits.
    // 32 needs a sixth data bit. The call goes through the test access because the constructors
    // already refuse such a mask.
    EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::drawFormatBits(qr, 32); }),
              "Assertion error");
}

}  // namespace
