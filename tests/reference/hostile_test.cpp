// SPDX-License-Identifier: MIT
// Everything a caller can hand the reference encoder through its public
// interface that it must refuse, each row with the exact message it throws,
// and beside them the boundary inputs (empty and largest per level and mode,
// extreme coordinates and borders) that must still succeed.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitBuffer.hpp"
#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "facts.hpp"
#include "fixed_messages.hpp"
#include "reference_levels.hpp"

namespace {

using tessel::BitBuffer;
using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;
using Ecc = QrCode::Ecc;
using Mode = QrSegment::Mode;
using qrtest::isFixedMessage;

// Checks both sides of the encoder's argument limits. refusals() builds a table of deferred calls,
// each with the text it should throw, and the first test runs the rows one by one and compares
// what was caught. The other two tests take the values just inside the same limits and inspect the
// symbols, SVG text and bit counts that come back. The digits, alnum and text helpers generate
// input of an exact length for one segment mode, and sample() is one shared version 3 symbol.
const auto& kLevels = qrtest::kReferenceLevels;

std::string digits(size_t n) {
    std::string s;
    // 7 and 10 share no factor, so the sequence runs through all ten digits before it repeats: 0,
    // 7, 4, 1, 8 and so on.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (i * 7) % 10);
    return s;
}
std::string alnum(size_t n) {
    std::string s;
    // The step 11 shares no factor with 45, so any 45 characters in a row use the whole set once.
    for (size_t i = 0; i < n; ++i) s += qrtest::kAlphanumericSet[(i * 11) % 45];
    return s;
}
// Text that only byte mode holds (lower case and UTF-8), no NUL.
std::string text(size_t n) {
    std::string s;
    // Indexes 0, 1, 2, 3 give 'a', 0x81, 0x82, 'd'. The leading lower-case letter already rules
    // out the numeric and alphanumeric modes, and with no zero byte c_str() keeps all n bytes.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(i % 3 == 0 ? 'a' + i % 26 : 0x80 + i % 64);
    return s;
}

// The versions whose largest texts are tried, and one character more.
const int kVersions[] = {3, 40};

const QrCode& sample() {
    // Built once, on first use, and alive until the program ends, so rows that run long after
    // refusals() has returned can still refer to it. Its size is 4 * 3 + 17 = 29, which the SVG
    // border limits below rely on.
    static const QrCode qr = QrCode::encodeText("HELLO", 3, Ecc::QUARTILE);
    return qr;
}

// Claims numChars characters but carries no data bits, so huge counts cost no memory and the
// character count field is what gets tested.
QrSegment countOnly(const Mode& mode, int numChars) { return QrSegment(mode, numChars, Bytes{}, 0); }

struct Refusal {
    std::string what;
    // Deferred so that the throw happens inside the test's try block and not while the table is
    // being built.
    std::function<void()> call;
    const char* message;
};

// The lambdas outlive the loops that create them, so they capture loop values by copy. The one
// reference captured, level, names an Ecc object reached through kLevels, not a local.
std::vector<Refusal> refusals() {
    const char* const kVersion = "Version number out of range";
    const char* const kInvalid = "Invalid value";
    const char* const kTooLong = "Data too long";
    const char* const kRange = "Value out of range";
    std::vector<Refusal> rows;

    // Segments and the bit buffer.
    for (int v : {0, 41, -1, INT_MIN, INT_MAX}) {
        // 0 and 41 are the nearest values outside 1 to 40; the int limits catch arithmetic done on
        // the version before it is checked.
        const std::string at = " at version " + std::to_string(v);
        rows.push_back({"numCharCountBits" + at, [v] { Mode::NUMERIC.numCharCountBits(v); }, kVersion});
        // The list is empty, so there is nothing to add up and the throw has to come from the
        // version itself.
        rows.push_back({"getTotalBits" + at, [v] { QrSegment::getTotalBits({}, v); }, kVersion});
        rows.push_back({"getNumRawDataModules" + at, [v] { QrCode::getNumRawDataModules(v); }, kVersion});
        rows.push_back({"getNumDataCodewords" + at,
                        [v] { QrCode::getNumDataCodewords(v, Ecc::HIGH); }, kVersion});
    }
    struct BadSegment {
        const char* what;
        int numChars;
        size_t bytes;
        int bitLength;
    };
    // A valid segment has no negative number and exactly bitLength / 8 bytes, rounded up. So 10
    // bits need 2 bytes, 8 bits need 1 and 0 bits need none; the size rows each miss that by one
    // byte or by far more.
    const BadSegment badSegments[] = {
        {"negative count", -1, 0, 0},
        {"lowest count", INT_MIN, 0, 0},
        {"negative bit length", 0, 0, -1},
        {"lowest bit length", 0, 0, INT_MIN},
        {"10 bits in 1 byte", 1, 1, 10},
        {"8 bits in 2 bytes", 1, 2, 8},
        {"0 bits in 1 byte", 0, 1, 0},
        {"largest bit length in 1 byte", 0, 1, INT_MAX},  // (bits + 7) must not wrap
        {"largest bit length, no bytes", 0, 0, INT_MAX},
    };
    for (const BadSegment& b : badSegments) {
        rows.push_back({std::string("QrSegment copying data, ") + b.what,
                        [b] {
                            const Bytes data(b.bytes);  // named: the copying constructor
                            (void)QrSegment(Mode::BYTE, b.numChars, data, b.bitLength);
                        },
                        kInvalid});
        rows.push_back({std::string("QrSegment taking data, ") + b.what,
                        [b] {
                            // std::move selects the constructor that takes over the vector, so
                            // both constructors are held to the same checks.
                            Bytes data(b.bytes);
                            (void)QrSegment(Mode::KANJI, b.numChars, std::move(data), b.bitLength);
                        },
                        kInvalid});
    }
    // The signs and the decimal point are forms a general number parser would take. Bytes from
    // 0x80 up are negative where char is signed. "\xff" and "9" are separate literals because a
    // hex escape swallows every hex digit that follows it.
    for (const char* s : {"12a", "a", " 1", "1 2", "\x80", "-1", "+1", "1.5", "\xff" "9"}) {
        rows.push_back({"makeNumeric of \"" + std::string(s) + "\"", [s] { QrSegment::makeNumeric(s); },
                        "String contains non-numeric characters"});
    }
    // '!', '#' and ',' lie right beside accepted characters in ASCII (space, '$', '+' and '-'), so
    // a test by ranges that is off by one would let them in. The bad character comes first, last
    // or in the middle.
    for (const char* s : {"a", "HELLO!", "!A", "\x80", "\x7f", "hello", "ABC\x01", "#", "A,B", "\xc3\x84"}) {
        rows.push_back({"makeAlphanumeric of \"" + std::string(s) + "\"",
                        [s] { QrSegment::makeAlphanumeric(s); },
                        "String contains unencodable characters in alphanumeric mode"});
    }
    // Assignment values run from 0 to 999999. 2147483647 is the largest value that long holds on
    // every platform.
    for (long value : {-1L, 1000000L, 2147483647L}) {
        rows.push_back({"makeEci of " + std::to_string(value), [value] { QrSegment::makeEci(value); },
                        "ECI assignment value out of range"});
    }
    struct BadAppend {
        std::uint32_t value;
        int count;
    };
    // The count must be 0 to 32 and the value must fit in that many bits: 8 is binary 1000 and
    // needs 4 bits, not 3, and 1 does not fit in 0 bits.
    for (BadAppend a : {BadAppend{0, -1}, BadAppend{0, 33}, BadAppend{0, INT_MIN},
                        BadAppend{0, INT_MAX}, BadAppend{8, 3}, BadAppend{1, 0},
                        BadAppend{0x80000000u, 31}, BadAppend{2, 1}, BadAppend{0xFFFFFFFFu, 16}}) {
        rows.push_back({"appendBits(" + std::to_string(a.value) + ", " + std::to_string(a.count) + ")",
                        [a] {
                            BitBuffer bb;
                            bb.appendBits(a.value, a.count);
                        },
                        kRange});
    }

    // Symbol construction.
    for (int v : {0, 41, -1, INT_MIN, INT_MAX}) {
        const std::string at = " at version " + std::to_string(v);
        rows.push_back({"encodeText" + at, [v] { QrCode::encodeText("HELLO", v, Ecc::LOW); }, kInvalid});
        // 19 is the right number of data codewords for version 1 at LOW and -1 is a valid mask, so
        // the version is the one bad argument. The constructor reports it with a different text
        // from encodeText.
        rows.push_back({"constructor" + at,
                        [v] { (void)QrCode(v, Ecc::LOW, Bytes(19), -1); }, kRange});
    }
    struct BadRange {
        int first, last, mask;
    };
    // The arguments must satisfy 1 <= first <= last <= 40 and -1 <= mask <= 7. Each row breaks one
    // of these conditions and keeps the others.
    for (BadRange r : {BadRange{0, 40, -1}, BadRange{1, 41, -1}, BadRange{5, 4, -1},
                       BadRange{INT_MIN, 40, -1}, BadRange{1, INT_MAX, -1}, BadRange{1, 40, -2},
                       BadRange{1, 40, 8}, BadRange{1, 40, INT_MIN}, BadRange{1, 40, INT_MAX}}) {
        rows.push_back({"encodeSegments versions " + std::to_string(r.first) + " to " +
                            std::to_string(r.last) + ", mask " + std::to_string(r.mask),
                        [r] {
                            QrCode::encodeSegments(QrSegment::makeSegments("1"), Ecc::LOW, r.first,
                                                   r.last, r.mask, false);
                        },
                        kInvalid});
    }
    for (int m : {-2, 8, INT_MIN, INT_MAX}) {
        // 55 codewords is the exact length for version 3 at LOW, which leaves the mask as the only
        // fault.
        rows.push_back({"constructor with mask " + std::to_string(m),
                        [m] { (void)QrCode(3, Ecc::LOW, Bytes(55), m); }, kRange});
        rows.push_back({"copy with mask " + std::to_string(m), [m] { (void)QrCode(sample(), m); },
                        "Mask value out of range"});
    }
    // One short, one over, none at all, and 70, which is the version 3 total with the error
    // correction codewords included.
    for (size_t n : {size_t{0}, size_t{54}, size_t{56}, size_t{70}}) {
        rows.push_back({"constructor with " + std::to_string(n) + " data codewords for 55",
                        [n] { (void)QrCode(3, Ecc::LOW, Bytes(n), -1); }, "Invalid argument"});
    }
    // Character counts too wide for their field at every version, or at every
    // version of the range allowed.
    struct Uncountable {
        const char* what;
        const Mode* mode;
        int numChars;
        int first, last;
    };
    // A field of w bits counts up to 2^w - 1. At versions 27 to 40 the widths are 14, 13, 16 and
    // 12 bits for these four modes, so 1 << w is the first count that fits nowhere. Byte mode has
    // 8 bits up to version 9, hence 256, and numeric has 12 bits at versions 10 to 26, hence 4096.
    for (Uncountable u : {Uncountable{"numeric", &Mode::NUMERIC, 1 << 14, 1, 40},
                          Uncountable{"alphanumeric", &Mode::ALPHANUMERIC, 1 << 13, 1, 40},
                          Uncountable{"byte", &Mode::BYTE, 1 << 16, 1, 40},
                          Uncountable{"kanji", &Mode::KANJI, 1 << 12, 1, 40},
                          Uncountable{"largest count", &Mode::BYTE, INT_MAX, 1, 40},
                          Uncountable{"byte, versions 1 to 9", &Mode::BYTE, 256, 1, 9},
                          Uncountable{"numeric, versions 10 to 26", &Mode::NUMERIC, 4096, 10, 26}}) {
        rows.push_back({std::string("count that fits no field: ") + u.what,
                        [u] {
                            QrCode::encodeSegments({countOnly(*u.mode, u.numChars)}, Ecc::LOW, u.first,
                                                   u.last, -1, true);
                        },
                        kTooLong});
    }
    for (const int v : kVersions) {
        for (int o = 0; o < 4; ++o) {
            const Ecc& level = *kLevels[o];
            const std::string at = " at version " + std::to_string(v) + ", level " + std::to_string(o);
            // The length is worked out while the table is built, but the text itself is made when
            // the row runs. At version 3, LOW, 53 bytes fit: 4 + 8 + 54 * 8 = 444 bits exceed the
            // 440 available.
            const auto over = [v, o](int mode) { return static_cast<size_t>(qrtest::capacity(mode, v, o) + 1); };
            rows.push_back({"numeric over capacity" + at,
                            [v, &level, n = over(qrtest::NUMERIC)] { QrCode::encodeText(digits(n).c_str(), v, level); },
                            kTooLong});
            rows.push_back({"alphanumeric over capacity" + at,
                            [v, &level, n = over(qrtest::ALPHANUMERIC)] { QrCode::encodeText(alnum(n).c_str(), v, level); },
                            kTooLong});
            rows.push_back({"text over capacity" + at,
                            [v, &level, n = over(qrtest::BYTE)] { QrCode::encodeText(text(n).c_str(), v, level); },
                            kTooLong});
        }
    }
    // No version is given here, so the data must overflow even version 40, which holds 2953 bytes
    // at LOW and 1273 at HIGH.
    rows.push_back({"encodeBinary of 2954 bytes", [] { QrCode::encodeBinary(Bytes(2954), Ecc::LOW); }, kTooLong});
    rows.push_back({"encodeBinary of 1274 bytes at HIGH", [] { QrCode::encodeBinary(Bytes(1274), Ecc::HIGH); },
                    kTooLong});
    // Version 1 at LOW has 19 * 8 = 152 bits, and 18 bytes need 4 + 8 + 144 = 156.
    rows.push_back({"encodeSegments over version 1 only",
                    [] { QrCode::encodeSegments({QrSegment::makeBytes(Bytes(18))}, Ecc::LOW, 1, 1, -1, true); },
                    kTooLong});

    // SVG.
    for (int border : {-1, -4, INT_MIN}) {
        rows.push_back({"border " + std::to_string(border), [border] { sample().toSvgString(border); },
                        "Border must be non-negative"});
    }
    // The width is 29 + 2 * border and must fit an int. The last value is the smallest that fails:
    // 29 + 2 * 1073741810 = 2147483649, two more than INT_MAX.
    for (int border : {INT_MAX, INT_MAX / 2, (INT_MAX - 29) / 2 + 1}) {
        rows.push_back({"border " + std::to_string(border), [border] { sample().toSvgString(border); }, kRange});
    }
    return rows;
}

TEST(ReferenceHostile, EveryRefusalThrowsItsExactMessage) {
    for (const Refusal& row : refusals()) {
        SCOPED_TRACE(row.what);
        // Stays null when nothing is thrown. An exception of another type is not caught below and
        // fails the test.
        const char* thrown = nullptr;
        try {
            row.call();
        } catch (const char* msg) {
            thrown = msg;
        }
        // Leaves the whole test at the first row that throws nothing; a wrong text is recorded and
        // the loop goes on.
        ASSERT_NE(thrown, nullptr) << "nothing was thrown";
        EXPECT_STREQ(thrown, row.message);
        EXPECT_TRUE(isFixedMessage(thrown));
    }
}

void expectWellFormed(const QrCode& qr, int version, const Ecc& level) {
    EXPECT_EQ(qr.version, version);
    EXPECT_EQ(qr.size, 4 * version + 17);
    // Compares addresses: the symbol must refer to the very level object passed in, not to an
    // equal copy.
    EXPECT_EQ(&qr.errorCorrectionLevel, &level);
    // Also holds when the caller left the mask as -1: the symbol stores the mask that was chosen.
    EXPECT_GE(qr.getMask(), 0);
    EXPECT_LE(qr.getMask(), 7);
    EXPECT_EQ(qr.getModule(0, 0), 1);  // finder corner
}

TEST(ReferenceHostile, EmptyAndLargestInputsSucceed) {
    for (const int v : kVersions) {
        for (int o = 0; o < 4; ++o) {
            const Ecc& level = *kLevels[o];
            SCOPED_TRACE("version " + std::to_string(v) + ", level " + std::to_string(o));
            const auto largest = [v, o](int mode) { return static_cast<size_t>(qrtest::capacity(mode, v, o)); };
            expectWellFormed(QrCode::encodeText("", v, level), v, level);
            expectWellFormed(QrCode::encodeText(digits(largest(qrtest::NUMERIC)).c_str(), v, level), v, level);
            expectWellFormed(QrCode::encodeText(alnum(largest(qrtest::ALPHANUMERIC)).c_str(), v, level), v,
                             level);
            expectWellFormed(QrCode::encodeText(text(largest(qrtest::BYTE)).c_str(), v, level), v, level);
        }
    }
    expectWellFormed(QrCode::encodeText("", 1, Ecc::HIGH), 1, Ecc::HIGH);
    // Nothing at all still makes a symbol: the smallest, boosted to HIGH.
    expectWellFormed(QrCode::encodeBinary({}, Ecc::LOW), 1, Ecc::HIGH);
    // With boosting off the requested level stays, unlike the call above, which was raised from
    // LOW to HIGH.
    expectWellFormed(QrCode::encodeSegments({}, Ecc::MEDIUM, 1, 40, -1, false), 1, Ecc::MEDIUM);
    expectWellFormed(QrCode::encodeBinary(Bytes(2953, 0xFF), Ecc::LOW), 40, Ecc::LOW);
    // A count at the very top of its field is accepted.
    expectWellFormed(QrCode::encodeSegments({countOnly(Mode::BYTE, 255)}, Ecc::LOW, 1, 1, 7, false), 1,
                     Ecc::LOW);
}

TEST(ReferenceHostile, BoundaryArgumentsThatMustWork) {
    const QrCode& qr = sample();
    // Coordinates outside the grid read as light and do not throw. The modules (0, 0), (28, 0) and
    // (0, 28) are dark finder corners, so code that clamped c to the edge would return 1 in the
    // first two checks.
    for (int c : {INT_MIN, -1, qr.size, INT_MAX}) {
        EXPECT_EQ(qr.getModule(c, 0), 0);
        EXPECT_EQ(qr.getModule(0, c), 0);
        EXPECT_EQ(qr.getModule(c, c), 0);
    }
    // The widest border that keeps the width an int renders at once, since
    // the margin holds no square.
    const int widest = (INT_MAX - qr.size) / 2;
    const std::string svg = qr.toSvgString(widest);
    // Comes to exactly INT_MAX: 29 + 2 * 1073741809 = 2147483647.
    const std::string w = std::to_string(qr.size + 2 * widest);
    EXPECT_NE(svg.find("viewBox=\"0 0 " + w + " " + w + "\""), std::string::npos);
    // The dark module at (0, 0) becomes a unit square shifted by the border, which shows that the
    // offset survives at this size.
    EXPECT_NE(svg.find("M" + std::to_string(widest) + "," + std::to_string(widest) + "h1v1h-1z"),
              std::string::npos);
    // Counts of 32 bits and of 0 bits at their limits.
    BitBuffer bb;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width is an edge of its own.
    // The next call adds nothing, and the length stays 32.
    bb.appendBits(0xFFFFFFFFu, 32);
    bb.appendBits(0, 0);
    EXPECT_EQ(bb.getBitLength(), 32);
    // Copying with -1 keeps the mask of the source; 0 to 7 replace it.
    for (int m = -1; m <= 7; ++m) EXPECT_EQ(QrCode(qr, m).getMask(), m == -1 ? qr.getMask() : m);
}

// Segment lists whose bits add up past the int range (hundreds of MiB of real
// data) are covered once, at the exact boundary, by HugeSegment in symbol_test.

}  // namespace
