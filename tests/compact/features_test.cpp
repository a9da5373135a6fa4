// SPDX-License-Identifier: MIT
// The requests beyond one text in one mode, in a build with QRCODE_FEATURES:
// a fixed mask, the fewest bits, any ECI designator and structured append. Each symbol equals,
// module for module, the reference encoder's for the same request, and zbar
// and jsQR read them back; refusals leave the grid buffer as it was. Built
// against each profile at 1-40 and against the default range.
#include "tamsel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "every_split.hpp"
#include "facts.hpp"
#include "guarded.hpp"
#include "reference_levels.hpp"
#include "sample_texts.hpp"
#ifdef QR_TEST_WITH_ZBAR
#include "jsqr_reader.hpp"
#include "zbar_reader.hpp"
#endif

#if QRCODE_FEATURES < 2
#error "features_test needs a build with QRCODE_FEATURES=2"
#endif

namespace {

using qrtest::referenceLevel;
using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Symbol {
    int8_t result = -1;
    QRCode record{};
    qrtest::GuardedGrid grid{qrcode_getBufferSize(QRCODE_VERSION_AUTO)};

    bool dark(int x, int y) const {
        return qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                static_cast<std::uint8_t>(y));
    }
};

// Empty when the two draw the same symbol and the record says so, else what differs.
std::string differences(const Symbol& compact, const QrCode& reference) {
    if (compact.result != 0) return "refused";
    if (compact.record.version != reference.version)
        return "version " + std::to_string(compact.record.version) + ", reference " +
               std::to_string(reference.version);
    if (compact.record.mask != reference.getMask())
        return "mask " + std::to_string(compact.record.mask) + ", reference " +
               std::to_string(reference.getMask());
    int differing = 0;
    for (int y = 0; y < reference.size; y++)
        for (int x = 0; x < reference.size; x++)
            differing += compact.dark(x, y) != (reference.getModule(x, y) == 1);
    if (differing != 0) return std::to_string(differing) + " modules differ";
    if (!compact.grid.untouchedOutside(QRCODE_BUFFER_SIZE(reference.version)))
        return "bytes beyond the version's grid written";
    return "";
}

// Versions of each count-width group, the first with version information,
// the odd alignment step of 32 and both ends, those of the build's range.
std::vector<int> sweepVersions() {
    std::vector<int> out;
    for (int v : {1, 2, 3, 6, 7, 9, 10, 13, 20, 26, 27, 32, 40})
        if (v >= QRCODE_MIN_VERSION && v <= QRCODE_MAX_VERSION) out.push_back(v);
    if (out.empty()) out.push_back(QRCODE_MIN_VERSION);
    return out;
}

// About half the capacity of the version and level in the mode, so that the
// data codewords are partly text and partly padding.
std::string halfText(int mode, int version, int ecc) {
    const int n = static_cast<int>(qrtest::capacity(mode, version, ecc) / 2);
    if (mode == qrtest::NUMERIC) return qrtest::digits(n);
    if (mode == qrtest::ALPHANUMERIC) return qrtest::alphanumerics(n);
    std::string s;
    for (int i = 0; i < n; i++) s += static_cast<char>('a' + (i * 7) % 26);
    return s;
}

#ifdef QR_TEST_WITH_ZBAR
qrtest::GreyImage imageOf(const Symbol& s) {
    return qrtest::renderSymbol(s.record.size, [&](int x, int y) { return s.dark(x, y); });
}

// Images side by side on one light canvas, each with its own quiet zone.
qrtest::GreyImage sideBySide(const std::vector<qrtest::GreyImage>& images) {
    qrtest::GreyImage all;
    for (const qrtest::GreyImage& image : images) {
        all.width += image.width;
        all.height = std::max(all.height, image.height);
    }
    all.pixels.assign(static_cast<std::size_t>(all.width * all.height), 255);
    int left = 0;
    for (const qrtest::GreyImage& image : images) {
        for (int y = 0; y < image.height; y++)
            std::copy_n(image.pixels.begin() + y * image.width, image.width,
                        all.pixels.begin() + y * all.width + left);
        left += image.width;
    }
    return all;
}

// Whether jsQR runs here; a failure where the build requires it.
bool jsqrHere() {
    const std::string why = qrtest::jsqrUnavailable();
    if (!why.empty() && qrtest::jsqrRequired()) ADD_FAILURE() << "jsQR required: " << why;
    return why.empty();
}
#endif

// ---- A fixed mask ------------------------------------------------------------------

Symbol encodeMasked(int version, int ecc, const std::string& text, int mask) {
    Symbol s;
    s.result = qrcode_initTextWith(&s.record, s.grid.grid(), static_cast<std::uint8_t>(version),
                                   static_cast<std::uint8_t>(ecc), text.c_str(),
                                   QRCODE_OPTION_MASK(mask));
    return s;
}

TEST(CompactFixedMask, EveryMaskEqualsTheReferenceWithThatMask) {
    for (int version : sweepVersions())
        for (int ecc = 0; ecc < 4; ecc++)
            for (int mask = 0; mask < 8; mask++) {
                const int mode = (version + ecc + mask) % 3;
                const std::string text = halfText(mode, version, ecc);
                const Symbol s = encodeMasked(version, ecc, text, mask);
                const QrCode ref =
                    QrCode::encodeText(text.c_str(), version, referenceLevel(ecc), mask);
                EXPECT_EQ(differences(s, ref), "")
                    << "version " << version << ", level " << ecc << ", mask " << mask;
                EXPECT_EQ(s.record.mode, mode);
            }
}

