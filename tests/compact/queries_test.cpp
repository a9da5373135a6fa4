// SPDX-License-Identifier: MIT
// The run-time questions a caller asks before it encodes (buffer size,
// capacity, mode) and the arguments it may get wrong (null pointers, bits of
// options). Built against the default range, 1-40 and 7-12: every
// expectation is written in terms of the range the header was given, which
// is the library's.
#include "tamsel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "facts.hpp"
#include "guarded.hpp"
#include "reference_levels.hpp"

namespace {

using qrtest::referenceLevel;
using qrtest::refusedRecordDifference;
using tessel::QrCode;
using tessel::QrSegment;

constexpr std::uint8_t kRecordFill = 0x5A;

// A grid buffer of n bytes between guard bytes, and a record between guards
// with every byte kRecordFill: patterns no encoder output resembles.
struct Guarded {
    qrtest::GuardedGrid grid;
    qrtest::GuardedRecord rec{kRecordFill};

    explicit Guarded(std::size_t n) : grid(n) {}
    std::uint8_t* modules() { return grid.grid(); }
    QRCode* record() { return rec.get(); }
    bool guardsIntact() const { return grid.untouchedOutside(grid.size()) && rec.guardsIntact(); }
    bool gridUntouched() const { return grid.untouched(); }
};

std::string textOf(std::uint8_t mode, std::size_t n) {
    static const char digits[] = "0123456789";
    const char* alnum = qrtest::kAlphanumericSet;
    static const char bytes[] = "tamsel, gr\xC3\xBC\xC3\x9F" "e!";  // lower case: byte mode
    std::string s;
    for (std::size_t i = 0; i < n; i++)
        s += mode == QRCODE_MODE_NUMERIC        ? digits[i % 10]
             : mode == QRCODE_MODE_ALPHANUMERIC ? alnum[(i * 7 + 10) % 45]
                                                : bytes[i % (sizeof bytes - 1)];
    return s;
}

// The most characters of the mode that the reference encoder fits into the
// version at the level as one segment, behind an ECI designator for UTF-8 if
// marked: an oracle that shares no table with the compact encoder.
int referenceCapacity(std::uint8_t mode, int version, int ecc, bool marked) {
    const int available = QrCode::getNumDataCodewords(version, referenceLevel(ecc)) * 8;
    auto fits = [&](int n) {
        const std::string text = textOf(mode, static_cast<std::size_t>(n));
        std::vector<QrSegment> segments;
        if (marked) segments.push_back(QrSegment::makeEci(26));
        segments.push_back(mode == QRCODE_MODE_NUMERIC ? QrSegment::makeNumeric(text.c_str())
                           : mode == QRCODE_MODE_ALPHANUMERIC
                               ? QrSegment::makeAlphanumeric(text.c_str())
                               : QrSegment::makeBytes({text.begin(), text.end()}));
        const int bits = QrSegment::getTotalBits(segments, version);
        return bits != -1 && bits <= available;
    };
    int fitting = 0, tooLong = 8000;  // 7089 digits at version 40, LOW, the most there is
    while (tooLong - fitting > 1) {
        const int middle = (fitting + tooLong) / 2;
        (fits(middle) ? fitting : tooLong) = middle;
    }
    return fitting;
}

int8_t encode(Guarded& g, std::uint8_t version, std::uint8_t ecc, const std::string& text,
              std::uint8_t options) {
    return qrcode_initBytesWith(g.record(), g.modules(), version, ecc,
                                reinterpret_cast<const std::uint8_t*>(text.data()),
                                static_cast<std::uint16_t>(text.size()), options);
}

}  // namespace

TEST(CompactQueries, BufferSizeOfVersionZeroAndOfNoVersion) {
    EXPECT_EQ(qrcode_getBufferSize(QRCODE_VERSION_AUTO), QRCODE_MAX_BUFFER_SIZE);
    EXPECT_EQ(qrcode_getBufferSize(QRCODE_LARGEST_VERSION), QRCODE_BUFFER_SIZE(40));
    for (int v = QRCODE_LARGEST_VERSION + 1; v < 256; v++)
        EXPECT_EQ(qrcode_getBufferSize(static_cast<std::uint8_t>(v)), 0) << "version " << v;
}

