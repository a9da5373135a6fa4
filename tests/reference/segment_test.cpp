// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "BitBuffer.hpp"
#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "facts.hpp"
#include "test_access.hpp"

using qrtest::thrownMessage;
using tessel::BitBuffer;
using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The bits of a segment as a string of '0' and '1'.
std::string bitString(const QrSegment& seg) {
    // The bytes are read most significant bit first: bit i sits in byte i / 8 at shift 7 - i % 8,
    // so bit 0 is the top bit of data[0] and bit 9 is bit 6 of data[1]. Only bitLength bits are
    // read, so the padding in the last byte stays out of the string. The at() call throws if data
    // is too short for bitLength, instead of reading past the end.
    std::string s;
    for (int i = 0; i < seg.bitLength; i++)
        s += ((seg.data.at(i / 8) >> (7 - i % 8)) & 1) ? '1' : '0';
    return s;
}

// One row of the builder table. Since make is a plain function pointer, the numeric and
// alphanumeric builders can share a single loop. The row gives the payload twice: bits stops at
// the last valid bit, while data also fixes the zero padding that fills the last byte.
struct SegmentCase {
    const char* name;
    QrSegment (*make)(const char*);
    const char* text;
    int modeBits;
    int numChars;
    const char* bits;
    Bytes data;
    // Mode indicator, count field and payload together at version 3. The count field takes 10 bits
    // for numeric and 9 for alphanumeric, so "1234" gives 4 + 10 + 14 = 28 and "HELLO" gives 4 + 9
    // + 28 = 41.
    int totalBitsV3;
};

// Numeric mode packs three digits into 10 bits, with 7 bits for two left over and 4 for one:
// "1234" is 123 as 0001111011, then 4 as 0100. Leading zeros survive because the width depends on
// the digit count, not the value. Alphanumeric mode packs a pair as 45 * first + second in 11 bits
// and a lone character in 6: "HE" is 45 * 17 + 14 = 779, or 01100001011.
TEST(QrSegmentBuilders, PackDataBitsAsTheModesSay) {
    const SegmentCase cases[] = {
        {"numeric 1234", QrSegment::makeNumeric, "1234", 1, 4, "00011110110100", {0x1E, 0xD0}, 28},
        {"numeric 0", QrSegment::makeNumeric, "0", 1, 1, "0000", {0x00}, 18},
        {"numeric 01", QrSegment::makeNumeric, "01", 1, 2, "0000001", {0x02}, 21},
        {"numeric 012", QrSegment::makeNumeric, "012", 1, 3, "0000001100", {0x03, 0x00}, 24},
        {"numeric 007", QrSegment::makeNumeric, "007", 1, 3, "0000000111", {0x01, 0xC0}, 24},
        {"alphanumeric HELLO", QrSegment::makeAlphanumeric, "HELLO", 2, 5,
         "0110000101101111000110011000", {0x61, 0x6F, 0x19, 0x80}, 41},
        {"alphanumeric A", QrSegment::makeAlphanumeric, "A", 2, 1, "001010", {0x28}, 19},
        // 461 = 10 * 45 + 11
        {"alphanumeric AB", QrSegment::makeAlphanumeric, "AB", 2, 2, "00111001101", {0x39, 0xA0},
         24},
        {"alphanumeric specials", QrSegment::makeAlphanumeric, " $%*+-./:", 2, 9,
         // pairs 1657, 1749, 1841, 1933, then 44 alone
         "11001111001" "11011010101" "11100110001" "11110001101" "101100",
         {0xCF, 0x3B, 0x57, 0x98, 0xF8, 0xDB, 0x00}, 63},
        {"empty numeric", QrSegment::makeNumeric, "", 1, 0, "", {}, 14},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QrSegment seg = c.make(c.text);
        EXPECT_EQ(seg.mode.modeBits, c.modeBits);
        EXPECT_EQ(seg.numChars, c.numChars);
        EXPECT_EQ(bitString(seg), c.bits);
        EXPECT_EQ(seg.data, c.data);
        // The empty numeric row still costs 14 bits here: a segment without characters keeps its
        // mode indicator and count field.
        EXPECT_EQ(QrSegment::getTotalBits({seg}, 3), c.totalBitsV3);
    }
}