TEST(CompactFixedMask, WithTheAutomaticVersionAndTheUtf8Marker) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, 2 \xE2\x82\xAC";
    for (int mask = 0; mask < 8; mask++) {
        Symbol s;
        s.result = qrcode_initTextWith(
            &s.record, s.grid.grid(), QRCODE_VERSION_AUTO, QRCODE_ECC_QUARTILE, text.c_str(),
            static_cast<std::uint8_t>(QRCODE_OPTION_MASK(mask) | QRCODE_OPTION_UTF8));
        const std::vector<QrSegment> segments = {QrSegment::makeEci(26),
                                                 QrSegment::makeBytes(bytesOf(text))};
        const QrCode ref = QrCode::encodeSegments(segments, QrCode::Ecc::QUARTILE,
                                                  QRCODE_MIN_VERSION, QRCODE_MAX_VERSION, mask,
                                                  false);
        EXPECT_EQ(differences(s, ref), "") << "mask " << mask;
    }
}

TEST(CompactFixedMask, OtherOptionBitsAreStillRefused) {
    // Bits 2 and 7 are no option; with a mask, the mask is all that changes.
    for (int options : {0x04, 0x04 | QRCODE_OPTION_MASK(3), 0x80, 0x80 | QRCODE_OPTION_MASK(0)}) {
        Symbol s;
        s.result = qrcode_initTextWith(&s.record, s.grid.grid(), QRCODE_VERSION_AUTO, 1, "HELLO",
                                       static_cast<std::uint8_t>(options));
        EXPECT_EQ(s.result, QRCODE_ERROR_ARGUMENT) << "options " << options;
        EXPECT_EQ(s.record.size, 0);
        EXPECT_TRUE(s.grid.untouched());
    }
}

#ifdef QR_TEST_WITH_ZBAR
TEST(CompactFixedMask, ZbarAndJsqrReadEveryMask) {
    std::vector<qrtest::GreyImage> images;
    std::vector<std::string> texts;
    for (int version : {QRCODE_MIN_VERSION, (QRCODE_MIN_VERSION + QRCODE_MAX_VERSION) / 2,
                        QRCODE_MAX_VERSION})
        for (int mask = 0; mask < 8; mask++) {
            const int ecc = (version + mask) % 4;
            const std::string text = halfText(mask % 3, version, ecc);
            const Symbol s = encodeMasked(version, ecc, text, mask);
            ASSERT_EQ(s.result, 0);
            images.push_back(imageOf(s));
            texts.push_back(text);
            const qrtest::DecodeResult r = qrtest::decodeImage(images.back());
            EXPECT_TRUE(r.ok) << "version " << version << ", mask " << mask << ": " << r.error;
            EXPECT_EQ(r.data, bytesOf(text)) << "version " << version << ", mask " << mask;
        }
    if (!jsqrHere()) return;
    const std::vector<qrtest::JsqrResult> js = qrtest::jsqrDecode(images);
    for (std::size_t i = 0; i < images.size(); i++) {
        EXPECT_TRUE(js[i].found) << "symbol " << i;
        EXPECT_EQ(js[i].data, bytesOf(texts[i])) << "symbol " << i;
    }
}
#endif

// ---- The fewest bits ----------------------------------------------------------

Symbol encodeFewest(int version, int ecc, const std::string& text, int more = 0) {
    Symbol s;
    s.result = qrcode_initTextWith(&s.record, s.grid.grid(), static_cast<std::uint8_t>(version),
                                   static_cast<std::uint8_t>(ecc), text.c_str(),
                                   static_cast<std::uint8_t>(QRCODE_OPTION_FEWEST_BITS | more));
    return s;
}

// The record's mode for a split: its one segment's, else mixed.
int modeOfSplit(const std::vector<QrSegment>& segments) {
    if (segments.size() != 1) return QRCODE_MODE_MIXED;
    const int bits = segments[0].mode.modeBits;
    return bits == 1 ? QRCODE_MODE_NUMERIC : bits == 2 ? QRCODE_MODE_ALPHANUMERIC : QRCODE_MODE_BYTE;
}

// Runs of digits, of capitals and symbols and of other bytes, of random
// lengths, so that splits have segments of every mode; and one text of each
// class alone.
std::vector<std::string> mixedTexts(std::size_t count, std::size_t maxLength, unsigned seed) {
    std::mt19937 random(seed);
    const std::string pools[] = {"0123456789", "ABCXYZ $%*+-./:", "abcxyz!#&;@?=_\x7F"};
    std::vector<std::string> texts;
    while (texts.size() < count) {
        std::string text;
        const std::size_t length = std::uniform_int_distribution<std::size_t>(1, maxLength)(random);
        const bool oneClass = texts.size() % 4 == 3;
        const std::string& only = pools[texts.size() % 3];
        while (text.size() < length) {
            const std::string& pool = oneClass ? only : pools[random() % 3];
            const std::size_t run = std::uniform_int_distribution<std::size_t>(1, 30)(random);
            for (std::size_t i = 0; i < run && text.size() < length; i++)
                text += pool[random() % pool.size()];
        }
        texts.push_back(text);
    }
    return texts;
}

