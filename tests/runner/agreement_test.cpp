// SPDX-License-Identifier: MIT
// The two encoders must draw module-identical symbols far beyond the twelve
// cases of run-tests: seeded random texts of every length up to the capacity,
// in each mode and at each level of version 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>

#include "QrCode.hpp"
#include "check.hpp"
#include "facts.hpp"
#include "reference_levels.hpp"
#include "sample_texts.hpp"
#include "tamsel.h"

namespace {

using tessel::QrCode;

// The characters of each mode's texts; nullptr: any byte but NUL.
const char* const ALPHABETS[3] = {"0123456789", qrtest::kAlphanumericSet, nullptr};

constexpr int TEXTS_PER_CASE = 2000;

using qrtest::escaped;

class Agreement : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Agreement, RandomTextsOfEveryLengthGiveIdenticalSymbols) {
    const int level = std::get<0>(GetParam());
    const int mode = std::get<1>(GetParam());
    const char* const alphabet = ALPHABETS[mode];
    const int capacity = static_cast<int>(qrtest::capacity(mode, 3, level));
    std::mt19937 rng(static_cast<std::uint32_t>(1000 * level + mode));
    const std::size_t alphabetSize = alphabet ? std::char_traits<char>::length(alphabet) : 0;

    int failures = 0;
    for (int i = 0; i < TEXTS_PER_CASE && failures < 5; i++) {
        // Lengths cycle through 1 .. capacity, so every length is met many times.
        // The empty text is left out: the reference encoder writes no segment
        // for it, the compact one a numeric segment of count 0 (both read as "").
        const int length = 1 + i % capacity;
        std::string text;
        for (int k = 0; k < length; k++) {
            text += alphabet ? alphabet[rng() % alphabetSize] : static_cast<char>(1 + rng() % 255);
        }

        const QrCode reference = QrCode::encodeText(text.c_str(), 3, qrtest::referenceLevel(level));
        QRCode record;
        std::uint8_t grid[QRCODE_BUFFER_SIZE(3)];
        ASSERT_EQ(qrcode_getBufferSize(3), sizeof grid);
        ASSERT_EQ(qrcode_initText(&record, grid, 3, static_cast<std::uint8_t>(level), text.c_str()),
                  0)
            << "\"" << escaped(text) << "\"";
        if (check(reference, &record) == 0)
            continue;

        failures++;
        std::string where = "sizes differ";
        for (int y = -4; y < reference.size + 4 && where == "sizes differ"; y++) {
            for (int x = -4; x < reference.size + 4; x++) {
                if ((reference.getModule(x, y) != 0) !=
                    qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                     static_cast<std::uint8_t>(y))) {
                    where = "first difference at x=" + std::to_string(x) + ", y=" + std::to_string(y);
                    break;
                }
            }
        }
        ADD_FAILURE() << qrtest::kModeNames[mode] << " text \"" << escaped(text) << "\" (length " << length
                      << ") at level " << level << ": " << where << "; masks "
                      << reference.getMask() << " and " << static_cast<int>(record.mask);
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    static const char* const levelNames[4] = {"Low", "Medium", "Quartile", "High"};
    static const char* const modeNames[3] = {"Numeric", "Alphanumeric", "Byte"};
    return std::string(levelNames[std::get<0>(info.param)]) + modeNames[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Version3, Agreement,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)),
                         caseName);

}  // namespace
