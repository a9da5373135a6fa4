// SPDX-License-Identifier: MIT
// The ECI segment: the designator in 8, 16 or 24 bits by the size of the
// assignment number, mode 0111 and no character count; and a symbol that
// carries it ahead of UTF-8 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "test_access.hpp"

using reftest::thrownMessage;
using tessel::QrCode;
using tessel::QrSegment;

namespace {

std::string bitString(const QrSegment& seg) {
    std::string s;
    for (int i = 0; i < seg.bitLength; i++)
        s += ((seg.data.at(i / 8) >> (7 - i % 8)) & 1) ? '1' : '0';
    return s;
}

}  // namespace

TEST(QrSegmentEci, DesignatorLengthFollowsTheAssignmentNumber) {
    struct Case {
        long value;
        const char* bits;
    };
    const Case cases[] = {
        {0, "00000000"},
        {26, "00011010"},  // UTF-8
        {127, "01111111"},
        {128, "1000000010000000"},
        {16383, "1011111111111111"},
        {16384, "110000000100000000000000"},
        {999999, "110011110100001000111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QrSegment seg = QrSegment::makeEci(c.value);
        EXPECT_EQ(seg.mode.modeBits, 7);
        EXPECT_EQ(seg.numChars, 0);
        EXPECT_EQ(bitString(seg), c.bits);
        // Mode indicator and designator only, at every version group.
        for (int version : {1, 9, 10, 26, 27, 40})
            EXPECT_EQ(QrSegment::getTotalBits({seg}, version), 4 + seg.bitLength);
    }
    for (long value : {-1L, 1000000L, 2147483647L}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(thrownMessage([&] { QrSegment::makeEci(value); }),
                  "ECI assignment value out of range");
    }
}

// The designator and the bytes after it, then the usual terminator and pad
// bytes: the data codewords of "é" marked as UTF-8 at version 1, HIGH.
TEST(QrSegmentEci, StandsAheadOfTheBytesItMarks) {
    const std::vector<QrSegment> segments = {QrSegment::makeEci(26),
                                             QrSegment::makeBytes({0xC3, 0xA9})};
    EXPECT_EQ(QrSegment::getTotalBits(segments, 1), 12 + 12 + 16);
    const QrCode qr = QrCode::encodeSegments(segments, QrCode::Ecc::HIGH, 1, 1, -1, false);
    EXPECT_EQ(qr.version, 1);
    // 0111 00011010 | 0100 00000010 | 11000011 10101001 | 0000, then 0xEC 0x11 ...
    const std::vector<std::uint8_t> expected = {0x71, 0xA4, 0x02, 0xC3, 0xA9,
                                                0x00, 0xEC, 0x11, 0xEC};
    const QrCode rebuilt(1, QrCode::Ecc::HIGH, expected, qr.getMask());
    for (int y = 0; y < qr.size; y++)
        for (int x = 0; x < qr.size; x++)
            ASSERT_EQ(qr.getModule(x, y), rebuilt.getModule(x, y)) << x << "," << y;
}