// Every version of the sweep and the automatic version, every level, texts
// up to twice what the version holds in byte mode: the reference's split,
// version and mask, or both refuse; never a larger version than one mode.
TEST(CompactFewestBits, EqualsTheReferenceAtEveryVersionGroupAndLevel) {
    std::vector<int> versions = sweepVersions();
    versions.push_back(QRCODE_VERSION_AUTO);
    unsigned seed = 29;
    for (int version : versions)
        for (int ecc = 0; ecc < 4; ecc++) {
            const int largest = version == QRCODE_VERSION_AUTO ? QRCODE_MAX_VERSION : version;
            const std::size_t bytes =
                static_cast<std::size_t>(qrtest::capacity(qrtest::BYTE, largest, ecc));
            const std::vector<std::string> texts = mixedTexts(4, 2 * bytes, seed++);
            for (std::size_t i = 0; i < texts.size(); i++) {
                const std::string& text = texts[i];
                const int mask = i == 1 ? (version + ecc) % 8 : -1;
                const Symbol s =
                    encodeFewest(version, ecc, text, mask < 0 ? 0 : QRCODE_OPTION_MASK(mask));
                const int first = version == QRCODE_VERSION_AUTO ? QRCODE_MIN_VERSION : version;
                const std::string where = "version " + std::to_string(version) + ", level " +
                                          std::to_string(ecc) + ", \"" + text + '"';
                try {
                    const QrCode ref = QrCode::encodeTextOptimally(
                        text.c_str(), referenceLevel(ecc), first, largest, mask);
                    EXPECT_EQ(differences(s, ref), "") << where;
                    EXPECT_EQ(s.record.mode,
                              modeOfSplit(QrSegment::makeSegmentsOptimally(text.c_str(),
                                                                           ref.version)))
                        << where;
                } catch (const char* why) {
                    EXPECT_EQ(s.result, QRCODE_ERROR_TOO_LONG) << where << ": " << why;
                    EXPECT_TRUE(s.grid.untouched()) << where;
                }
                Symbol one;
                one.result = qrcode_initTextWith(&one.record, one.grid.grid(),
                                                 static_cast<std::uint8_t>(version),
                                                 static_cast<std::uint8_t>(ecc), text.c_str(), 0);
                if (one.result == 0) {
                    EXPECT_EQ(s.result, 0) << where;
                    EXPECT_LE(s.record.version, one.record.version) << where;
                }
            }
        }
}

// Every text of up to 7 characters over a digit, a capital and a lower-case
// letter (the bits depend on the classes alone) at a version of each group
// of count widths: every segmentation's fewest bits and first decisions,
// encoded by the reference, draw the compact encoder's symbol.
TEST(CompactFewestBits, EverySegmentationOfShortTextsFindsNoShorterStream) {
    std::vector<int> versions;
    for (int v : {1, 10, 27})
        if (v >= QRCODE_MIN_VERSION && v <= QRCODE_MAX_VERSION) versions.push_back(v);
    if (versions.empty()) versions.push_back(QRCODE_MIN_VERSION);
    const char alphabet[] = {'7', 'K', 'k'};
    for (int version : versions)
        for (int length = 0, count = 1; length <= 7; length++, count *= 3)
            for (int code = 0; code < count; code++) {
                std::string text;
                for (int i = 0, c = code; i < length; i++, c /= 3) text += alphabet[c % 3];
                qrtest::Split best;
                std::string decisions;
                if (text.empty()) best = {0, ""};
                else qrtest::everySplit(text, 0, version, 0, decisions, best);
                std::vector<QrSegment> segments;
                for (std::size_t at = 0; at < text.size();) {
                    std::size_t end = at + 1;
                    while (end < text.size() && best.decisions[end] == '0') end++;
                    const std::string part = text.substr(at, end - at);
                    const int mode = best.decisions[at] - '1';
                    segments.push_back(mode == 0   ? QrSegment::makeNumeric(part.c_str())
                                       : mode == 1 ? QrSegment::makeAlphanumeric(part.c_str())
                                                   : QrSegment::makeBytes(bytesOf(part)));
                    at = end;
                }
                ASSERT_EQ(QrSegment::getTotalBits(segments, version), best.bits);
                const QrCode ref =
                    QrCode::encodeSegments(segments, QrCode::Ecc::LOW, version, version, 0, false);
                const Symbol s = encodeFewest(version, QRCODE_ECC_LOW, text, QRCODE_OPTION_MASK(0));
                ASSERT_EQ(differences(s, ref), "")
                    << "version " << version << ", \"" << text << "\", " << best.decisions;
            }
}