// The count of a byte segment is its number of bytes, so five bytes give 40 payload bits and 4 + 8
// + 40 = 52 in total at version 3.
TEST(QrSegmentBuilders, MakeBytesTakesEveryByteAsIs) {
    const Bytes hello{0x48, 0x65, 0x6C, 0x6C, 0x6F};
    const QrSegment seg = QrSegment::makeBytes(hello);
    EXPECT_EQ(seg.mode.modeBits, 4);
    EXPECT_EQ(seg.numChars, 5);
    EXPECT_EQ(seg.bitLength, 40);
    EXPECT_EQ(seg.data, hello);
    EXPECT_EQ(QrSegment::getTotalBits({seg}, 3), 52);

    const QrSegment empty = QrSegment::makeBytes({});
    EXPECT_EQ(empty.numChars, 0);
    EXPECT_EQ(empty.bitLength, 0);
}

// The bad character stands first, last, alone or between valid ones, so a check limited to one
// position within a pair or a group of three would be noticed. "/" and ":" are the codes just
// below '0' and just above '9'. Codes from 0x80 up are negative where char is signed, and 0xB0
// differs from '0' only in its top bit.
TEST(QrSegmentBuilders, RejectCharactersOutsideTheirMode) {
    const char* const nonAlphanumeric[] = {"a", "HELLO!", "!A", "\x80", "HELLO\x7F", "A,B"};
    for (const char* text : nonAlphanumeric) {
        SCOPED_TRACE(text);
        EXPECT_EQ(thrownMessage([&] { QrSegment::makeAlphanumeric(text); }),
                  "String contains unencodable characters in alphanumeric mode");
    }
    const char* const nonNumeric[] = {"12a", "1 2", "/", ":", "\xB0"};
    for (const char* text : nonNumeric) {
        SCOPED_TRACE(text);
        EXPECT_EQ(thrownMessage([&] { QrSegment::makeNumeric(text); }),
                  "String contains non-numeric characters");
    }
}

TEST(QrSegmentModeChoice, ClassifiesEveryCharacterCode) {
    // The 45 characters of alphanumeric mode, from the test facts: not the encoder's table.
    const std::string alphanumeric = qrtest::kAlphanumericSet;
    // Code 0 is left out because it would end the C string and test the empty text instead. Above
    // 127 the cast may give a negative char; find() receives the same cast value, so both sides of
    // the comparison see the same character.
    for (int code = 1; code < 256; code++) {
        const char text[] = {static_cast<char>(code), '\0'};
        SCOPED_TRACE(code);
        EXPECT_EQ(QrSegment::isNumeric(text), code >= '0' && code <= '9');
        EXPECT_EQ(QrSegment::isAlphanumeric(text),
                  alphanumeric.find(static_cast<char>(code)) != std::string::npos);
    }
    // No character breaks the rule in an empty text, so both checks accept it. The builders rely
    // on the same reading: an empty numeric segment is valid in the table above.
    EXPECT_TRUE(QrSegment::isNumeric(""));
    EXPECT_TRUE(QrSegment::isAlphanumeric(""));
}

