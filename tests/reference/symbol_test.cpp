// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "BitBuffer.hpp"
#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "facts.hpp"
#include "reference_levels.hpp"
#include "test_access.hpp"

using qrtest::thrownMessage;
using tessel::BitBuffer;
using tessel::QrCode;
using tessel::QrCodeTestAccess;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;
using Ecc = QrCode::Ecc;

namespace {

// Checks the tessel QR encoder on codeword tables, text, binary and segment encoding, argument
// limits, module reads and segments near the int limit. Several tests build the expected codewords
// by hand, pass them to the QrCode constructor and compare the resulting symbol module by module
// with the one a factory method returns. This tests the bit stream without exposing it, but relies
// on the constructor drawing equal codewords equally. Level numbers 0 to 3 index LEVELS, the
// tables and the capacity facts alike, so their order must agree. Failures are checked by message
// text, since the encoder throws plain C strings.
const auto& LEVELS = qrtest::kReferenceLevels;

// Compares drawn modules, not version, level or mask fields, so callers that care about the mask
// check it separately.
bool sameModules(const QrCode& a, const QrCode& b) {
    // The loops cover a's grid alone, and getModule answers 0 outside a symbol, so unequal sizes
    // have to be rejected first.
    if (a.size != b.size)
        return false;
    for (int y = 0; y < a.size; y++) {
        for (int x = 0; x < a.size; x++) {
            if (a.getModule(x, y) != b.getModule(x, y))
                return false;
        }
    }
    return true;
}

// ISO/IEC 18004 Table 1: total codewords by version.
const int TOTAL_CODEWORDS[41] = {0,    26,   44,   70,   100,  134,  172,  196,  242,  292, 346,
                                 404,  466,  532,  581,  655,  733,  815,  901,  991,  1085,
                                 1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921, 2051, 2185,
                                 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};

TEST(QrCodeCapacity, TablesAgreeWithTheStandardInEveryCell) {
    // Error-correction codewords per block that the standard uses anywhere.
    const std::vector<int> perBlock{7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30};
    for (int v = 1; v <= 40; v++) {
        const int raw = QrCode::getNumRawDataModules(v);
        // Raw modules need not fill whole codewords: version 2 has 359, which makes 44 codewords
        // and 7 remainder bits.
        EXPECT_EQ(raw / 8, TOTAL_CODEWORDS[v]) << "version " << v;
        EXPECT_LE(raw % 8, 7);
        for (int e = 0; e < 4; e++) {
            SCOPED_TRACE("version " + std::to_string(v) + " level " + std::to_string(e));
            // The table holds the total over all blocks of a symbol, not the count per block: 750
            // in 25 blocks at version 40, level 0, is 30 each.
            const int ec = QrCodeTestAccess::ecCodewords(e, v);
            const int blocks = QrCodeTestAccess::ecBlocks(e, v);
            // An ASSERT, because the checks below divide by blocks and a zero would crash the
            // whole test program.
            ASSERT_GT(blocks, 0);
            EXPECT_EQ(ec % blocks, 0);
            EXPECT_NE(std::find(perBlock.begin(), perBlock.end(), ec / blocks), perBlock.end());
            EXPECT_EQ(QrCode::getNumDataCodewords(v, *LEVELS[e]), qrtest::kDataCodewords[v][e]);
            // Short and long blocks differ by one codeword; no block is shorter than its EC.
            EXPECT_GT(TOTAL_CODEWORDS[v] / blocks, ec / blocks);
        }
    }
    // Versions start at 1, so column 0 is a filler holding -1. It keeps the version usable as an
    // index without subtracting one.
    for (int e = 0; e < 4; e++) {
        EXPECT_EQ(QrCodeTestAccess::ecCodewords(e, 0), -1);
        EXPECT_EQ(QrCodeTestAccess::ecBlocks(e, 0), -1);
    }
    const int v40Ec[4] = {750, 1372, 2040, 2430};
    const int v40Blocks[4] = {25, 49, 68, 81};
    for (int e = 0; e < 4; e++) {
        EXPECT_EQ(QrCodeTestAccess::ecCodewords(e, 40), v40Ec[e]);
        EXPECT_EQ(QrCodeTestAccess::ecBlocks(e, 40), v40Blocks[e]);
    }
}

TEST(QrCodeCapacity, RawModulesAndRangeChecks) {
    // Versions 1 and 2 lie either side of the first alignment pattern, 6 and 7 either side of the
    // first version information. Version 7 gives 1568 = 196 * 8, with no remainder bits.
    const std::pair<int, int> raw[] = {{1, 208}, {2, 359}, {3, 567}, {6, 1383},
                                       {7, 1568}, {40, 29648}};
    for (const auto& r : raw)
        EXPECT_EQ(QrCode::getNumRawDataModules(r.first), r.second) << "version " << r.first;
    // 0 and 41 are the nearest invalid versions. The int extremes need the range check to come
    // before any arithmetic on the version, which could overflow.
    for (int bad : {0, 41, -1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(thrownMessage([&] { QrCode::getNumRawDataModules(bad); }),
                  "Version number out of range");
        EXPECT_EQ(thrownMessage([&] { QrCode::getNumDataCodewords(bad, Ecc::LOW); }),
                  "Version number out of range");
    }
}

TEST(QrCodeEncodeText, Version3HoldsTheLargestTextOfEachModeAndNotOneMore) {
    for (int level = 0; level < 4; level++) {
        // Each character selects its mode: a digit is numeric, a capital letter alphanumeric, and
        // a small letter, absent from the alphanumeric set, needs byte mode.
        const std::pair<char, int> modes[] = {{'7', qrtest::NUMERIC},
                                              {'Q', qrtest::ALPHANUMERIC},
                                              {'q', qrtest::BYTE}};
        for (const auto& m : modes) {
            SCOPED_TRACE(std::string(qrtest::kLevelNames[level]) + " char " + m.first);
            const std::string fits(static_cast<std::size_t>(qrtest::capacity(m.second, 3, level)),
                                   m.first);
            const QrCode qr = QrCode::encodeText(fits.c_str(), 3, *LEVELS[level]);
            EXPECT_EQ(qr.version, 3);
            EXPECT_EQ(qr.size, 29);
            // Compares addresses: the symbol must refer to the very level object requested, so an
            // equal copy would fail as well as a raised level.
            EXPECT_EQ(&qr.errorCorrectionLevel, LEVELS[level]);
            // One more character of the same kind keeps the mode unchanged, so length alone causes
            // the refusal.
            const std::string tooLong = fits + m.first;
            EXPECT_EQ(thrownMessage([&] { QrCode::encodeText(tooLong.c_str(), 3, *LEVELS[level]); }),
                      "Data too long");
        }
    }
}

// Data codewords as the constructor must receive them: the expected stream
// is given, and the symbol built from it must equal the one encodeText builds.
TEST(QrCodeEncodeText, DataCodewordsCarryHeaderTerminatorAndPadBytes) {
    struct Case {
        const char* text;
        Bytes head;
    };
    // Each head holds mode, count, data, the 4-bit terminator and zero bits up to a byte boundary.
    // HELLO takes 4 + 9 + 28 = 41 bits, 45 with the terminator and 48 with filler, hence six
    // bytes. The empty text has no segment, so its single byte is terminator and filler alone.
    const Case cases[] = {
        {"1234", {0x10, 0x10, 0x7B, 0x40}},
        {"HELLO", {0x20, 0x2B, 0x0B, 0x78, 0xCC, 0x00}},
        {"Hello", {0x40, 0x54, 0x86, 0x56, 0xC6, 0xC6, 0xF0}},
        {"", {0x00}},
    };
    for (const Case& c : cases) {
        for (const Ecc* level : LEVELS) {
            SCOPED_TRACE(std::string(c.text) + " level " + std::to_string(level->ordinal));
            Bytes data = c.head;
            // XOR with 0xFD turns 0xEC into 0x11 and back, which gives the alternating pad bytes.
            // Padding starts at 0xEC whatever the length of the head.
            for (std::uint8_t pad = 0xEC; data.size() < static_cast<std::size_t>(
                                              QrCode::getNumDataCodewords(3, *level));
                 pad ^= 0xFD)
                data.push_back(pad);
            // Mask -1 leaves the choice to the constructor. Equal codewords at the same level must
            // lead both symbols to the same mask, which is compared below.
            const QrCode expected(3, *level, data, -1);
            const QrCode qr = QrCode::encodeText(c.text, 3, *level);
            EXPECT_TRUE(sameModules(qr, expected));
            EXPECT_EQ(qr.getMask(), expected.getMask());
        }
    }
}

// Streams that end within 4 bits of the capacity get a shortened terminator
// and no pad bytes.
TEST(QrCodeEncodeText, FullCapacityLeavesNoRoomForTerminatorOrPadding) {
    struct Case {
        std::string text;
        const Ecc& level;
        int dataBits;  // header and data
    };
    // For 47 letters at QUARTILE: 4 mode bits, 9 count bits, 23 pairs of 11 bits and a last letter
    // of 6 make 272 = 34 * 8. For 127 digits at LOW: 4 + 10 + 42 * 10 + 4 = 438 of 440.
    const Case cases[] = {
        {std::string(47, 'A'), Ecc::QUARTILE, 272},  // exactly full
        {std::string(58, '1'), Ecc::HIGH, 208},      // exactly full
        {std::string(127, '1'), Ecc::LOW, 438},      // two terminator bits
        {std::string(77, '1'), Ecc::QUARTILE, 271},  // one terminator bit
        {std::string(61, 'A'), Ecc::MEDIUM, 349},    // three terminator bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<QrSegment> segs = QrSegment::makeSegments(c.text.c_str());
        // Confirms the bit count stated in the table, on which the length of the shortened
        // terminator depends.
        ASSERT_EQ(QrSegment::getTotalBits(segs, 3), c.dataBits);
        const int capacity = QrCode::getNumDataCodewords(3, c.level) * 8;
        BitBuffer bb;
        bb.appendBits(static_cast<std::uint32_t>(segs[0].mode.modeBits), 4);
        bb.appendBits(static_cast<std::uint32_t>(segs[0].numChars),
                      segs[0].mode.numCharCountBits(3));
        bb.appendData(segs[0]);
        // Appends the 0 to 3 bits left over. For the exactly full cases this is an append of
        // length zero, which must leave the buffer as it is.
        bb.appendBits(0, capacity - bb.getBitLength());
        const QrCode expected(3, c.level, bb.getBytes(), -1);
        EXPECT_TRUE(sameModules(QrCode::encodeText(c.text.c_str(), 3, c.level), expected));
    }
}

TEST(QrCodeEncodeSegments, PadBytesFollowTheFillerBitsAfterSeveralSegments) {
    // 1234 (28 bits) + HELLO (41 bits) = 69 bits, terminator to 73, filler to 80.
    const std::vector<QrSegment> segs{QrSegment::makeNumeric("1234"),
                                      QrSegment::makeAlphanumeric("HELLO")};
    // Equal minimum and maximum versions pin version 3, and the fixed mask 5 takes mask selection
    // out of the comparison.
    const QrCode qr = QrCode::encodeSegments(segs, Ecc::HIGH, 3, 3, 5, false);
    BitBuffer bb;
    bb.appendBits(0x10107B4, 28);  // 0001 0000000100 0001111011 0100
    // Value and width of each field: mode 2, count 5, then the letters in base 45. HE is 17 * 45 +
    // 14 = 779, LL is 21 * 45 + 21 = 966, and the single O is 24 in 6 bits.
    for (const auto& field : {std::pair<std::uint32_t, int>{2, 4}, {5, 9}, {779, 11}, {966, 11},
                              {24, 6}})
        bb.appendBits(field.first, field.second);
    // Four terminator bits and seven filler bits take the stream from 69 to 80 bits, so the first
    // pad byte lands at index 10.
    bb.appendBits(0, 11);
    Bytes data = bb.getBytes();
    for (std::uint8_t pad = 0xEC; data.size() < 26; pad ^= 0xFD)
        data.push_back(pad);
    EXPECT_EQ(data.at(10), 0xEC);
    const QrCode expected(3, Ecc::HIGH, data, 5);
    EXPECT_TRUE(sameModules(qr, expected));
    EXPECT_EQ(qr.getMask(), 5);
}

TEST(QrCodeEncodeSegments, CountTooWideForItsFieldMovesToALaterVersion) {
    // 256 characters overflow the 8-bit count of versions 1 to 9, however few the bits.
    const std::vector<QrSegment> segs{QrSegment(QrSegment::Mode::KANJI, 256, Bytes{}, 0)};
    // Version 10 widens the Kanji count field to 10 bits, which holds up to 1023.
    EXPECT_EQ(QrCode::encodeSegments(segs, Ecc::LOW, 1, 40, -1, false).version, 10);
    EXPECT_EQ(thrownMessage([&] { QrCode::encodeSegments(segs, Ecc::LOW, 1, 9, -1, false); }),
              "Data too long");
}

TEST(QrCodeEncodeText, KeepsTheRequestedLevelAndVersion) {
    for (int v : {1, 3, 7, 40}) {
        for (const Ecc* level : LEVELS) {
            // A single digit would fit at HIGH in each of these versions, so a level raised on the
            // quiet would show up here.
            const QrCode qr = QrCode::encodeText("1", v, *level);
            EXPECT_EQ(qr.version, v);
            EXPECT_EQ(qr.size, 4 * v + 17);
            EXPECT_EQ(&qr.errorCorrectionLevel, level);
            EXPECT_GE(qr.getMask(), 0);
            EXPECT_LE(qr.getMask(), 7);
        }
    }
}

TEST(QrCodeEncodeBinary, ChoosesTheSmallestVersionThenRaisesTheLevel) {
    struct Case {
        std::size_t bytes;
        const Ecc& requested;
        int version;
        const Ecc& level;
    };
    // The version is settled at the requested level first, and the level then rises within that
    // version. 17 bytes need 4 + 8 + 136 = 148 bits: they fit LOW's 152 at version 1 but not
    // MEDIUM's 128. At HIGH they pass over version 2, with 128 bits, and take version 3, with 208.
    const Case cases[] = {
        {10, Ecc::LOW, 1, Ecc::QUARTILE},  // 92 bits: fit QUARTILE's 104, not HIGH's 72
        {5, Ecc::LOW, 1, Ecc::HIGH},
        {17, Ecc::LOW, 1, Ecc::LOW},
        {14, Ecc::LOW, 1, Ecc::MEDIUM},    // 124 bits of MEDIUM's 128
        {17, Ecc::HIGH, 3, Ecc::HIGH},     // the level is never lowered
        {2953, Ecc::LOW, 40, Ecc::LOW},
        {1273, Ecc::HIGH, 40, Ecc::HIGH},
        {0, Ecc::LOW, 1, Ecc::HIGH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QrCode qr = QrCode::encodeBinary(Bytes(c.bytes, 0xA5), c.requested);
        EXPECT_EQ(qr.version, c.version);
        EXPECT_EQ(&qr.errorCorrectionLevel, &c.level);
    }
    // One byte past the version 40 limit: 4 + 16 + 2954 * 8 = 23652 bits, against LOW's 23648.
    EXPECT_EQ(thrownMessage([] { QrCode::encodeBinary(Bytes(2954, 0), Ecc::LOW); }),
              "Data too long");
    EXPECT_EQ(thrownMessage([] { QrCode::encodeBinary(Bytes(1274, 0), Ecc::HIGH); }),
              "Data too long");
}

// The boost takes a level whose capacity the data fill to the last bit, and
// not one that is a single bit short. Capacities come from the standard's
// table above, not from the encoder.
TEST(QrCodeEncodeSegments, BoostTakesALevelTheDataFillExactlyAndNotOneBitMore) {
    struct Case {
        int version;
        const Ecc& requested;
        const Ecc& filled;  // the level whose capacity the data fill
        const Ecc& below;   // where one bit more ends up
    };
    const Case cases[] = {
        {1, Ecc::LOW, Ecc::MEDIUM, Ecc::LOW},
        {1, Ecc::LOW, Ecc::QUARTILE, Ecc::MEDIUM},
        {1, Ecc::LOW, Ecc::HIGH, Ecc::QUARTILE},
        {1, Ecc::MEDIUM, Ecc::HIGH, Ecc::QUARTILE},
        {10, Ecc::LOW, Ecc::QUARTILE, Ecc::MEDIUM},  // a 10-bit count field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " from level " +
                     std::to_string(c.requested.ordinal) + " to " + std::to_string(c.filled.ordinal));
        const int capacity = qrtest::kDataCodewords[c.version][c.filled.ordinal] * 8;
        // Mode indicator plus count field: 12 bits at version 1 and 14 at version 10.
        const int header = 4 + QrSegment::Mode::KANJI.numCharCountBits(c.version);
        for (const int extra : {0, 1}) {
            // For MEDIUM at version 1 the capacity is 128 bits, so the segment gets 116 data bits,
            // or 117 to overshoot by one.
            const int bits = capacity - header + extra;
            // A Kanji segment with a count of 1 serves as a container for an arbitrary number of
            // bits, which real text could not hit so exactly. The byte count is rounded up: 116
            // bits need 15 bytes.
            const std::vector<QrSegment> segs{QrSegment(
                QrSegment::Mode::KANJI, 1, Bytes((static_cast<std::size_t>(bits) + 7) / 8, 0xA5), bits)};
            ASSERT_EQ(QrSegment::getTotalBits(segs, c.version), capacity + extra);
            // The version is pinned, so the extra bit has to show as a lower level and cannot be
            // absorbed by a larger symbol.
            const QrCode qr = QrCode::encodeSegments(segs, c.requested, c.version, c.version, -1, true);
            EXPECT_EQ(qr.version, c.version);
            EXPECT_EQ(&qr.errorCorrectionLevel, extra == 0 ? &c.filled : &c.below) << "extra " << extra;
            if (extra == 0) {
                // Full: no terminator, no pad byte.
                BitBuffer bb;
                bb.appendBits(8, 4);
                bb.appendBits(1, static_cast<int>(header - 4));
                bb.appendData(segs[0]);
                // Reuses the mask the encoder chose, so this comparison is about codewords and
                // level, not mask selection.
                EXPECT_TRUE(sameModules(qr, QrCode(c.version, c.filled, bb.getBytes(), qr.getMask())));
            }
        }
    }
}

TEST(QrCodeArguments, EachFactoryAndTheConstructorRefuseOutOfRangeValues) {
    const std::vector<QrSegment> segs = QrSegment::makeSegments("1");
    EXPECT_EQ(thrownMessage([] { QrCode::encodeText("1", 0, Ecc::LOW); }), "Invalid value");
    EXPECT_EQ(thrownMessage([] { QrCode::encodeText("1", 41, Ecc::LOW); }), "Invalid value");
    // Both versions are valid by themselves; the minimum exceeding the maximum is what must be
    // refused.
    EXPECT_EQ(thrownMessage([&] { QrCode::encodeSegments(segs, Ecc::LOW, 5, 4, -1, true); }),
              "Invalid value");
    EXPECT_EQ(thrownMessage([&] { QrCode::encodeSegments(segs, Ecc::LOW, 1, 40, 8, true); }),
              "Invalid value");
    // -1 is valid and means automatic choice, so -2 is the first mask refused below the range, as
    // 8 is above it.
    EXPECT_EQ(thrownMessage([&] { QrCode::encodeSegments(segs, Ecc::LOW, 1, 40, -2, true); }),
              "Invalid value");
    EXPECT_EQ(thrownMessage([&] { QrCode::encodeSegments(segs, Ecc::LOW, 0, 40, -1, true); }),
              "Invalid value");

    // 55 bytes is exactly the data capacity of version 3 at LOW, so the version or mask is the
    // sole fault in the next two loops.
    const Bytes v3Low(55, 0);
    // The constructor must check the version before looking up the expected data length, because
    // that lookup reports a bad version with a different message.
    for (int v : {0, 41, INT_MAX, INT_MIN}) {
        EXPECT_EQ(thrownMessage([&] { QrCode(v, Ecc::LOW, v3Low, -1); }), "Value out of range")
            << v;
    }
    for (int m : {8, -2}) {
        EXPECT_EQ(thrownMessage([&] { QrCode(3, Ecc::LOW, v3Low, m); }), "Value out of range")
            << m;
    }
    // One byte too few and one too many: the length must match exactly, since the constructor does
    // no padding of its own.
    EXPECT_EQ(thrownMessage([] { QrCode(3, Ecc::LOW, Bytes(54, 0), -1); }), "Invalid argument");
    EXPECT_EQ(thrownMessage([] { QrCode(3, Ecc::LOW, Bytes(56, 0), -1); }), "Invalid argument");
}

TEST(QrCodeGetModule, IsExactlyZeroOrOneAndZeroOutsideTheGrid) {
    const QrCode qr = QrCode::encodeText("HELLO", 3, Ecc::QUARTILE);
    EXPECT_EQ(qr.getModule(0, 0), 1);  // finder corner
    EXPECT_EQ(qr.getModule(7, 7), 0);  // separator
    // Includes the first column past the edge, the quiet zone and the int extremes, so the bounds
    // check must hold before a coordinate is used as an index.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {qr.size, 0}, {0, qr.size + 3},
                                           {INT_MIN, INT_MIN}, {INT_MAX, 0}, {-4, -4}};
    for (const auto& p : outside)
        EXPECT_EQ(qr.getModule(p.first, p.second), 0) << p.first << "," << p.second;
    for (int y = 0; y < qr.size; y++) {
        for (int x = 0; x < qr.size; x++) {
            const int m = qr.getModule(x, y);
            EXPECT_TRUE(m == 0 || m == 1);
        }
    }
}

// Segments from the public constructor can claim more bits than an int holds.
class HugeSegment : public ::testing::Test {
protected:
    // A list of one segment of bitLength bits, built in place: its 256 MiB
    // of bytes are moved in, never copied.
    static std::vector<QrSegment> make(int bitLength) {
        std::vector<QrSegment> segs;
        // Widening before the + 7 keeps the rounding from overflowing int when bitLength is within
        // 6 of INT_MAX.
        Bytes bytes((static_cast<std::size_t>(bitLength) + 7) / 8, 0);
        // A braced initializer list would copy the segment into the vector and briefly need the
        // memory twice.
        segs.emplace_back(QrSegment::Mode::BYTE, 0, std::move(bytes), bitLength);
        return segs;
    }
};

TEST_F(HugeSegment, TotalBitsBeyondTheIntRangeAreMinusOne) {
    {
        // 4 + 8 + (INT_MAX - 12) is INT_MAX itself at version 1.
        const std::vector<QrSegment> segs = make(INT_MAX - 12);
        EXPECT_EQ(QrSegment::getTotalBits(segs, 1), INT_MAX);
        // The count field grows from 8 to 16 bits, so the same segment totals INT_MAX + 8.
        EXPECT_EQ(QrSegment::getTotalBits(segs, 10), -1);  // a 16-bit count field
    }
    // One bit more than before: 4 + 8 + (INT_MAX - 11) is INT_MAX + 1. The block above has already
    // released its segment, so the two large buffers never coexist.
    const std::vector<QrSegment> segs = make(INT_MAX - 11);
    EXPECT_EQ(QrSegment::getTotalBits(segs, 1), -1);
    // The -1 total must count as not fitting. Compared as an ordinary number it would be below any
    // capacity.
    EXPECT_EQ(thrownMessage([&] { QrCode::encodeSegments(segs, Ecc::LOW, 1, 40, -1, true); }),
              "Data too long");
    BitBuffer bb;
    // Twelve bits already in the buffer push the combined length to INT_MAX + 1, although the
    // segment's own length is valid.
    bb.appendBits(0, 12);
    EXPECT_EQ(thrownMessage([&] { bb.appendData(segs[0]); }), "Value out of range");
    // A refused append must leave the buffer's length unchanged.
    EXPECT_EQ(bb.getBitLength(), 12);
}

TEST_F(HugeSegment, MakeBytesRefusesMoreBytesThanItsBitLengthCanCount) {
    // INT_MAX / 8 + 1 is 268435456 bytes, or 2147483648 bits, one more than INT_MAX. One byte
    // fewer would still be countable.
    const Bytes tooMany(static_cast<std::size_t>(INT_MAX / 8) + 1, 0);
    EXPECT_EQ(thrownMessage([&] { QrSegment::makeBytes(tooMany); }), "Data too long");
}

}  // namespace