// Bytes of every class through the bytes call, NUL and 0x80 up in byte
// mode; the empty text has no segment; one class alone is one segment.
TEST(CompactFewestBits, TakesAnyByteAndRecordsTheMode) {
    const Bytes data = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x00, 0xFF, 0x80, 'A', 'B'};
    Symbol s;
    s.result = qrcode_initBytesWith(&s.record, s.grid.grid(), QRCODE_VERSION_AUTO, 0, data.data(),
                                    static_cast<std::uint16_t>(data.size()),
                                    QRCODE_OPTION_FEWEST_BITS);
    const int version = s.record.version;
    EXPECT_EQ(differences(s, QrCode::encodeSegments(QrSegment::makeSegmentsOptimally(data, version),
                                                    QrCode::Ecc::LOW, version, version, -1, false)),
              "");
    EXPECT_EQ(s.record.mode, QRCODE_MODE_MIXED);
    const struct {
        const char* text;
        int mode;
    } cases[] = {{"", QRCODE_MODE_MIXED},
                 {"0123456789", QRCODE_MODE_NUMERIC},
                 {"HELLO WORLD", QRCODE_MODE_ALPHANUMERIC},
                 {"Hello", QRCODE_MODE_BYTE},
                 {"A1", QRCODE_MODE_ALPHANUMERIC},
                 {"1A", QRCODE_MODE_ALPHANUMERIC},
                 {"ABC0123456789012", QRCODE_MODE_MIXED}};
    for (const auto& c : cases) {
        const Symbol t = encodeFewest(QRCODE_VERSION_AUTO, 1, c.text);
        EXPECT_EQ(differences(t, QrCode::encodeTextOptimally(c.text, QrCode::Ecc::MEDIUM,
                                                             QRCODE_MIN_VERSION,
                                                             QRCODE_MAX_VERSION)),
                  "")
            << '"' << c.text << '"';
        EXPECT_EQ(t.record.mode, c.mode) << '"' << c.text << '"';
    }
}

// Refusals with their codes, the grid untouched: the UTF-8 marker and an
// undefined bit beside the option, the level, a version outside the range,
// a text that no version holds, a small buffer; and the option on the calls
// that take a mask alone.
TEST(CompactFewestBits, RefusesAsTheOtherCallsDo) {
    const std::string fits = "ABC-0123456789";
    const std::string tooLong(
        static_cast<std::size_t>(qrtest::capacity(qrtest::NUMERIC, QRCODE_MAX_VERSION, 3) + 1),
        '7');
    const struct {
        int version, ecc, options;
        const std::string* text;
        int8_t result;
    } cases[] = {
        {0, 1, QRCODE_OPTION_UTF8, &fits, QRCODE_ERROR_ARGUMENT},
        {0, 1, QRCODE_OPTION_UTF8 | QRCODE_OPTION_MASK(2), &fits, QRCODE_ERROR_ARGUMENT},
        {0, 1, 0x04, &fits, QRCODE_ERROR_ARGUMENT},
        {0, 4, 0, &fits, QRCODE_ERROR_LEVEL},
        {QRCODE_MAX_VERSION + 1, 1, 0, &fits, QRCODE_ERROR_VERSION},
        {0, 3, 0, &tooLong, QRCODE_ERROR_TOO_LONG},
        {QRCODE_MAX_VERSION, 3, QRCODE_OPTION_MASK(1), &tooLong, QRCODE_ERROR_TOO_LONG},
    };
    for (const auto& c : cases) {
        const Symbol s = encodeFewest(c.version, c.ecc, *c.text, c.options);
        EXPECT_EQ(s.result, c.result) << "version " << c.version << ", options " << c.options;
        EXPECT_EQ(s.record.size, 0);
        EXPECT_TRUE(s.grid.untouched());
    }
    Symbol small;
    small.result = qrcode_initTextSized(
        &small.record, small.grid.grid(),
        static_cast<std::uint16_t>(QRCODE_BUFFER_SIZE(QRCODE_MIN_VERSION) - 1), QRCODE_VERSION_AUTO,
        0, fits.c_str(), QRCODE_OPTION_FEWEST_BITS);
    EXPECT_EQ(small.result, QRCODE_ERROR_BUFFER);
    EXPECT_TRUE(small.grid.untouched());
    const Bytes data = bytesOf(fits);
    Symbol eci, part;
    eci.result = qrcode_initBytesEci(&eci.record, eci.grid.grid(), 0, 1, data.data(),
                                     static_cast<std::uint16_t>(data.size()), 26,
                                     QRCODE_OPTION_FEWEST_BITS);
    part.result = qrcode_initPart(&part.record, part.grid.grid(), QRCODE_MAX_VERSION, 1,
                                  data.data(), static_cast<std::uint16_t>(data.size()), 0,
                                  QRCODE_OPTION_FEWEST_BITS);
    EXPECT_EQ(eci.result, QRCODE_ERROR_ARGUMENT);
    EXPECT_EQ(part.result, QRCODE_ERROR_ARGUMENT);
    EXPECT_TRUE(eci.grid.untouched() && part.grid.untouched());
}