// The modes are tried from the densest on: numeric, alphanumeric, then bytes. One character
// decides for the whole text, so "12345A" becomes a single alphanumeric segment and is not split
// after the digits. In byte mode numChars counts bytes: the three-letter UTF-8 text gives 5.
TEST(QrSegmentModeChoice, MakeSegmentsPicksTheFirstModeThatHoldsTheWholeText) {
    struct Case {
        const char* text;
        int modeBits;
        int numChars;
    };
    const Case cases[] = {
        {"0123", 1, 4},          {"HELLO WORLD", 2, 11}, {"Hello", 4, 5},
        {"HELLO!", 4, 6},        {"12345A", 2, 6},       {"\xC3\xA9t\xC3\xA9", 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<QrSegment> segs = QrSegment::makeSegments(c.text);
        ASSERT_EQ(segs.size(), 1u);
        EXPECT_EQ(segs[0].mode.modeBits, c.modeBits);
        EXPECT_EQ(segs[0].numChars, c.numChars);
    }
    EXPECT_TRUE(QrSegment::makeSegments("").empty());
    // Bytes are the text's codes, without conversion.
    EXPECT_EQ(QrSegment::makeSegments("\xC3\xA9t\xC3\xA9")[0].data,
              (Bytes{0xC3, 0xA9, 0x74, 0xC3, 0xA9}));
}

// Each width is checked at both ends of its version group, 1 to 9, 10 to 26 and 27 to 40, so a
// boundary that moves by one version fails.
TEST(QrSegmentMode, CountFieldWidthsChangeAtVersions10And27) {
    struct Case {
        // A reference, so the test asks the shared mode constant itself and not a copy of it.
        const QrSegment::Mode& mode;
        int widths[3];
    };
    const Case cases[] = {
        {QrSegment::Mode::NUMERIC, {10, 12, 14}},
        {QrSegment::Mode::ALPHANUMERIC, {9, 11, 13}},
        {QrSegment::Mode::BYTE, {8, 16, 16}},
        {QrSegment::Mode::KANJI, {8, 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.modeBits);
        EXPECT_EQ(c.mode.numCharCountBits(1), c.widths[0]);
        EXPECT_EQ(c.mode.numCharCountBits(9), c.widths[0]);
        EXPECT_EQ(c.mode.numCharCountBits(10), c.widths[1]);
        EXPECT_EQ(c.mode.numCharCountBits(26), c.widths[1]);
        EXPECT_EQ(c.mode.numCharCountBits(27), c.widths[2]);
        EXPECT_EQ(c.mode.numCharCountBits(40), c.widths[2]);
        for (int bad : {0, 41, -1, INT_MIN, INT_MAX}) {
            EXPECT_EQ(thrownMessage([&] { c.mode.numCharCountBits(bad); }),
                      "Version number out of range");
        }
    }
    EXPECT_EQ(QrSegment::Mode::KANJI.modeBits, 8);
}

// A count must fit its field, or the segment cannot be written at that version. Up to version 9
// the byte count has 8 bits, so 255 fits and 256 gives -1; at version 10 the field grows to 16
// bits and the same segment fits.
TEST(QrSegmentTotalBits, CountThatOverflowsItsFieldGivesMinusOne) {
    const QrSegment bytes256 = QrSegment::makeBytes(Bytes(256, 0x41));
    for (int v = 1; v <= 9; v++)
        EXPECT_EQ(QrSegment::getTotalBits({bytes256}, v), -1) << "version " << v;
    EXPECT_EQ(QrSegment::getTotalBits({bytes256}, 10), 4 + 16 + 8 * 256);
    EXPECT_EQ(QrSegment::getTotalBits({QrSegment::makeBytes(Bytes(255, 0x41))}, 9),
              4 + 8 + 8 * 255);

    // The 10-bit numeric count field ends at 1023. That many digits form exactly 341 groups of
    // three at 10 bits each, so the sum has no remainder term; one more digit overflows the field.
    const std::string digits1023(1023, '7');
    const std::string digits1024(1024, '7');
    EXPECT_EQ(QrSegment::getTotalBits({QrSegment::makeNumeric(digits1023.c_str())}, 9),
              4 + 10 + 341 * 10);
    EXPECT_EQ(QrSegment::getTotalBits({QrSegment::makeNumeric(digits1024.c_str())}, 9), -1);

    // Sums over several segments; an empty list is 0 bits.
    const std::vector<QrSegment> segs{QrSegment::makeNumeric("1234"),
                                      QrSegment::makeAlphanumeric("HELLO")};
    EXPECT_EQ(QrSegment::getTotalBits(segs, 3), 28 + 41);
    EXPECT_EQ(QrSegment::getTotalBits({}, 40), 0);
    // The list is empty on purpose: the version must be checked even when there is no segment
    // whose count field would need it.
    for (int bad : {0, 41}) {
        EXPECT_EQ(thrownMessage([&] { QrSegment::getTotalBits({}, bad); }),
                  "Version number out of range");
    }
}

// Each constructor refuses, reached as a caller reaches it: a named vector
// binds to the copying one, a temporary or a moved vector to the taking one.
TEST(QrSegmentConstructor, DataMustMatchTheBitLength) {
    const auto& kanji = QrSegment::Mode::KANJI;
    // The byte count must be the bit length rounded up to whole bytes: 10 bits need two bytes and
    // 8 bits need one, so the first two rows fail in opposite directions. The row with -1 bits and
    // no bytes shows why the sign needs its own check: (-1 + 7) / 8 is 0 in integer division,
    // which would match the empty vector.
    const struct {
        int numChars;
        std::size_t bytes;
        int bitLength;
    } bad[] = {{1, 1, 10}, {1, 2, 8}, {-1, 0, 0}, {0, 0, -1}, {0, 1, -8}};
    for (const auto& b : bad) {
        SCOPED_TRACE(std::to_string(b.numChars) + " characters, " + std::to_string(b.bytes) +
                     " bytes, " + std::to_string(b.bitLength) + " bits");
        const Bytes named(b.bytes, 0xFF);
        EXPECT_EQ(thrownMessage([&] { QrSegment(kanji, b.numChars, named, b.bitLength); }),
                  "Invalid value");
        // The copying constructor must leave the caller's vector as it was, even when it refuses.
        EXPECT_EQ(named, Bytes(b.bytes, 0xFF));
        EXPECT_EQ(thrownMessage([&] { QrSegment(kanji, b.numChars, Bytes(b.bytes, 0xFF), b.bitLength); }),
                  "Invalid value");
        Bytes moved(b.bytes, 0xFF);
        EXPECT_EQ(thrownMessage([&] { QrSegment(kanji, b.numChars, std::move(moved), b.bitLength); }),
                  "Invalid value");
    }

    const QrSegment empty(kanji, 0, Bytes{}, 0);
    EXPECT_EQ(empty.bitLength, 0);
    const Bytes named{0xAB, 0xC8};
    // 13 bits round up to two bytes, so this is the accepted counterpart of the rows above.
    const QrSegment copied(kanji, 1, named, 13);
    EXPECT_EQ(copied.data, named);
    EXPECT_EQ(named, (Bytes{0xAB, 0xC8}));
    Bytes given = named;
    const QrSegment taken(kanji, 1, std::move(given), 13);
    EXPECT_EQ(taken.data, named);
    EXPECT_TRUE(given.empty());  // taken over, not copied
    EXPECT_EQ(QrSegment::getTotalBits({taken}, 1), 4 + 8 + 13);
}

// Unlike the vector handed to the constructor above, the segment here is moved as a whole. The
// source therefore keeps its bytes and can still be read after the move.
TEST(QrSegmentValue, CopiesAndMovesKeepTheirOwnBytes) {
    const QrSegment original = QrSegment::makeAlphanumeric("HELLO");
    QrSegment source = original;
    const QrSegment moved = std::move(source);
    EXPECT_EQ(moved.data, original.data);
    EXPECT_EQ(source.data, original.data);  // const members: a move copies
}

TEST(BitBufferAppend, PacksMostSignificantBitFirst) {
    BitBuffer bb;
    EXPECT_EQ(bb.getBitLength(), 0);
    EXPECT_TRUE(bb.getBytes().empty());
    // 5 is 101, and the eight ones follow directly: 10111111 111 gives 0xBF and 0xE0, with the
    // five unused low bits reported as zero.
    bb.appendBits(5, 3);
    bb.appendBits(255, 8);
    EXPECT_EQ(bb.getBitLength(), 11);
    EXPECT_EQ(bb.getBytes(), (Bytes{0xBF, 0xE0}));

    bb.appendBits(0, 0);
    EXPECT_EQ(bb.getBitLength(), 11);
    // 32 is the widest append allowed. It starts inside a byte, at bit 11, so the value has to be
    // spread over five bytes: it fills the second, third, fourth and fifth and ends three bits
    // into the sixth.
    bb.appendBits(0xFFFFFFFFu, 32);
    EXPECT_EQ(bb.getBitLength(), 43);
    EXPECT_EQ(bb.getBytes(), (Bytes{0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0}));
}

// A value must fit in its count of bits: 8 needs four bits, and a count of 0 admits only the value
// 0. Counts outside 0 to 32 are refused even for the value 0.
TEST(BitBufferAppend, RefusesCountsAndValuesOutOfRange) {
    const struct {
        std::uint32_t value;
        int count;
    } bad[] = {{8, 3}, {0, 33}, {0, -1}, {1, 0}, {0x80000000u, 31}, {2, 1}};
    for (const auto& b : bad) {
        BitBuffer bb;
        // One bit goes in first, so the checks after the refusal can show that a failed append
        // leaves both the length and the content as they were.
        bb.appendBits(1, 1);
        EXPECT_EQ(thrownMessage([&] { bb.appendBits(b.value, b.count); }), "Value out of range")
            << b.value << " in " << b.count;
        EXPECT_EQ(bb.getBitLength(), 1);
        EXPECT_EQ(bb.getBytes(), (Bytes{0x80}));
    }
}

TEST(BitBufferAppend, AppendDataCopiesOnlyTheSegmentsValidBits) {
    BitBuffer bb;
    bb.appendBits(1, 1);
    // The unused low bits of the last byte are set: they must not be copied.
    const QrSegment seg(QrSegment::Mode::KANJI, 1, Bytes{0xAB, 0xFF}, 9);
    // The 1 already in the buffer shifts the segment by one place: 1, then 10101011 and 1, reads
    // 11010101 11, which is 0xD5 and 0xC0. The empty segment after it adds nothing.
    bb.appendData(seg);
    bb.appendData(QrSegment(QrSegment::Mode::KANJI, 0, Bytes{}, 0));
    EXPECT_EQ(bb.getBitLength(), 10);
    EXPECT_EQ(bb.getBytes(), (Bytes{0xD5, 0xC0}));
    bb.appendBits(0, 2);
    EXPECT_EQ(bb.getBytes(), (Bytes{0xD5, 0xC0}));
}

}  // namespace

// The ECI segment: the designator in 8, 16 or 24 bits by the size of the
// assignment number, mode 0111 and no character count.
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
    // The values sit on both sides of each length change. Below 128 a leading 0 and 7 bits
    // suffice, below 16384 the prefix is 10 with 14 bits, and beyond that 110 with 21 bits, up to
    // the largest number tested, 999999.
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
}