// Every capacity the query gives is the reference encoder's, the encoder
// takes exactly that many characters and refuses one more, at every version
// of the range, every level and mode, with and without the UTF-8 marker;
// version 0 answers for the largest version, and picks the smallest version
// whose capacity holds the text (refusing what none holds), writing no byte
// past qrcode_getBufferSize(0).
TEST(CompactQueries, CapacityIsWhatTheEncoderTakes) {
    for (std::uint8_t options : {std::uint8_t{0}, std::uint8_t{QRCODE_OPTION_UTF8}}) {
        for (std::uint8_t ecc = 0; ecc <= QRCODE_ECC_HIGH; ecc++) {
            for (std::uint8_t mode = 0; mode <= QRCODE_MODE_BYTE; mode++) {
                const bool marked = mode == QRCODE_MODE_BYTE && options != 0;
                for (int v = QRCODE_MIN_VERSION; v <= QRCODE_MAX_VERSION; v++) {
                    const std::uint8_t version = static_cast<std::uint8_t>(v);
                    SCOPED_TRACE("version " + std::to_string(v) + ", level " +
                                 std::to_string(ecc) + ", mode " + std::to_string(mode) +
                                 (options ? ", UTF-8" : ""));
                    const std::uint16_t capacity = qrcode_getCapacity(version, ecc, mode, options);
                    ASSERT_EQ(capacity, referenceCapacity(mode, v, ecc, marked));

                    Guarded fits(qrcode_getBufferSize(version));
                    ASSERT_EQ(encode(fits, version, ecc, textOf(mode, capacity), options), 0);
                    EXPECT_EQ(fits.record()->version, version);
                    EXPECT_EQ(fits.record()->mode, mode);
                    EXPECT_TRUE(fits.guardsIntact());

                    Guarded over(qrcode_getBufferSize(version));
                    EXPECT_EQ(encode(over, version, ecc, textOf(mode, capacity + 1u), options),
                              QRCODE_ERROR_TOO_LONG);
                    EXPECT_TRUE(over.gridUntouched());

                    // Version 0 with the largest text of this version and one
                    // more: the smallest version whose capacity holds it.
                    for (std::size_t n : {std::size_t{capacity}, capacity + std::size_t{1}}) {
                        int smallest = QRCODE_MIN_VERSION;
                        while (smallest <= QRCODE_MAX_VERSION &&
                               qrcode_getCapacity(static_cast<std::uint8_t>(smallest), ecc, mode,
                                                  options) < n)
                            smallest++;
                        Guarded picked(qrcode_getBufferSize(QRCODE_VERSION_AUTO));
                        const int8_t result =
                            encode(picked, QRCODE_VERSION_AUTO, ecc, textOf(mode, n), options);
                        if (smallest > QRCODE_MAX_VERSION) {
                            EXPECT_EQ(result, QRCODE_ERROR_TOO_LONG) << n << " characters";
                            EXPECT_TRUE(picked.gridUntouched());
                        } else {
                            EXPECT_EQ(result, 0) << n << " characters";
                            EXPECT_EQ(picked.record()->version, smallest) << n << " characters";
                            EXPECT_TRUE(picked.guardsIntact());
                        }
                    }
                }
                EXPECT_EQ(qrcode_getCapacity(QRCODE_VERSION_AUTO, ecc, mode, options),
                          qrcode_getCapacity(QRCODE_MAX_VERSION, ecc, mode, options));
            }
        }
    }
}