// Texts whose fewest bits reach a smaller version than one mode, at MEDIUM:
// the compact encoder's two versions, and the bits of each stream (the
// reference's count: the symbols are equal). Printed for the docs.
TEST(CompactFewestBits, SampleTextsGainASmallerVersion) {
    if (QRCODE_MIN_VERSION > 1 || QRCODE_MAX_VERSION < 4)
        GTEST_SKIP() << "the samples gain versions 1 to 3 over 2 to 4";
    const char* const texts[] = {
        "WIFI:S:CAFE-GUEST;T:WPA;P:839201746553917402;;",
        "https://example.com/item/40123456789012345678",
        "SN:ABC-12345678901234567890/lot 7",
        "tel:+4930123456789012",
    };
    std::printf("| text | one mode: bits, version | fewest bits: bits, version | bits saved |\n"
                "|---|---|---|---|\n");
    for (const char* text : texts) {
        Symbol one;
        one.result = qrcode_initTextWith(&one.record, one.grid.grid(), QRCODE_VERSION_AUTO,
                                         QRCODE_ECC_MEDIUM, text, 0);
        const Symbol s = encodeFewest(QRCODE_VERSION_AUTO, QRCODE_ECC_MEDIUM, text);
        ASSERT_EQ(one.result, 0);
        ASSERT_EQ(differences(s, QrCode::encodeTextOptimally(text, QrCode::Ecc::MEDIUM)), "");
        const int oneBits =
            QrSegment::getTotalBits(QrSegment::makeSegments(text), one.record.version);
        const int fewestBits = QrSegment::getTotalBits(
            QrSegment::makeSegmentsOptimally(text, s.record.version), s.record.version);
        std::printf("| `%s` | %d, %d | %d, %d | %d |\n", text, oneBits, one.record.version,
                    fewestBits, s.record.version, oneBits - fewestBits);
        EXPECT_LT(s.record.version, one.record.version) << text;
        EXPECT_EQ(s.record.mode, QRCODE_MODE_MIXED) << text;
    }
}

#ifdef QR_TEST_WITH_ZBAR
TEST(CompactFewestBits, ZbarAndJsqrReadEveryMixedSymbol) {
    std::vector<qrtest::GreyImage> images;
    std::vector<std::string> texts;
    unsigned seed = 290;
    for (int version : {QRCODE_MIN_VERSION, (QRCODE_MIN_VERSION + QRCODE_MAX_VERSION) / 2,
                        QRCODE_MAX_VERSION})
        for (int ecc = 0; ecc < 4; ecc++) {
            const std::size_t bytes =
                static_cast<std::size_t>(qrtest::capacity(qrtest::BYTE, version, ecc));
            for (const std::string& text : mixedTexts(2, bytes, seed++)) {
                const Symbol s = encodeFewest(version, ecc, text);
                ASSERT_EQ(s.result, 0) << text;
                images.push_back(imageOf(s));
                texts.push_back(text);
                const qrtest::DecodeResult r = qrtest::decodeImage(images.back());
                EXPECT_TRUE(r.ok) << "version " << version << ", \"" << text << "\": " << r.error;
                EXPECT_EQ(r.data, bytesOf(text)) << "version " << version;
            }
        }
    if (!jsqrHere()) return;
    const std::vector<qrtest::JsqrResult> js = qrtest::jsqrDecode(images);
    for (std::size_t i = 0; i < images.size(); i++) {
        EXPECT_TRUE(js[i].found) << "symbol " << i;
        EXPECT_EQ(js[i].data, bytesOf(texts[i])) << "symbol " << i << ": \"" << texts[i] << '"';
    }
}
#endif

// ---- Any ECI designator --------------------------------------------------------

const long kDesignators[] = {0, 1, 3, 4, 26, 127, 128, 899, 16383, 16384, 123456, 999999};

Symbol encodeEci(int version, int ecc, const Bytes& data, std::uint32_t designator,
                 std::uint8_t options) {
    Symbol s;
    s.result = qrcode_initBytesEci(&s.record, s.grid.grid(), static_cast<std::uint8_t>(version),
                                   static_cast<std::uint8_t>(ecc), data.data(),
                                   static_cast<std::uint16_t>(data.size()),
                                   designator, options);
    return s;
}

TEST(CompactEci, EveryDesignatorWidthEqualsTheReference) {
    // Digits too go in byte mode behind a designator.
    const Bytes texts[] = {bytesOf("caf\xE9 au lait"), bytesOf("0123456789"), Bytes{}};
    for (long designator : kDesignators)
        for (const Bytes& data : texts)
            for (int ecc = 0; ecc < 4; ecc++) {
                const int version = sweepVersions()[static_cast<std::size_t>(designator) %
                                                    sweepVersions().size()];
                const Symbol fixed = encodeEci(version, ecc, data, designator, 0);
                const Symbol automatic =
                    encodeEci(QRCODE_VERSION_AUTO, ecc, data, designator, QRCODE_OPTION_MASK(ecc));
                const std::string where = "designator " + std::to_string(designator) +
                                          ", level " + std::to_string(ecc) + ", " +
                                          std::to_string(data.size()) + " bytes";
                try {
                    EXPECT_EQ(differences(fixed, QrCode::encodeEci(designator, data,
                                                                   referenceLevel(ecc), version,
                                                                   version)),
                              "")
                        << where << ", version " << version;
                    EXPECT_EQ(fixed.record.mode, QRCODE_MODE_BYTE);
                } catch (const char* why) { // too long for the version
                    EXPECT_EQ(fixed.result, QRCODE_ERROR_TOO_LONG)
                        << where << ": the reference says " << why;
                    EXPECT_TRUE(fixed.grid.untouched());
                }
                EXPECT_EQ(differences(automatic,
                                      QrCode::encodeEci(designator, data, referenceLevel(ecc),
                                                        QRCODE_MIN_VERSION, QRCODE_MAX_VERSION,
                                                        ecc)),
                          "")
                    << where << ", automatic version";
            }
}

