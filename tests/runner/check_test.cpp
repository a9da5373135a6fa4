// SPDX-License-Identifier: MIT
// check() counts the positions at which the two symbols differ, over the
// symbol and a border of four modules, and marks a size mismatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "QrCode.hpp"
#include "module_counts.hpp"
#include "check.hpp"
#include "tamsel.h"

namespace {

using qrtest::darkModules;

using tessel::QrCode;

// A record the test draws by hand, in the record's documented layout:
// module (x, y) is bit y * size + x, most significant bit first.
struct HandRecord {
    std::vector<std::uint8_t> grid;
    QRCode record{};

    HandRecord(const QrCode& copyOf, int side) : grid((side * side + 7) / 8, 0) {
        record.version = 3;
        record.size = static_cast<std::uint8_t>(side);
        record.modules = grid.data();
        for (int y = 0; y < side; y++) {
            for (int x = 0; x < side; x++)
                set(x, y, copyOf.getModule(x, y) != 0);
        }
    }
    void set(int x, int y, bool dark) {
        const int p = y * record.size + x;
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (p & 7));
        grid[p >> 3] = static_cast<std::uint8_t>(dark ? (grid[p >> 3] | bit) : (grid[p >> 3] & ~bit));
    }
};

TEST(Check, AgreeingEncodersScoreZero) {
    const QrCode reference = QrCode::encodeText("HELLO", 3, QrCode::Ecc::QUARTILE);
    QRCode record;
    std::uint8_t grid[106];
    ASSERT_EQ(qrcode_initText(&record, grid, 3, 2, "HELLO"), 0);
    EXPECT_EQ(check(reference, &record), 0);
    const HandRecord copy(reference, 29);
    EXPECT_EQ(check(reference, &copy.record), 0);
}

TEST(Check, EachFlippedModuleOfTheCompactGridCountsOnce) {
    const QrCode reference = QrCode::encodeText("Hello", 3, QrCode::Ecc::LOW);
    QRCode record;
    std::uint8_t grid[106];
    ASSERT_EQ(qrcode_initText(&record, grid, 3, 0, "Hello"), 0);
    ASSERT_EQ(check(reference, &record), 0);

    // Module (x, y) of the record's grid is bit y * 29 + x, 0x80 first.
    const int flips[][2] = {{0, 0}, {28, 28}, {13, 17}, {8, 21}};
    int flipped = 0;
    for (const auto& f : flips) {
        const int p = f[1] * 29 + f[0];
        const bool before = qrcode_getModule(&record, f[0], f[1]);
        grid[p >> 3] ^= static_cast<std::uint8_t>(0x80 >> (p & 7));
        ASSERT_NE(qrcode_getModule(&record, f[0], f[1]), before);
        flipped++;
        EXPECT_EQ(check(reference, &record), flipped) << f[0] << "," << f[1];
    }
}

TEST(Check, ASizeMismatchAdds1048576ToTheDifferences) {
    const QrCode reference = QrCode::encodeText("1234", 3, QrCode::Ecc::HIGH);

    // A record of side 0 answers light everywhere: every dark module differs.
    HandRecord empty(reference, 0);
    EXPECT_EQ(check(reference, &empty.record), 1048576 + darkModules(reference));

    // A larger record, equal inside the reference symbol: dark modules in the
    // reference's border count, those beyond it (x or y of 33 and up) do not.
    HandRecord larger(reference, 40);
    EXPECT_EQ(check(reference, &larger.record), 1048576);
    larger.set(32, 32, true);
    larger.set(29, 0, true);
    EXPECT_EQ(check(reference, &larger.record), 1048576 + 2);
    larger.set(33, 10, true);
    larger.set(10, 33, true);
    larger.set(39, 39, true);
    EXPECT_EQ(check(reference, &larger.record), 1048576 + 2);
}

}  // namespace
