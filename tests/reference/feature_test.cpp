// SPDX-License-Identifier: MIT
// The requests beyond one text in one mode: a fixed mask, structured append
// and an ECI designator, each held to the data codewords or the symbol it
// must give and to the messages it throws. Without them nothing changes:
// the automatic mask and the other factories stay as they were.
#include <gtest/gtest.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "reference_levels.hpp"

namespace {

using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

bool sameGrid(const QrCode& a, const QrCode& b) {
    if (a.size != b.size)
        return false;
    for (int y = 0; y < a.size; y++)
        for (int x = 0; x < a.size; x++)
            if (a.getModule(x, y) != b.getModule(x, y))
                return false;
    return true;
}

void expectThrows(const std::function<void()>& call, const char* expected) {
    try {
        call();
        ADD_FAILURE() << "accepted; expected \"" << expected << '"';
    } catch (const char* message) {
        EXPECT_STREQ(message, expected);
    }
}

// At every mask the fixed request is the automatic symbol where the
// automatic choice took that mask, and otherwise the symbol rebuilt with that
// mask by the copy-with-new-mask constructor, which scores nothing.
TEST(FixedMask, GivesTheSymbolOfThatMaskAndSkipsNothingElse) {
    int chosenSeen = 0;
    for (int version : {1, 3, 7, 10, 27, 40}) {
        for (int level = 0; level < 4; level++) {
            for (const char* text : {"1234", "HELLO", "Hello", ""}) {
                const QrCode::Ecc& ecc = qrtest::referenceLevel(level);
                const QrCode automatic = QrCode::encodeText(text, version, ecc);
                for (int mask = 0; mask < 8; mask++) {
                    const QrCode fixed = QrCode::encodeText(text, version, ecc, mask);
                    EXPECT_EQ(fixed.getMask(), mask);
                    EXPECT_EQ(fixed.version, version);
                    EXPECT_EQ(&fixed.errorCorrectionLevel, &ecc);
                    EXPECT_TRUE(sameGrid(fixed, QrCode(automatic, mask)))
                        << "version " << version << " level " << level << " mask " << mask;
                    if (mask == automatic.getMask()) {
                        EXPECT_TRUE(sameGrid(fixed, automatic));
                        chosenSeen |= 1 << mask;
                    }
                }
                EXPECT_TRUE(sameGrid(QrCode::encodeText(text, version, ecc, -1), automatic));
            }
        }
    }
    EXPECT_GT(std::bitset<8>(static_cast<unsigned>(chosenSeen)).count(), 4u)
        << "the sweep should see the automatic choice take most masks";

    const Bytes data = bytesOf("binary \x01\x02\xFF data");
    const QrCode binary = QrCode::encodeBinary(data, QrCode::Ecc::LOW);
    for (int mask = 0; mask < 8; mask++) {
        const QrCode fixed = QrCode::encodeBinary(data, QrCode::Ecc::LOW, mask);
        EXPECT_EQ(&fixed.errorCorrectionLevel, &binary.errorCorrectionLevel); // still boosted
        EXPECT_TRUE(sameGrid(fixed, QrCode(binary, mask)));
    }
    for (int mask : {-2, 8}) {
        expectThrows([&] { QrCode::encodeText("A", 1, QrCode::Ecc::LOW, mask); }, "Invalid value");
        expectThrows([&] { QrCode::encodeBinary(data, QrCode::Ecc::LOW, mask); }, "Invalid value");
    }
}

// The header: mode 0011, the position and the count less one in 4 bits
// each, the parity in 8; no character count.
TEST(StructuredAppend, HeaderHoldsPositionCountAndParity) {
    const QrSegment seg = QrSegment::makeStructuredAppend(2, 5, 0xA5);
    EXPECT_EQ(seg.mode.modeBits, 3);
    EXPECT_EQ(seg.bitLength, 16);
    EXPECT_EQ(seg.data, (Bytes{0x24, 0xA5}));
    for (int version : {1, 10, 27})
        EXPECT_EQ(QrSegment::getTotalBits({seg}, version), 20);
    EXPECT_EQ(QrSegment::makeStructuredAppend(15, 16, 0).data, (Bytes{0xFF, 0x00}));
    EXPECT_EQ(QrSegment::makeStructuredAppend(0, 1, 0xFF).data, (Bytes{0x00, 0xFF}));
    for (auto args : {std::pair<int, int>{0, 0}, {0, 17}, {-1, 4}, {4, 4}, {16, 16}})
        expectThrows([&] { QrSegment::makeStructuredAppend(args.first, args.second, 0); },
                     "Value out of range");
}

// "HELLO WORLD" at version 1, HIGH: 72 bits, of which the header takes 20
// and the alphanumeric mode and count 13, leaving room for 7 characters. The
// second symbol's codewords, written out by hand: parity 0x20 is the XOR of
// the eleven bytes.
TEST(StructuredAppend, SplitFillsEachSymbolButTheLast) {
    const Bytes message = bytesOf("HELLO WORLD");
    EXPECT_EQ(QrCode::getStructuredAppendCount(message, 1, QrCode::Ecc::HIGH), 2);
    EXPECT_EQ(QrCode::getStructuredAppendPart(message, 1, QrCode::Ecc::HIGH, 0),
              (std::pair<std::size_t, std::size_t>{0, 7}));
    EXPECT_EQ(QrCode::getStructuredAppendPart(message, 1, QrCode::Ecc::HIGH, 1),
              (std::pair<std::size_t, std::size_t>{7, 4}));
    // 0011 0001 0001 00100000 | 0010 000000100 | "OR" 1107 | "LD" 958 | 0000
    const Bytes codewords = {0x31, 0x12, 0x02, 0x02, 0x45, 0x37, 0x7C, 0x00, 0xEC};
    const QrCode second = QrCode::encodeStructuredAppendPart(message, 1, QrCode::Ecc::HIGH, 1);
    EXPECT_TRUE(sameGrid(second, QrCode(1, QrCode::Ecc::HIGH, codewords, second.getMask())));
    expectThrows([&] { QrCode::encodeStructuredAppendPart(message, 1, QrCode::Ecc::HIGH, 2); },
                 "Value out of range");
    expectThrows([&] { QrCode::getStructuredAppendPart(message, 1, QrCode::Ecc::HIGH, -1); },
                 "Value out of range");
}

// Over modes, versions and levels: the parts hold the message in order, each
// symbol holds its part, every part but the last is as long as a symbol
// allows (one character more no longer fits), and at 16 symbols the message
// is as long as it can be.
TEST(StructuredAppend, EveryPartButTheLastIsTheMostThatFits) {
    const std::string pools[] = {"0123456789", "HELLO WORLD $%*+-./:", "Hello, \x01\xFF world"};
    for (int mode = 0; mode < 3; mode++) {
        for (int version : {1, 5, 9, 10, 26, 27}) {
            for (int level = 0; level < 4; level++) {
                const QrCode::Ecc& ecc = qrtest::referenceLevel(level);
                const auto header = [&](int index, int total) {
                    return QrSegment::makeStructuredAppend(index, total, 0);
                };
                const auto segmentOf = [&](const std::string& chars) {
                    return mode == 0   ? QrSegment::makeNumeric(chars.c_str())
                           : mode == 1 ? QrSegment::makeAlphanumeric(chars.c_str())
                                       : QrSegment::makeBytes(bytesOf(chars));
                };
                const auto fits = [&](const std::string& chars) {
                    const int bits =
                        QrSegment::getTotalBits({header(0, 2), segmentOf(chars)}, version);
                    return bits != -1 && bits <= QrCode::getNumDataCodewords(version, ecc) * 8;
                };
                // The largest part, found by growing it; then 16 such parts.
                std::string part;
                while (fits(part + pools[mode][part.size() % pools[mode].size()]))
                    part += pools[mode][part.size() % pools[mode].size()];
                std::string text;
                for (int i = 0; i < 16; i++)
                    text += part;
                SCOPED_TRACE("mode " + std::to_string(mode) + " version " +
                             std::to_string(version) + " level " + std::to_string(level));
                // Built from the pool, the part must stay in the pool's mode.
                const Bytes message = bytesOf(text);
                EXPECT_EQ(QrCode::getStructuredAppendCount(message, version, ecc), 16);
                expectThrows(
                    [&] {
                        QrCode::getStructuredAppendCount(bytesOf(text + pools[mode][0]), version,
                                                         ecc);
                    },
                    "Data too long");
                const Bytes shorter(message.begin(),
                                    message.end() - static_cast<std::ptrdiff_t>(part.size()) - 1);
                ASSERT_EQ(QrCode::getStructuredAppendCount(shorter, version, ecc), 15);
                std::size_t next = 0;
                for (int i = 0; i < 15; i++) {
                    const auto range = QrCode::getStructuredAppendPart(shorter, version, ecc, i);
                    EXPECT_EQ(range.first, next);
                    EXPECT_EQ(range.second, i < 14 ? part.size() : part.size() - 1);
                    next += range.second;
                }
                EXPECT_EQ(next, shorter.size());
            }
        }
    }
}

// The whole message's one mode: one capital makes every part alphanumeric,
// parts of digits only too; the empty message is one symbol of no characters.
TEST(StructuredAppend, OneModeAndParityForTheWholeMessage) {
    const Bytes message = bytesOf("1234567890123456789012345678901234567890X");
    // Version 2, HIGH: 128 bits, 95 after the headers: 17 characters a symbol.
    const std::vector<QrCode> symbols =
        QrCode::encodeStructuredAppend(message, 2, QrCode::Ecc::HIGH);
    ASSERT_EQ(symbols.size(), 3u);
    std::uint8_t parity = 0;
    for (std::uint8_t b : message)
        parity ^= b;
    for (int i = 0; i < 3; i++) {
        const auto range = QrCode::getStructuredAppendPart(message, 2, QrCode::Ecc::HIGH, i);
        const std::string chars(
            message.begin() + static_cast<std::ptrdiff_t>(range.first),
            message.begin() + static_cast<std::ptrdiff_t>(range.first + range.second));
        const std::vector<QrSegment> segments = {QrSegment::makeStructuredAppend(i, 3, parity),
                                                 QrSegment::makeAlphanumeric(chars.c_str())};
        EXPECT_TRUE(sameGrid(symbols[static_cast<std::size_t>(i)],
                             QrCode::encodeSegments(segments, QrCode::Ecc::HIGH, 2, 2, -1, false)));
    }
    EXPECT_EQ(QrCode::getStructuredAppendCount({}, 1, QrCode::Ecc::HIGH), 1);
    EXPECT_EQ(QrCode::encodeStructuredAppend({}, 1, QrCode::Ecc::HIGH).size(), 1u);
    expectThrows([] { QrCode::getStructuredAppendCount({'1'}, 0, QrCode::Ecc::LOW); },
                 "Version number out of range");
}

// An ECI designator ahead of one byte segment: the symbol of the two
// segments at the smallest version, level as asked; designators past
// 999999 refused with the designator's own message.
TEST(EciHelper, MarksTheBytesWithAnyDesignator) {
    const Bytes latin2 = {'P', 0xB3, 'a', 't', 'n', 'o', 0xB6, 0xE6}; // "Płatność" in ISO-8859-2
    for (long designator : {0L, 3L, 4L, 26L, 127L, 128L, 16383L, 16384L, 999999L}) {
        const QrCode qr = QrCode::encodeEci(designator, latin2, QrCode::Ecc::MEDIUM);
        const std::vector<QrSegment> segments = {QrSegment::makeEci(designator),
                                                 QrSegment::makeBytes(latin2)};
        EXPECT_TRUE(
            sameGrid(qr, QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, 1, 40, -1, false)));
        EXPECT_EQ(&qr.errorCorrectionLevel, &QrCode::Ecc::MEDIUM);
    }
    for (long designator : {-1L, 1000000L})
        expectThrows([&] { QrCode::encodeEci(designator, latin2, QrCode::Ecc::LOW); },
                     "ECI assignment value out of range");
    expectThrows([&] { QrCode::encodeEci(4, Bytes(20, 'x'), QrCode::Ecc::HIGH, 1, 1); },
                 "Data too long");
}

} // namespace