TEST(CompactEci, TheDesignatorTakesItsBitsOfTheCapacity) {
    // The longest data that fits behind a designator of each width, and one
    // byte more, at the build's largest version.
    const int version = QRCODE_MAX_VERSION;
    for (long designator : {127L, 16383L, 999999L}) {
        const int designatorBits = designator < 128 ? 12 : designator < 16384 ? 20 : 28;
        const long bits = qrtest::kDataCodewords[version][QRCODE_ECC_HIGH] * 8L - designatorBits -
                          4 - qrtest::countBits(qrtest::BYTE, version);
        const Bytes longest(static_cast<std::size_t>(bits / 8), 'x');
        EXPECT_EQ(encodeEci(version, QRCODE_ECC_HIGH, longest, designator, 0).result, 0)
            << designator;
        Bytes more(longest);
        more.push_back('x');
        const Symbol s = encodeEci(version, QRCODE_ECC_HIGH, more, designator, 0);
        EXPECT_EQ(s.result, QRCODE_ERROR_TOO_LONG) << designator;
        EXPECT_TRUE(s.grid.untouched()) << designator;
    }
}

TEST(CompactEci, RefusesADesignatorAboveTheLargestAndOtherOptions) {
    const Bytes data = bytesOf("text");
    const struct {
        std::uint32_t designator;
        std::uint8_t options;
    } refused[] = {{1000000, 0}, {0xFFFFFFFFu, 0}, {26, QRCODE_OPTION_UTF8}, {26, 0x04}};
    for (const auto& c : refused) {
        const Symbol s = encodeEci(QRCODE_VERSION_AUTO, 1, data, c.designator, c.options);
        EXPECT_EQ(s.result, QRCODE_ERROR_ARGUMENT) << c.designator << ", options " << int(c.options);
        EXPECT_EQ(s.record.size, 0);
        EXPECT_TRUE(s.grid.untouched());
    }
    Symbol nullData;
    nullData.result = qrcode_initBytesEci(&nullData.record, nullData.grid.grid(), 0, 1, nullptr,
                                          1, 26, 0);
    EXPECT_EQ(nullData.result, QRCODE_ERROR_ARGUMENT);
    EXPECT_EQ(qrcode_initBytesEci(nullptr, nullData.grid.grid(), 0, 1, data.data(), 4, 26, 0),
              QRCODE_ERROR_ARGUMENT);
    const Symbol level = encodeEci(QRCODE_VERSION_AUTO, 4, data, 26, 0);
    EXPECT_EQ(level.result, QRCODE_ERROR_LEVEL);
}

#ifdef QR_TEST_WITH_ZBAR
// zbar takes the character set from the designator: the sets it knows it
// converts to UTF-8 even when asked for the bytes; jsQR reports the
// designator as a chunk and the bytes unconverted.
TEST(CompactEci, ZbarAndJsqrReadEveryDesignator) {
    const struct {
        long designator;
        Bytes data;
        std::string utf8; // what the bytes stand for, where zbar converts them
    } cases[] = {
        {3, {'G', 'r', 0xFC, 0xDF, 'e'}, "Gr\xC3\xBC\xC3\x9F" "e"},
        {4, {'P', 0xB3, 'a', 't', 'n', 'o', 0xB6, 0xE6}, "P\xC5\x82" "atno\xC5\x9B\xC4\x87"},
        {26, bytesOf("\xE6\x9D\xB1\xE4\xBA\xAC"), "\xE6\x9D\xB1\xE4\xBA\xAC"},
        {127, {'c', 'a', 'f', 0xE9}, ""},
        {899, {'c', 'a', 'f', 0xE9}, ""},
        {999999, {'c', 'a', 'f', 0xE9}, ""},
    };
    std::vector<qrtest::GreyImage> images;
    for (const auto& c : cases) {
        const Symbol s = encodeEci(QRCODE_VERSION_AUTO, 1, c.data, c.designator, 0);
        ASSERT_EQ(s.result, 0);
        images.push_back(imageOf(s));
        const qrtest::DecodeResult raw = qrtest::decodeImage(images.back());
        EXPECT_TRUE(raw.ok) << c.designator << ": " << raw.error;
        EXPECT_EQ(raw.data, c.utf8.empty() ? c.data : bytesOf(c.utf8)) << c.designator;
    }
    if (!jsqrHere()) return;
    const std::vector<qrtest::JsqrResult> js = qrtest::jsqrDecode(images);
    for (std::size_t i = 0; i < images.size(); i++) {
        EXPECT_TRUE(js[i].found) << cases[i].designator;
        EXPECT_EQ(js[i].chunks, "eci:" + std::to_string(cases[i].designator) +
                                    ",byte:" + std::to_string(cases[i].data.size()));
        EXPECT_EQ(js[i].data, cases[i].data) << cases[i].designator;
    }
}
#endif

// ---- Structured append ------------------------------------------------------------

// Messages of each mode and of lengths that split into 1 to 16 symbols and
// beyond, at the versions and levels of the sweep.
std::vector<Bytes> messages(int version, int ecc) {
    std::vector<Bytes> out;
    for (int mode = 0; mode < 3; mode++) {
        const long one = qrtest::capacity(mode, version, ecc); // near a symbol's worth
        for (long n : {0L, 1L, one / 3, one, 3 * one, 15 * one, 17 * one}) {
            n = std::min(n, 4000L);
            std::string text = mode == 0   ? qrtest::digits(static_cast<int>(n))
                               : mode == 1 ? qrtest::alphanumerics(static_cast<int>(n))
                                           : std::string();
            if (mode == 2)
                for (long i = 0; i < n; i++)
                    text += static_cast<char>((i * 73 + 29) % 255 + 1);
            out.push_back(bytesOf(text));
        }
    }
    return out;
}