TEST(CompactQueries, CapacityOfWhatCannotBeEncodedIsZero) {
    struct Case {
        const char* what;
        int version, ecc, mode, options;
    };
    std::vector<Case> cases = {
        {"version above the range", QRCODE_MAX_VERSION + 1, 0, 0, 0},
        {"version 41", 41, 0, 0, 0},
        {"version 255", 255, 0, 0, 0},
        {"level 4", QRCODE_MAX_VERSION, 4, 0, 0},
        {"level 255", 0, 255, 2, 0},
        {"mode 3 (Kanji, not encoded)", QRCODE_MAX_VERSION, 0, 3, 0},
        {"mode 255", 0, 0, 255, 0},
        {"option bit 1", QRCODE_MAX_VERSION, 0, 2, 0x02},
        {"every option bit", 0, 0, 2, 0xFF},
    };
    if (QRCODE_MIN_VERSION > 1)
        cases.push_back({"version below the range", QRCODE_MIN_VERSION - 1, 0, 0, 0});
    for (const Case& c : cases) {
        EXPECT_EQ(qrcode_getCapacity(static_cast<std::uint8_t>(c.version),
                                     static_cast<std::uint8_t>(c.ecc),
                                     static_cast<std::uint8_t>(c.mode),
                                     static_cast<std::uint8_t>(c.options)),
                  0)
            << c.what;
    }
}

