// SPDX-License-Identifier: MIT
// Every reference symbol, of every version and level, must be read back byte for
// byte by an independent decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "facts.hpp"
#include "reference_levels.hpp"
#include "sample_texts.hpp"
#include "zbar_reader.hpp"

namespace {

using qrtest::alphanumerics;
using qrtest::digits;

using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;

// Levels are plain indices from 0 to 3 in these tests: one number picks the level object here, its
// name in kLevelNames and its figures in capacity, so the three orders must agree.
const auto& kLevels = qrtest::kReferenceLevels;
using qrtest::ALPHANUMERIC;
using qrtest::BYTE;
using qrtest::capacity;
using qrtest::kLevelNames;
using qrtest::NUMERIC;
using Mode = qrtest::Mode;

// Exactly n bytes of valid UTF-8 with characters of one to four bytes.
std::string utf8Text(int n) {
    // One round of the eight pieces takes 17 bytes. The first is a lowercase letter, which neither
    // numeric nor alphanumeric mode can hold, so a text that is not empty needs byte mode.
    static const char* const pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                         " ", "\xD0\x96", "Z", "\xE6\x97\xA5"};
    std::string s;
    for (int i = 0;; ++i) {
        std::string piece = pieces[i % 8];
        // Stops before a piece that would overrun n, so no character is cut in half. For n = 7 the
        // pieces of 1, 2 and 3 bytes fit, the 4-byte one does not, and a single 'q' fills the last
        // byte.
        if (s.size() + piece.size() > static_cast<std::size_t>(n))
            break;
        s += piece;
    }
    while (s.size() < static_cast<std::size_t>(n))
        s += 'q';
    return s;
}

// Every byte value, 0x00 and 0xFF included, in a scrambled order.
Bytes binary(int n, int seed) {
    Bytes b;
    // 167 is odd, so the product runs through all 256 byte values before it repeats, and i >> 8
    // shifts each further run of 256 by one. Below 256 bytes only some of the values occur.
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(i * 167 + seed * 31 + (i >> 8)));
    return b;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The lambda refers to qr without copying it, so it is valid only while the symbol lives.
qrtest::DecodeResult decode(const QrCode& qr) {
    return qrtest::decodeSymbol(qr.size, [&](int x, int y) { return qr.getModule(x, y) == 1; });
}

struct Encoded {
    std::string label;
    Bytes expected;
};

