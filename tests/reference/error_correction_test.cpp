// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "reference_levels.hpp"
#include "test_access.hpp"

using qrtest::thrownMessage;
using tessel::QrCode;
using tessel::QrCodeTestAccess;
using Bytes = std::vector<std::uint8_t>;
using Ecc = QrCode::Ecc;

namespace {

const auto& LEVELS = qrtest::kReferenceLevels;

// GF(2^8) modulo 0x11D through exponent and logarithm tables: a different
// route to the same field than the encoder's bitwise product.
struct Field {
    // Two logarithms add up to at most 254 + 254 = 508, so holding the powers twice spares mul a
    // reduction modulo 255. Zero has no logarithm: log[0] keeps its initial 0, and mul must test
    // for zero before it looks there.
    std::array<int, 512> exp{};
    std::array<int, 256> log{};
    Field() {
        int x = 1;
        for (int i = 0; i < 255; i++) {
            exp[i] = exp[i + 255] = x;
            log[x] = i;
            // Steps to the next power of alpha = 2. A result of more than 8 bits is reduced: 0x80
            // doubles to 0x100, and xor with 0x11D leaves 0x1D.
            x <<= 1;
            if (x & 0x100)
                x ^= 0x11D;
        }
    }
    int mul(int a, int b) const { return (a == 0 || b == 0) ? 0 : exp[log[a] + log[b]]; }
    // The codeword polynomial (first byte the highest power) at alpha^i.
    int eval(const Bytes& poly, int i) const {
        // Horner's rule: multiply by alpha^i, then add the next coefficient by xor. A result of 0
        // means that alpha^i is a root, which lets the tests check a codeword without a second
        // remainder routine.
        int result = 0;
        for (const std::uint8_t c : poly)
            result = mul(result, exp[i % 255]) ^ c;
        return result;
    }
};

const Field FIELD;

TEST(ReedSolomonMultiply, AgreesWithLogarithmTablesForEveryPair) {
    EXPECT_EQ(QrCodeTestAccess::multiply(0x02, 0x80), 0x1D);
    EXPECT_EQ(QrCodeTestAccess::multiply(0x03, 0x07), 0x09);
    EXPECT_EQ(QrCodeTestAccess::multiply(0x53, 0xCA), 0x8F);
    for (int x = 0; x < 256; x++) {
        for (int y = 0; y < 256; y++) {
            const int got = QrCodeTestAccess::multiply(static_cast<std::uint8_t>(x),
                                                       static_cast<std::uint8_t>(y));
            if (got != FIELD.mul(x, y)) {
                ADD_FAILURE() << x << " * " << y << " = " << got << ", not " << FIELD.mul(x, y);
                return;
            }
        }
    }
}

TEST(ReedSolomonGenerator, CoefficientsOfSmallDegrees) {
    // The remainder of the one-byte message 1 is x^n mod g(x): g's low coefficients.
    EXPECT_EQ(QrCodeTestAccess::remainder(1, {1}), (Bytes{0x01}));
    // (x + 1)(x + 2) is x^2 + 3x + 2 in this field; the leading 1 is left out and the highest
    // remaining power comes first.
    EXPECT_EQ(QrCodeTestAccess::remainder(2, {1}), (Bytes{0x03, 0x02}));
    EXPECT_EQ(QrCodeTestAccess::remainder(7, {1}),
              (Bytes{0x7F, 0x7A, 0x9A, 0xA4, 0x0B, 0x44, 0x75}));
    // No data and all-zero data both leave a remainder of zeros, still as long as the degree.
    EXPECT_EQ(QrCodeTestAccess::remainder(10, {}), Bytes(10, 0));
    EXPECT_EQ(QrCodeTestAccess::remainder(10, Bytes(16, 0)), Bytes(10, 0));
}

TEST(ReedSolomonGenerator, DegreeMustBe1To255) {
    for (int bad : {0, 256, -1}) {
        EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::remainder(bad, {}); }),
                  "Degree out of range")
            << bad;
    }
    EXPECT_EQ(QrCodeTestAccess::remainder(255, {1}).size(), 255u);
}