TEST(CompactStructuredAppend, CountAndPartsFollowTheReferenceSplit) {
    for (int version : sweepVersions())
        for (int ecc = 0; ecc < 4; ecc++)
            for (const Bytes& m : messages(version, ecc)) {
                const std::uint16_t n = static_cast<std::uint16_t>(m.size());
                const std::uint8_t v = static_cast<std::uint8_t>(version);
                const std::uint8_t e = static_cast<std::uint8_t>(ecc);
                int expected = 0;
                try {
                    expected = QrCode::getStructuredAppendCount(m, version, referenceLevel(ecc));
                } catch (const char*) {
                    expected = 0; // more than 16 symbols
                }
                const std::string where = "version " + std::to_string(version) + ", level " +
                                          std::to_string(ecc) + ", " + std::to_string(n) +
                                          " bytes";
                ASSERT_EQ(qrcode_getPartCount(v, e, m.data(), n), expected) << where;
                std::uint16_t offset = 0xEEEE, length = 0xEEEE;
                for (int i = 0; i < expected; i++) {
                    const auto part =
                        QrCode::getStructuredAppendPart(m, version, referenceLevel(ecc), i);
                    ASSERT_EQ(qrcode_getPart(v, e, m.data(), n, static_cast<std::uint8_t>(i),
                                             &offset, &length),
                              0);
                    EXPECT_EQ(offset, part.first) << where << ", part " << i;
                    EXPECT_EQ(length, part.second) << where << ", part " << i;
                }
                EXPECT_EQ(qrcode_getPart(v, e, m.data(), n, static_cast<std::uint8_t>(expected),
                                         &offset, &length),
                          -1)
                    << where;
            }
}

Symbol encodePart(int version, int ecc, const Bytes& m, int index, std::uint8_t options = 0) {
    Symbol s;
    s.result = qrcode_initPart(&s.record, s.grid.grid(), static_cast<std::uint8_t>(version),
                               static_cast<std::uint8_t>(ecc), m.data(),
                               static_cast<std::uint16_t>(m.size()),
                               static_cast<std::uint8_t>(index), options);
    return s;
}

TEST(CompactStructuredAppend, EveryPartEqualsTheReference) {
    for (int version : sweepVersions())
        for (int ecc = 0; ecc < 4; ecc++)
            for (const Bytes& m : messages(version, ecc)) {
                const int count = qrcode_getPartCount(static_cast<std::uint8_t>(version),
                                                      static_cast<std::uint8_t>(ecc), m.data(),
                                                      static_cast<std::uint16_t>(m.size()));
                // Every part of the short splits; the first, a middle and the
                // last of the long ones.
                for (int i = 0; i < count; i++) {
                    if (count > 4 && i != 0 && i != count / 2 && i != count - 1) continue;
                    const int mask = (i + ecc) % 9 - 1; // -1 the automatic choice
                    const Symbol s = encodePart(
                        version, ecc, m, i,
                        mask < 0 ? std::uint8_t{0} : QRCODE_OPTION_MASK(mask));
                    EXPECT_EQ(differences(s, QrCode::encodeStructuredAppendPart(
                                                 m, version, referenceLevel(ecc), i, mask)),
                              "")
                        << "version " << version << ", level " << ecc << ", " << m.size()
                        << " bytes, part " << i << " of " << count;
                }
            }
}

TEST(CompactStructuredAppend, RefusesWhatDoesNotSplit) {
    const int version = QRCODE_MIN_VERSION;
    const Bytes m = bytesOf("structured append");
    const int count = qrcode_getPartCount(static_cast<std::uint8_t>(version), 0, m.data(),
                                          static_cast<std::uint16_t>(m.size()));
    ASSERT_GE(count, 1);
    const Bytes tooLong(static_cast<std::size_t>(qrtest::capacity(2, version, 3) * 17), 'x');
    EXPECT_EQ(qrcode_getPartCount(static_cast<std::uint8_t>(version), 3, tooLong.data(),
                                  static_cast<std::uint16_t>(tooLong.size())),
              0);
    EXPECT_EQ(qrcode_getPartCount(0, 0, m.data(), 3), 0);
    EXPECT_EQ(qrcode_getPartCount(static_cast<std::uint8_t>(version), 4, m.data(), 3), 0);
    EXPECT_EQ(qrcode_getPartCount(static_cast<std::uint8_t>(version), 0, nullptr, 3), 0);
    EXPECT_EQ(qrcode_getPartCount(static_cast<std::uint8_t>(version), 0, nullptr, 0), 1);
    if (QRCODE_MAX_VERSION < QRCODE_LARGEST_VERSION) {
        EXPECT_EQ(qrcode_getPartCount(QRCODE_MAX_VERSION + 1, 0, m.data(), 3), 0);
    }
    std::uint16_t offset = 0, length = 0;
    EXPECT_EQ(qrcode_getPart(static_cast<std::uint8_t>(version), 0, m.data(), 3, 0, nullptr,
                             &length),
              -1);
    EXPECT_EQ(qrcode_getPart(static_cast<std::uint8_t>(version), 0, m.data(), 3, 0, &offset,
                             nullptr),
              -1);
    const struct {
        int version;
        int ecc;
        const Bytes* message;
        int index;
        std::uint8_t options;
        int8_t why;
    } refused[] = {{0, 0, &m, 0, 0, QRCODE_ERROR_VERSION},
                   {QRCODE_MAX_VERSION + 1, 0, &m, 0, 0, QRCODE_ERROR_VERSION},
                   {version, 4, &m, 0, 0, QRCODE_ERROR_LEVEL},
                   {version, 0, &m, count, 0, QRCODE_ERROR_ARGUMENT},
                   {version, 0, &m, 255, 0, QRCODE_ERROR_ARGUMENT},
                   {version, 3, &tooLong, 0, 0, QRCODE_ERROR_TOO_LONG},
                   {version, 0, &m, 0, QRCODE_OPTION_UTF8, QRCODE_ERROR_ARGUMENT},
                   {version, 0, &m, 0, 0x04, QRCODE_ERROR_ARGUMENT}};
    for (const auto& c : refused) {
        const Symbol s = encodePart(c.version, c.ecc, *c.message, c.index, c.options);
        EXPECT_EQ(s.result, c.why) << "version " << c.version << ", index " << c.index;
        EXPECT_EQ(s.record.size, 0);
        EXPECT_TRUE(s.grid.untouched());
    }
    Symbol nullMessage;
    nullMessage.result = qrcode_initPart(&nullMessage.record, nullMessage.grid.grid(), 0, 0,
                                         nullptr, 5, 0, 0);
    EXPECT_EQ(nullMessage.result, QRCODE_ERROR_ARGUMENT);
}