class ReferenceDecodeAtCapacity : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceDecodeAtCapacity, EveryModeAndLevelDecodesToTheBytesEncoded) {
    const int version = GetParam();
    for (int level = 0; level < 4; ++level) {
        const QrCode::Ecc& ecc = *kLevels[level];
        for (Mode mode : {NUMERIC, ALPHANUMERIC, BYTE}) {
            // At version 1, level 0, this gives 41 digits, 25 alphanumerics or 17 bytes.
            const int n = capacity(mode, version, level);
            // The UTF-8 text and the binary data are both byte mode.
            for (int variant = 0; variant < (mode == BYTE ? 2 : 1); ++variant) {
                std::string label = "version " + std::to_string(version) + " " +
                                    kLevelNames[level] + ", " + std::to_string(n) +
                                    (mode == NUMERIC ? " digits"
                                     : mode == ALPHANUMERIC ? " alphanumerics"
                                     : variant == 0 ? " bytes of UTF-8"
                                                    : " binary bytes");
                SCOPED_TRACE(label);
                Bytes expected;
                std::vector<QrSegment> segments;
                if (mode == NUMERIC) {
                    std::string t = digits(n);
                    expected = bytesOf(t);
                    segments.push_back(QrSegment::makeNumeric(t.c_str()));
                } else if (mode == ALPHANUMERIC) {
                    std::string t = alphanumerics(n);
                    expected = bytesOf(t);
                    segments.push_back(QrSegment::makeAlphanumeric(t.c_str()));
                } else if (variant == 0) {
                    std::string t = utf8Text(n);
                    expected = bytesOf(t);
                    segments = QrSegment::makeSegments(t.c_str());
                } else {
                    // The seeds run from 4 to 163, one for each version and level, so no two of
                    // these payloads start with the same byte.
                    expected = binary(n, version * 4 + level);
                    segments.push_back(QrSegment::makeBytes(expected));
                }
                // makeSegments chooses the segments itself, so their number is checked here. For
                // the UTF-8 text the next check also shows that numChars counts bytes, as capacity
                // does, and not characters.
                ASSERT_EQ(segments.size(), 1u);
                ASSERT_EQ(segments[0].numChars, n);

                // Both version bounds are the version under test, so data that do not fit have no
                // larger version to move to.
                QrCode qr = QrCode::encodeSegments(segments, ecc, version, version, -1, false);
                ASSERT_EQ(qr.version, version);
                // Compares addresses: the symbol must refer to the shared level object itself, not
                // to a copy.
                ASSERT_EQ(&qr.errorCorrectionLevel, &ecc);
                qrtest::DecodeResult r = decode(qr);
                ASSERT_TRUE(r.ok) << r.error;
                EXPECT_EQ(r.data, expected) << "decoded: " << qrtest::escapeBytes(r.data);

                // And it really is the capacity: one character more does not fit.
                std::vector<QrSegment> more;
                if (mode == NUMERIC)
                    more.push_back(QrSegment::makeNumeric(digits(n + 1).c_str()));
                else if (mode == ALPHANUMERIC)
                    more.push_back(QrSegment::makeAlphanumeric(alphanumerics(n + 1).c_str()));
                else
                    more.push_back(QrSegment::makeBytes(binary(n + 1, 0)));
                // The encoder reports the error by throwing a C string. An exception of another
                // type would pass this handler and still fail the test.
                try {
                    QrCode::encodeSegments(more, ecc, version, version, -1, false);
                    ADD_FAILURE() << n + 1 << " characters were accepted";
                } catch (const char* message) {
                    EXPECT_STREQ(message, "Data too long");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ReferenceDecodeAtCapacity, ::testing::Range(1, 41),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

// The empty text makes no segment at all: the data are terminator and padding only.
TEST(ReferenceDecodeEmpty, EmptyTextDecodesToNoBytes) {
    for (int version : {1, 3, 40}) {
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE("version " + std::to_string(version) + " " + kLevelNames[level]);
            QrCode qr = QrCode::encodeText("", version, *kLevels[level]);
            qrtest::DecodeResult r = decode(qr);
            // Checked before the data, so that a failed read is not taken for an empty text.
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_TRUE(r.data.empty()) << "decoded: " << qrtest::escapeBytes(r.data);
        }
    }
}

// The capacities come from the test support's table of data codewords; pin
// some to the figures ISO/IEC 18004 publishes, so that they cannot drift.
TEST(ReferenceDecodeCapacity, MatchesPublishedFigures) {
    struct Row {
        int version, level, numeric, alphanumeric, bytes;
    };
    // The first row can be worked out by hand: 19 data codewords are 152 bits. Byte mode spends 4
    // + 8 of them on its header, and the 140 left hold 17 bytes. Numeric mode spends 4 + 10, and
    // the 138 left hold 13 groups of three digits and one pair, 137 bits in all.
    const Row rows[] = {
        {1, 0, 41, 25, 17},     {1, 3, 17, 10, 7},       {2, 0, 77, 47, 32},
        {3, 0, 127, 77, 53},    {3, 3, 58, 35, 24},      {7, 0, 370, 224, 154},
        {10, 0, 652, 395, 271}, {40, 0, 7089, 4296, 2953}, {40, 3, 3057, 1852, 1273},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("version " + std::to_string(r.version) + " " + kLevelNames[r.level]);
        EXPECT_EQ(capacity(NUMERIC, r.version, r.level), r.numeric);
        EXPECT_EQ(capacity(ALPHANUMERIC, r.version, r.level), r.alphanumeric);
        EXPECT_EQ(capacity(BYTE, r.version, r.level), r.bytes);
    }
}

// encodeBinary picks the smallest version for the requested level, then raises
// the level as far as the data allow at that version.
TEST(ReferenceDecodeBinary, BoostedSymbolsDecodeAtTheExpectedVersionAndLevel) {
    struct Case {
        int length, requested, version, level;
    };
    // Known answers first, then lengths on either side of capacity boundaries.
    std::vector<Case> cases = {
        {10, 0, 1, 2}, {5, 0, 1, 3}, {17, 0, 1, 0}, {0, 0, 1, 3}, {1, 1, 1, 3},
        {14, 1, 1, 1}, {2953, 0, 40, 0}, {1273, 3, 40, 3},
    };
    for (int requested = 0; requested < 4; ++requested) {
        // Versions 9 and 10 lie on either side of the step from an 8-bit to a 16-bit byte count.
        // The list ends at 39 so that boundary + 1 still fits version 40 and the search below
        // stays in range.
        for (int version : {1, 2, 6, 9, 10, 11, 26, 27, 39}) {
            int boundary = capacity(BYTE, version, requested);
            for (int length : {boundary, boundary + 1}) {
                // Works out the answer from capacity alone. At level 0 and version 1 the boundary
                // is 17 bytes; 18 bytes move to version 2, which holds 20 bytes at level 2 but
                // only 14 at level 3, so level 2 is expected.
                int v = 1;
                while (capacity(BYTE, v, requested) < length)
                    ++v;
                int level = requested;
                while (level < 3 && capacity(BYTE, v, level + 1) >= length)
                    ++level;
                cases.push_back({length, requested, v, level});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes requested at " + kLevelNames[c.requested]);
        Bytes data = binary(c.length, c.length);
        QrCode qr = QrCode::encodeBinary(data, *kLevels[c.requested]);
        EXPECT_EQ(qr.version, c.version);
        EXPECT_EQ(qr.size, c.version * 4 + 17);
        EXPECT_EQ(qr.errorCorrectionLevel.ordinal, c.level);
        qrtest::DecodeResult r = decode(qr);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.data, data) << "decoded: " << qrtest::escapeBytes(r.data);
    }
}

}  // namespace