// The mode query names the mode the record reports after encoding the same
// bytes, without encoding them.
TEST(CompactQueries, ModeIsTheOneTheEncoderTakes) {
    const std::vector<std::string> texts = {
        "", "0", "0123456789", "HELLO", "A:B C$%*+-./", "HTTPS://EXAMPLE.COM/P/48213",
        "Hello", "a", "HELLO!", "12\xC3\xA9", "Gr\xC3\xBC\xC3\x9F" "e, \xE6\x9D\xB1\xE4\xBA\xAC",
        std::string("1\0" "2", 3), std::string(1, '\x80'), std::string(1, '\xB0'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const int8_t mode = qrcode_getMode(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           static_cast<std::uint16_t>(text.size()));
        Guarded g(qrcode_getBufferSize(QRCODE_VERSION_AUTO));
        ASSERT_EQ(encode(g, QRCODE_VERSION_AUTO, QRCODE_ECC_LOW, text, 0), 0);
        EXPECT_EQ(mode, g.record()->mode);
    }
    EXPECT_EQ(qrcode_getMode(reinterpret_cast<const std::uint8_t*>("1234"), 4),
              QRCODE_MODE_NUMERIC);
    EXPECT_EQ(qrcode_getMode(reinterpret_cast<const std::uint8_t*>("HELLO"), 5),
              QRCODE_MODE_ALPHANUMERIC);
    EXPECT_EQ(qrcode_getMode(reinterpret_cast<const std::uint8_t*>("Hello"), 5), QRCODE_MODE_BYTE);
}

// Every null pointer, each through every entry point it can reach: refused
// with -1, nothing written to the grid buffer, the record (where there is
// one) holding what the caller passed with size 0 and mode and mask as they
// were. Run instrumented, a dereference of any of them is a failure.
TEST(CompactQueries, NullPointersAreRefused) {
    enum Entry { TEXT, BYTES, TEXT_WITH, BYTES_WITH };
    struct Case {
        const char* what;
        bool record, modules, data;
        std::uint16_t length;  // of bytes; texts are "HELLO"
    };
    const Case cases[] = {
        {"no record", false, true, true, 5},
        {"no grid buffer", true, false, true, 5},
        {"no data", true, true, false, 5},
        {"no data of the largest length", true, true, false, 65535},
        {"nothing at all", false, false, false, 1},
        {"no record, no data of length 0", false, true, false, 0},
        {"no grid buffer, no data of length 0", true, false, false, 0},
    };
    static const std::uint8_t hello[] = {'H', 'E', 'L', 'L', 'O'};
    for (const Case& c : cases) {
        for (Entry entry : {TEXT, BYTES, TEXT_WITH, BYTES_WITH}) {
            const bool text = entry == TEXT || entry == TEXT_WITH;
            if (text && !c.data && c.length == 0) continue;  // a text has no length of its own
            SCOPED_TRACE(std::string(c.what) + " through entry " + std::to_string(entry));
            Guarded g(qrcode_getBufferSize(QRCODE_VERSION_AUTO));
            g.record()->mode = 0xEE;
            g.record()->mask = 0xEE;
            QRCode* record = c.record ? g.record() : nullptr;
            std::uint8_t* modules = c.modules ? g.modules() : nullptr;
            const std::uint8_t* bytes = c.data ? hello : nullptr;
            const std::uint16_t length = c.data ? 5 : c.length;
            const char* chars = c.data ? "HELLO" : nullptr;
            int8_t result = 0;
            switch (entry) {
            case TEXT: result = qrcode_initText(record, modules, 0, 1, chars); break;
            case BYTES: result = qrcode_initBytes(record, modules, 0, 1, bytes, length); break;
            case TEXT_WITH:
                result = qrcode_initTextWith(record, modules, 0, 1, chars, QRCODE_OPTION_UTF8);
                break;
            case BYTES_WITH:
                result = qrcode_initBytesWith(record, modules, 0, 1, bytes, length,
                                              QRCODE_OPTION_UTF8);
                break;
            }
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(g.gridUntouched());
            EXPECT_TRUE(g.guardsIntact());
            if (c.record) {
                EXPECT_EQ(refusedRecordDifference(*g.record(), 0, 1, modules, 0xEE), "");
            } else {
                QRCode untouched;
                std::memset(&untouched, kRecordFill, sizeof untouched);
                untouched.mode = untouched.mask = 0xEE;
                EXPECT_EQ(std::memcmp(g.record(), &untouched, sizeof untouched), 0);
            }
        }
    }
    for (int xy : {0, 1, 255}) {
        EXPECT_FALSE(qrcode_getModule(nullptr, static_cast<std::uint8_t>(xy),
                                      static_cast<std::uint8_t>(xy)));
    }
    EXPECT_EQ(qrcode_getMode(nullptr, 1), -1);
    EXPECT_EQ(qrcode_getMode(nullptr, 65535), -1);
    EXPECT_EQ(qrcode_getMode(nullptr, 0), QRCODE_MODE_NUMERIC);
}

// The versions just outside the range, given a grid buffer of their own
// size, are refused as any bad argument is: -1, nothing written, the record
// as a refusal leaves it (a build that took one would encode with tables it
// does not have).
TEST(CompactQueries, VersionsJustOutsideTheRangeAreRefused) {
    std::vector<int> versions = {QRCODE_MAX_VERSION + 1};
    if (QRCODE_MIN_VERSION > 1) versions.push_back(QRCODE_MIN_VERSION - 1);
    for (int v : versions) {
        const std::uint8_t version = static_cast<std::uint8_t>(v);
        for (bool text : {false, true}) {
            SCOPED_TRACE("version " + std::to_string(v) + (text ? ", text" : ", bytes"));
            Guarded g(std::max<std::size_t>(qrcode_getBufferSize(version), 1));
            g.record()->mode = 0xEE;
            g.record()->mask = 0xEE;
            const int8_t result =
                text ? qrcode_initText(g.record(), g.modules(), version, QRCODE_ECC_LOW, "1")
                     : encode(g, version, QRCODE_ECC_LOW, "1", 0);
            EXPECT_EQ(result, text ? -1 : QRCODE_ERROR_VERSION);
            EXPECT_TRUE(g.gridUntouched());
            EXPECT_TRUE(g.guardsIntact());
            EXPECT_EQ(refusedRecordDifference(*g.record(), version, QRCODE_ECC_LOW, g.modules(), 0xEE),
                      "");
        }
    }
}

// A record without modules, zeroed or sized by hand to plan a layout: every
// function that takes a record answers without reading through the null
// pointer (a read would crash here, and is an alarm of the value analysis):
// no module dark, each drawing refused with nothing written, and the scale
// that fits from the size alone, as for an encoded symbol of that size.
TEST(CompactQueries, RecordWithoutModulesIsReadByNoFunction) {
    struct Case {
        const char* what;
        std::uint8_t size, scale;  // the scale that fits 240 x 240 with a quiet zone of 4
    };
    const Case cases[] = {
        {"zeroed", 0, 0},
        {"sized for the smallest version of the range", QRCODE_SIZE(QRCODE_MIN_VERSION),
         static_cast<std::uint8_t>(240 / (QRCODE_SIZE(QRCODE_MIN_VERSION) + 8))},
        {"sized for the largest version of the range", QRCODE_SIZE(QRCODE_MAX_VERSION),
         static_cast<std::uint8_t>(240 / (QRCODE_SIZE(QRCODE_MAX_VERSION) + 8))},
        {"sized for version 40", QRCODE_SIZE(40), 1},
        {"a size of no version", 30, 0},
        {"size 255", 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QRCode record;
        std::memset(&record, 0, sizeof record);
        record.version = static_cast<std::uint8_t>((c.size - 17) / 4);
        record.size = c.size;
        for (int y = 0; y < 256; y += 5)
            for (int x = 0; x < 256; x += 3)
                ASSERT_FALSE(qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                              static_cast<std::uint8_t>(y)));
        std::vector<std::uint8_t> frame(1024, 0xA5);
        const QRCodeSurface rows = {frame.data(), 128, 64, 16, 1, 0};
        const QRCodeSurface pages = {frame.data(), 128, 64, 128, 1, 0};
        EXPECT_EQ(qrcode_drawRows(&record, &rows, 0, 0, 1, 4), QRCODE_ERROR_RECORD);
        EXPECT_EQ(qrcode_drawPages(&record, &pages, 0, 0, 1, 4), QRCODE_ERROR_RECORD);
        EXPECT_EQ(qrcode_getPixelRow(&record, frame.data(), 1024, 0, 1, 4, 1), QRCODE_ERROR_RECORD);
        EXPECT_EQ(frame, std::vector<std::uint8_t>(1024, 0xA5));
        EXPECT_EQ(qrcode_getScaleToFit(&record, 240, 240, 4), c.scale);
    }
}

// Null data of length 0 is the empty text, as "" is, through both byte entries.
TEST(CompactQueries, NullDataOfLengthZeroIsTheEmptyText) {
    Guarded text(qrcode_getBufferSize(QRCODE_VERSION_AUTO));
    ASSERT_EQ(qrcode_initText(text.record(), text.modules(), 0, QRCODE_ECC_HIGH, ""), 0);
    for (bool with : {false, true}) {
        Guarded bytes(qrcode_getBufferSize(QRCODE_VERSION_AUTO));
        ASSERT_EQ(with ? qrcode_initBytesWith(bytes.record(), bytes.modules(), 0, QRCODE_ECC_HIGH,
                                              nullptr, 0, QRCODE_OPTION_UTF8)
                       : qrcode_initBytes(bytes.record(), bytes.modules(), 0, QRCODE_ECC_HIGH,
                                          nullptr, 0),
                  0);
        EXPECT_EQ(bytes.record()->version, QRCODE_MIN_VERSION);
        EXPECT_EQ(bytes.record()->mode, QRCODE_MODE_NUMERIC);
        EXPECT_EQ(bytes.record()->mask, text.record()->mask);
        EXPECT_EQ(std::memcmp(bytes.modules(), text.modules(), text.grid.size()), 0);
        EXPECT_TRUE(bytes.guardsIntact());
    }
}

// Options other than the UTF-8 marker are refused, as a bad level is, and
// the refusal keeps the record as any other does.
TEST(CompactQueries, UndefinedOptionsAreRefused) {
    for (int options = 2; options < 256; options++) {
        for (bool text : {false, true}) {
            Guarded g(qrcode_getBufferSize(QRCODE_VERSION_AUTO));
            g.record()->mode = 0xEE;
            g.record()->mask = 0xEE;
            const std::uint8_t o = static_cast<std::uint8_t>(options);
            const int8_t result =
                text ? qrcode_initTextWith(g.record(), g.modules(), 0, 2, "Hello", o)
                     : encode(g, QRCODE_MIN_VERSION, 2, "Hello", o);
            EXPECT_EQ(result, -1) << "options " << options;
            EXPECT_TRUE(g.gridUntouched());
            EXPECT_EQ(refusedRecordDifference(*g.record(), text ? 0 : QRCODE_MIN_VERSION, 2,
                                              g.modules(), 0xEE),
                      "");
        }
    }
}