#ifdef QR_TEST_WITH_ZBAR
// A message over four symbols of the smallest version: what each decoder
// makes of each part alone and of all four in one image, printed as a table.
TEST(CompactStructuredAppend, ZbarJoinsThePartsAndJsqrReadsThemAlone) {
    const int version = QRCODE_MIN_VERSION;
    const int ecc = QRCODE_ECC_LOW;
    std::string text = "Structured append: one message over four symbols, each with its "
                       "position, the count and the parity of the whole. ";
    while (text.size() < 4000) text += text;
    std::uint16_t first = 0, perPart = 0; // what a symbol holds
    ASSERT_EQ(qrcode_getPart(static_cast<std::uint8_t>(version), ecc,
                             reinterpret_cast<const std::uint8_t*>(text.data()), 100, 0, &first,
                             &perPart),
              0);
    const Bytes m = bytesOf(text.substr(0, 3u * perPart + perPart / 2u));
    const int count = qrcode_getPartCount(static_cast<std::uint8_t>(version), ecc, m.data(),
                                          static_cast<std::uint16_t>(m.size()));
    ASSERT_EQ(count, 4);
    std::vector<qrtest::GreyImage> images;
    std::vector<Bytes> parts;
    for (int i = 0; i < count; i++) {
        const Symbol s = encodePart(version, ecc, m, i);
        ASSERT_EQ(s.result, 0);
        images.push_back(imageOf(s));
        std::uint16_t offset = 0, length = 0;
        ASSERT_EQ(qrcode_getPart(static_cast<std::uint8_t>(version), ecc, m.data(),
                                 static_cast<std::uint16_t>(m.size()),
                                 static_cast<std::uint8_t>(i), &offset, &length),
                  0);
        parts.emplace_back(m.begin() + offset, m.begin() + offset + length);
        // Alone, a part reads as its own bytes; zbar puts one NUL byte ahead
        // of the parts after the first of a set it has not found complete.
        const auto found = qrtest::decodeEverySymbol(images.back(), false);
        ASSERT_EQ(found.size(), 1u) << "part " << i;
        Bytes got = found[0];
        if (i > 0 && !got.empty() && got[0] == 0) got.erase(got.begin());
        EXPECT_EQ(got, parts.back()) << "part " << i;
    }
    for (bool reversed : {false, true}) {
        std::vector<qrtest::GreyImage> row(images);
        if (reversed) std::reverse(row.begin(), row.end());
        const auto found = qrtest::decodeEverySymbol(sideBySide(row), false);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], m) << (reversed ? "reversed" : "in order");
    }
    images.push_back(sideBySide(images));
    const bool js = jsqrHere();
    const std::vector<qrtest::JsqrResult> read =
        js ? qrtest::jsqrDecode(images) : std::vector<qrtest::JsqrResult>(images.size());
    std::printf("| image | zbar | jsQR |\n|---|---|---|\n");
    for (std::size_t i = 0; i < images.size(); i++) {
        std::string zbar;
        for (const Bytes& b : qrtest::decodeEverySymbol(images[i], false))
            zbar += (zbar.empty() ? "" : ", ") + std::to_string(b.size()) + " bytes";
        std::printf("| %s | %s | %s |\n",
                    i < parts.size() ? ("part " + std::to_string(i + 1) + " of 4").c_str()
                                     : "all four",
                    zbar.empty() ? "nothing" : zbar.c_str(),
                    !js ? "not run"
                    : read[i].found
                        ? (std::to_string(read[i].data.size()) + " bytes, chunks " +
                           read[i].chunks).c_str()
                        : "nothing");
        // jsQR knows no structured-append header: it may find nothing or an
        // empty text, but never other bytes than the part's.
        if (js && i < parts.size() && read[i].found) {
            EXPECT_TRUE(read[i].data.empty() || read[i].data == parts[i]) << "part " << i;
        }
    }
}
#endif

} // namespace