TEST(ReedSolomonRemainder, IsoWorkedExampleVersion1Medium) {
    // Six bytes carry the eight digits: 4 mode bits, 10 count bits, 27 digit bits and the
    // terminator, filled up to 48 bits. Ten alternating pad bytes complete the 16 data codewords.
    const Bytes data{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                     0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const Bytes ecc{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    EXPECT_EQ(QrCodeTestAccess::remainder(10, data), ecc);

    // This symbol has a single block, so interleaving changes nothing and the result is the data
    // followed by the remainder.
    const QrCode qr = QrCode::encodeText("01234567", 1, Ecc::MEDIUM);
    Bytes expected = data;
    expected.insert(expected.end(), ecc.begin(), ecc.end());
    EXPECT_EQ(QrCodeTestAccess::appendErrorCorrection(qr, data), expected);
}

TEST(ReedSolomonRemainder, CodewordsHaveTheGeneratorsRootsForEveryUsedDegree) {
    std::mt19937 rng(18004);
    for (int degree : {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 68}) {
        for (int len : {1, 13, 19, 123}) {
            Bytes codeword(static_cast<std::size_t>(len));
            for (std::uint8_t& b : codeword)
                b = static_cast<std::uint8_t>(rng());
            // Appending the remainder makes the polynomial divisible by the generator, so it must
            // vanish at alpha^0 up to alpha^(degree - 1). The lengths include messages shorter
            // than the degree.
            const Bytes rem = QrCodeTestAccess::remainder(degree, codeword);
            codeword.insert(codeword.end(), rem.begin(), rem.end());
            for (int i = 0; i < degree; i++)
                EXPECT_EQ(FIELD.eval(codeword, i), 0) << "degree " << degree << " root " << i;
        }
    }
}

// Block structure and interleaving, derived here from the tables' block
// count the way the standard lays it out: short blocks first, then data
// columns across all blocks, then error-correction columns.
TEST(AppendErrorCorrection, SplitsAndInterleavesEveryVersionAndLevel) {
    for (int v = 1; v <= 40; v++) {
        for (const Ecc* level : LEVELS) {
            SCOPED_TRACE("version " + std::to_string(v) + " level " +
                         std::to_string(level->ordinal));
            const QrCode qr(v, *level,
                            Bytes(static_cast<std::size_t>(QrCode::getNumDataCodewords(v, *level)), 0),
                            0);
            const int numData = QrCode::getNumDataCodewords(v, *level);
            const int total = QrCode::getNumRawDataModules(v) / 8;
            const int blocks = QrCodeTestAccess::ecBlocks(level->ordinal, v);
            // For version 5, QUARTILE: (134 - 62) / 4 = 18 error-correction codewords per block,
            // 62 % 4 = 2 long blocks, and 62 / 4 = 15 data codewords in a short one.
            const int eccLen = (total - numData) / blocks;
            const int longBlocks = numData % blocks;
            const int shortData = numData / blocks;

            Bytes data(static_cast<std::size_t>(numData));
            for (int i = 0; i < numData; i++)
                data[i] = static_cast<std::uint8_t>(i * 7 + v);
            const Bytes all = QrCodeTestAccess::appendErrorCorrection(qr, data);
            ASSERT_EQ(all.size(), static_cast<std::size_t>(total));

            std::vector<Bytes> blockData;
            std::size_t next = 0;
            for (int b = 0; b < blocks; b++) {
                // The last longBlocks blocks take one codeword more; when the division is even,
                // none does.
                const std::size_t len = shortData + (b >= blocks - longBlocks ? 1 : 0);
                blockData.emplace_back(data.begin() + next, data.begin() + next + len);
                next += len;
            }
            ASSERT_EQ(next, data.size());
            Bytes expectedData;
            // Runs one column past the short blocks, where only the long ones still have a
            // codeword to give.
            for (int c = 0; c <= shortData; c++) {
                for (const Bytes& block : blockData) {
                    if (c < static_cast<int>(block.size()))
                        expectedData.push_back(block[c]);
                }
            }
            ASSERT_TRUE(std::equal(expectedData.begin(), expectedData.end(), all.begin()));
            // Collects each block's error-correction codewords with a stride of blocks, then tests
            // the roots of the whole block, so a codeword put in the wrong block shows up.
            for (int b = 0; b < blocks; b++) {
                Bytes codeword = blockData[b];
                for (int j = 0; j < eccLen; j++)
                    codeword.push_back(all[numData + j * blocks + b]);
                for (int i = 0; i < eccLen; i++)
                    ASSERT_EQ(FIELD.eval(codeword, i), 0) << "block " << b << " root " << i;
            }
        }
    }
}

TEST(AppendErrorCorrection, Version5QuartileEndsItsDataWithTheLongBlocks) {
    const QrCode qr(5, Ecc::QUARTILE, Bytes(62, 0), 0);
    // Each value is its own index, so an output byte tells which data codeword it came from.
    Bytes data(62);
    for (int i = 0; i < 62; i++)
        data[i] = static_cast<std::uint8_t>(i);
    const Bytes all = QrCodeTestAccess::appendErrorCorrection(qr, data);
    ASSERT_EQ(all.size(), 134u);
    // Blocks of 15, 15, 16, 16 data codewords starting at 0, 15, 30, 46.
    const Bytes head{0, 15, 30, 46, 1, 16, 31, 47, 2, 17, 32, 48};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin()));
    EXPECT_EQ(all[56], 14);
    EXPECT_EQ(all[57], 29);
    EXPECT_EQ(all[58], 44);
    EXPECT_EQ(all[59], 60);
    // Column 15 exists only in the two long blocks, so their last codewords stand side by side.
    EXPECT_EQ(all[60], 45);
    EXPECT_EQ(all[61], 61);
    // Then 18 error-correction codewords per block, interleaved.
    const Bytes block4(data.begin() + 46, data.end());
    const Bytes ecc4 = QrCodeTestAccess::remainder(18, block4);
    // The fourth block has offset 3 in each group of four; its last codeword is at 62 + 17 * 4 + 3
    // = 133, the final byte.
    for (int j = 0; j < 18; j++)
        EXPECT_EQ(all[62 + j * 4 + 3], ecc4[j]) << j;
}

TEST(AppendErrorCorrection, RefusesAWrongNumberOfDataCodewords) {
    // Version 5 at QUARTILE takes 62 data codewords; one fewer and one more must both be refused.
    const QrCode qr = QrCode::encodeText("1", 5, Ecc::QUARTILE);
    EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::appendErrorCorrection(qr, Bytes(61, 0)); }),
              "Invalid argument");
    EXPECT_EQ(thrownMessage([&] { QrCodeTestAccess::appendErrorCorrection(qr, Bytes(63, 0)); }),
              "Invalid argument");
}

}  // namespace
