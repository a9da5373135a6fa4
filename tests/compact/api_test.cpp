// SPDX-License-Identifier: MIT
// Black-box tests of the compact encoder's public interface: what a call
// that succeeds gives. Refusals and boundary inputs are in hostile_test.cpp.
#include "tamsel.h"

#include "facts.hpp"
#include "format_word.hpp"
#include "guarded.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qrtest::GuardedGrid;
using qrtest::GuardedRecord;

constexpr size_t kGridBytes = QRCODE_BUFFER_SIZE(3);

// A grid buffer of version 3 and a record, each between guards.
struct Call {
    GuardedGrid grid;
    GuardedRecord record;

    explicit Call(int fill = 0xC3) : grid(kGridBytes, fill) {}
    int8_t text(uint8_t ecc, const std::string &s, uint8_t version = 3) {
        return qrcode_initText(record.get(), grid.grid(), version, ecc, s.c_str());
    }
    int8_t bytes(uint8_t ecc, const std::vector<uint8_t> &b, uint8_t version = 3) {
        return qrcode_initBytes(record.get(), grid.grid(), version, ecc, b.data(),
                                static_cast<uint16_t>(b.size()));
    }
    bool dark(int x, int y) const {
        return qrcode_getModule(record.get(), static_cast<uint8_t>(x), static_cast<uint8_t>(y));
    }
    bool sameSymbolAs(const Call &other) const {
        return std::memcmp(grid.grid(), other.grid.grid(), kGridBytes) == 0 &&
               record.get()->mask == other.record.get()->mask &&
               record.get()->mode == other.record.get()->mode;
    }
};

}  // namespace

// The run-time answer is the constant expression at every version, and the
// published sizes where the README quotes them.
TEST(CompactApi, BufferSizeOfEveryVersionIsTheConstantExpression) {
    for (uint8_t v = 1; v <= 40; v++) {
        const unsigned side = 4u * v + 17u;
        EXPECT_EQ(qrcode_getBufferSize(v), QRCODE_BUFFER_SIZE(v)) << "version " << int(v);
        EXPECT_EQ(qrcode_getBufferSize(v), (side * side + 7) / 8) << "version " << int(v);
    }
    EXPECT_EQ(QRCODE_BUFFER_SIZE(1), 56);
    EXPECT_EQ(QRCODE_BUFFER_SIZE(3), 106);
    EXPECT_EQ(QRCODE_BUFFER_SIZE(40), 3917);
    EXPECT_EQ(QRCODE_MAX_BUFFER_SIZE, QRCODE_BUFFER_SIZE(3));
}

// Both copies of the format information carry the word a reader looks up
// for the level asked and the mask the record reports.
TEST(CompactApi, RecordAndFormatInformationPerLevel) {
    for (uint8_t ecc = 0; ecc < 4; ecc++) {
        SCOPED_TRACE(qrtest::kLevelNames[ecc]);
        Call c;
        ASSERT_EQ(c.text(ecc, "HELLO"), 0);
        const QRCode *q = c.record.get();
        EXPECT_EQ(q->version, 3);
        EXPECT_EQ(q->size, 29);
        EXPECT_EQ(q->ecc, ecc);
        EXPECT_EQ(q->mode, QRCODE_MODE_ALPHANUMERIC);
        ASSERT_LT(q->mask, 8);
        EXPECT_EQ(q->modules, c.grid.grid());

        auto isDark = [&c](int x, int y) { return c.dark(x, y); };
        EXPECT_EQ(qrtest::readFormatWord(isDark), qrtest::kFormatWords[ecc][q->mask]);
        EXPECT_EQ(qrtest::readFormatWordCopy(isDark), qrtest::kFormatWords[ecc][q->mask]);
        EXPECT_TRUE(c.dark(8, 21)) << "the dark module";
        EXPECT_TRUE(c.grid.untouchedOutside(kGridBytes));
        EXPECT_TRUE(c.record.guardsIntact());
    }
}

TEST(CompactApi, ModeFollowsTheText) {
    struct Case {
        std::vector<uint8_t> data;
        uint8_t mode;
    } cases[] = {
        {{'1', '2', '3', '4'}, QRCODE_MODE_NUMERIC},
        {{}, QRCODE_MODE_NUMERIC},
        {{'H', 'E', 'L', 'L', 'O'}, QRCODE_MODE_ALPHANUMERIC},
        {{'A', ':', 'B', ' ', 'C', '$', '%', '*', '+', '-', '.', '/'}, QRCODE_MODE_ALPHANUMERIC},
        {{'H', 'e', 'l', 'l', 'o'}, QRCODE_MODE_BYTE},
        {{'a', ':', 'b'}, QRCODE_MODE_BYTE},
        {{'H', 'E', 'L', 'L', 'O', '!'}, QRCODE_MODE_BYTE},
        {{'1', '2', 0xC3, 0xA9}, QRCODE_MODE_BYTE},
        {{'1', 0x00, '2'}, QRCODE_MODE_BYTE},  // bytes may hold NUL
    };
    for (const Case &k : cases) {
        const std::string shown(k.data.begin(), k.data.end());
        Call c;
        ASSERT_EQ(c.bytes(QRCODE_ECC_LOW, k.data), 0) << shown;
        EXPECT_EQ(c.record.get()->mode, k.mode) << shown;
    }
}

// A refused record reads as no symbol at all, even through a record that held
// one before: a caller that skips the result check reads nothing.
TEST(CompactApi, ARefusedRecordReadsNoModule) {
    Call c;
    ASSERT_EQ(c.text(QRCODE_ECC_LOW, "HELLO"), 0);
    ASSERT_TRUE(c.dark(0, 0));
    ASSERT_EQ(c.text(QRCODE_ECC_LOW, "HELLO", 5), -1);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) ASSERT_FALSE(c.dark(x, y)) << x << "," << y;
}

// Version 0 picks the smallest version of the range that fits: in the default
// build that is 3, drawn exactly as an explicit version 3.
TEST(CompactApi, VersionZeroPicksTheFixedVersion) {
    for (uint8_t ecc = 0; ecc < 4; ecc++) {
        Call autoPicked, explicit3;
        ASSERT_EQ(autoPicked.text(ecc, "HELLO", QRCODE_VERSION_AUTO), 0);
        ASSERT_EQ(explicit3.text(ecc, "HELLO", 3), 0);
        EXPECT_EQ(autoPicked.record.get()->version, 3);
        EXPECT_EQ(autoPicked.record.get()->size, 29);
        EXPECT_TRUE(autoPicked.sameSymbolAs(explicit3));
        EXPECT_TRUE(autoPicked.grid.untouchedOutside(kGridBytes));
    }
}

// Reusing a record and buffer gives the same symbol as a fresh pair, whatever
// the buffer held: every module is written, none only set or cleared.
TEST(CompactApi, RecordReuseMatchesAFreshEncode) {
    Call reused(0x00);
    ASSERT_EQ(reused.text(QRCODE_ECC_LOW, std::string(53, 'x')), 0);
    ASSERT_EQ(reused.text(QRCODE_ECC_HIGH, "1234"), 0);
    Call fresh(0xFF);
    ASSERT_EQ(fresh.text(QRCODE_ECC_HIGH, "1234"), 0);
    EXPECT_TRUE(reused.sameSymbolAs(fresh));
}