// The designator and the bytes after it, then the usual terminator and pad
// bytes: the data codewords of "é" marked as UTF-8 at version 1, HIGH.
TEST(QrSegmentEci, StandsAheadOfTheBytesItMarks) {
    const std::vector<QrSegment> segments = {QrSegment::makeEci(26),
                                             QrSegment::makeBytes({0xC3, 0xA9})};
    // The designator segment takes 4 + 8 bits and the byte segment 4 + 8 + 16, so 40 bits, or five
    // codewords. The terminator and its zero fill make the sixth, and three pad bytes complete the
    // nine expected below.
    EXPECT_EQ(QrSegment::getTotalBits(segments, 1), 12 + 12 + 16);
    const QrCode qr = QrCode::encodeSegments(segments, QrCode::Ecc::HIGH, 1, 1, -1, false);
    EXPECT_EQ(qr.version, 1);
    // 0111 00011010 | 0100 00000010 | 11000011 10101001 | 0000, then 0xEC 0x11 ...
    const std::vector<std::uint8_t> expected = {0x71, 0xA4, 0x02, 0xC3, 0xA9,
                                                0x00, 0xEC, 0x11, 0xEC};
    // Building from the expected codewords with the mask that was chosen automatically leaves the
    // data as the only thing that can differ, so equal modules mean equal codewords.
    const QrCode rebuilt(1, QrCode::Ecc::HIGH, expected, qr.getMask());
    for (int y = 0; y < qr.size; y++)
        for (int x = 0; x < qr.size; x++)
            ASSERT_EQ(qr.getModule(x, y), rebuilt.getModule(x, y)) << x << "," << y;
}
