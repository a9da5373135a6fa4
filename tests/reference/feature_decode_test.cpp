// SPDX-License-Identifier: MIT
// Two independent decoders, zbar and jsQR, read the symbols of the requests
// beyond one text in one mode: every fixed mask, texts split in the fewest
// bits, structured-append parts one to an image and all in one image, and
// ECI designators. The structured-append and ECI tests print what each
// decoder reports as the tables of docs/FEATURES.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "jsqr_reader.hpp"
#include "reference_levels.hpp"
#include "sample_texts.hpp"
#include "zbar_reader.hpp"

namespace {

using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

qrtest::GreyImage imageOf(const QrCode& qr, int scale = 3) {
    return qrtest::renderSymbol(
        qr.size, [&](int x, int y) { return qr.getModule(x, y) == 1; }, scale);
}

// Images side by side on one light canvas, each with its own quiet zone.
qrtest::GreyImage sideBySide(const std::vector<qrtest::GreyImage>& images) {
    qrtest::GreyImage all;
    for (const qrtest::GreyImage& image : images) {
        all.width += image.width;
        all.height = std::max(all.height, image.height);
    }
    all.pixels.assign(static_cast<std::size_t>(all.width) * static_cast<std::size_t>(all.height),
                      255);
    int left = 0;
    for (const qrtest::GreyImage& image : images) {
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                all.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(all.width) +
                           static_cast<std::size_t>(left + x)] =
                    image.pixels[static_cast<std::size_t>(y * image.width + x)];
        left += image.width;
    }
    return all;
}

std::string quoted(const Bytes& b) {
    return '"' + qrtest::escapeBytes(b) + '"';
}

// Mixed texts: runs of digits, capitals and symbols, and lower case, so that
// their split in the fewest bits has segments of every mode.
std::vector<std::string> mixedTexts(std::size_t count, std::size_t maxLength, unsigned seed) {
    std::mt19937 random(seed);
    const std::string pools[] = {"0123456789", "ABCDEFXYZ $%*+-./:", "abcxyz!#&;@?=_"};
    std::vector<std::string> texts;
    while (texts.size() < count) {
        std::string text;
        const std::size_t length = std::uniform_int_distribution<std::size_t>(1, maxLength)(random);
        while (text.size() < length) {
            const std::string& pool = pools[random() % 3];
            const std::size_t run = std::uniform_int_distribution<std::size_t>(1, 30)(random);
            for (std::size_t i = 0; i < run && text.size() < length; i++)
                text += pool[random() % pool.size()];
        }
        texts.push_back(text);
    }
    return texts;
}

// The symbols of both sweeps below: every mask at a version of each group
// and every level; and mixed texts in the fewest bits, at versions of each
// of the three groups of count widths.
struct Case {
    std::string label;
    QrCode qr;
    Bytes expected;
};

std::vector<Case> fixedMaskCases() {
    std::vector<Case> cases;
    for (int version : {1, 2, 7, 10, 27, 40})
        for (int level = 0; level < 4; level++)
            for (int mask = 0; mask < 8; mask++) {
                const std::string text =
                    "M" + std::to_string(mask) + " V" + std::to_string(version);
                cases.push_back(
                    {"version " + std::to_string(version) + " level " + std::to_string(level) +
                         " mask " + std::to_string(mask),
                     QrCode::encodeText(text.c_str(), version, qrtest::referenceLevel(level), mask),
                     bytesOf(text)});
            }
    return cases;
}

std::vector<Case> mixedCases() {
    std::vector<Case> cases;
    // Lengths that land in versions 1-9, 10-26 and 27-40 at MEDIUM.
    const struct {
        std::size_t count, maxLength, firstVersion;
    } groups[] = {{40, 120, 1}, {12, 900, 10}, {4, 1800, 27}};
    unsigned seed = 1;
    for (const auto& g : groups) {
        for (const std::string& text : mixedTexts(g.count, g.maxLength, seed++)) {
            const QrCode qr = QrCode::encodeTextOptimally(text.c_str(), QrCode::Ecc::MEDIUM,
                                                          static_cast<int>(g.firstVersion));
            cases.push_back(
                {"version " + std::to_string(qr.version) + " \"" + text + '"', qr, bytesOf(text)});
        }
    }
    return cases;
}

TEST(FeatureDecodeZbar, EveryFixedMaskAndEveryMixedTextReadsBack) {
    for (const std::vector<Case>& cases : {fixedMaskCases(), mixedCases()})
        for (const Case& c : cases) {
            const qrtest::DecodeResult r = qrtest::decodeImage(imageOf(c.qr));
            EXPECT_TRUE(r.ok) << c.label << ": " << r.error;
            EXPECT_EQ(r.data, c.expected) << c.label;
        }
}

// Skips the jsQR tests where jsQR cannot run here, and fails them where the
// build requires it.
class FeatureDecodeJsqr : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = qrtest::jsqrUnavailable();
        if (why.empty())
            return;
        if (qrtest::jsqrRequired())
            FAIL() << "jsQR is required by this build: " << why;
        GTEST_SKIP() << why << "; run scripts/install-deps.sh --tests and configure again";
    }
};

TEST_F(FeatureDecodeJsqr, EveryFixedMaskAndEveryMixedTextReadsBack) {
    for (const std::vector<Case>& cases : {fixedMaskCases(), mixedCases()}) {
        std::vector<qrtest::GreyImage> images;
        for (const Case& c : cases)
            images.push_back(imageOf(c.qr));
        const std::vector<qrtest::JsqrResult> results = qrtest::jsqrDecode(images);
        for (std::size_t i = 0; i < cases.size(); i++) {
            EXPECT_TRUE(results[i].found) << cases[i].label;
            EXPECT_EQ(results[i].data, cases[i].expected) << cases[i].label;
            EXPECT_EQ(results[i].version, cases[i].qr.version) << cases[i].label;
        }
    }
}

// A message over four symbols of version 2 at LOW, and what each decoder
// makes of each part alone and of all four in one image.
const Bytes kSplitMessage = bytesOf(
    "Structured append: one message over four symbols, each with its position, "
    "the count and the parity of the whole.");

std::vector<QrCode> splitSymbols() {
    return QrCode::encodeStructuredAppend(kSplitMessage, 2, QrCode::Ecc::LOW);
}

TEST(FeatureDecodeZbar, StructuredAppendPartsAloneAndTogether) {
    const std::vector<QrCode> symbols = splitSymbols();
    ASSERT_EQ(symbols.size(), 4u);
    std::vector<qrtest::GreyImage> images;
    for (std::size_t i = 0; i < symbols.size(); i++) {
        images.push_back(imageOf(symbols[i]));
        const auto part = QrCode::getStructuredAppendPart(kSplitMessage, 2, QrCode::Ecc::LOW,
                                                          static_cast<int>(i));
        const Bytes expected(
            kSplitMessage.begin() + static_cast<std::ptrdiff_t>(part.first),
            kSplitMessage.begin() + static_cast<std::ptrdiff_t>(part.first + part.second));
        // Alone, a part reads as its own bytes; zbar puts one NUL byte ahead
        // of the parts after the first of a set it has not found complete.
        const auto found = qrtest::decodeEverySymbol(images.back(), false);
        ASSERT_EQ(found.size(), 1u) << "part " << i;
        const Bytes& got = found[0];
        ASSERT_GE(got.size(), expected.size()) << "part " << i;
        EXPECT_LE(got.size(), expected.size() + 1) << "part " << i;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               got.end() - static_cast<std::ptrdiff_t>(expected.size())))
            << "part " << i << ": " << quoted(got);
    }
    // Together, zbar joins the complete set in position order, whatever the
    // order of the symbols in the image.
    for (bool reversed : {false, true}) {
        std::vector<qrtest::GreyImage> row(images);
        if (reversed)
            std::reverse(row.begin(), row.end());
        const auto found = qrtest::decodeEverySymbol(sideBySide(row), false);
        ASSERT_EQ(found.size(), 1u) << (reversed ? "reversed" : "in order");
        EXPECT_EQ(found[0], kSplitMessage);
    }
}

TEST_F(FeatureDecodeJsqr, StructuredAppendTableOfBothDecoders) {
    const std::vector<QrCode> symbols = splitSymbols();
    std::vector<qrtest::GreyImage> images;
    for (const QrCode& qr : symbols)
        images.push_back(imageOf(qr));
    images.push_back(sideBySide(images));
    const std::vector<qrtest::JsqrResult> js = qrtest::jsqrDecode(images);

    std::printf("| image | zbar | jsQR |\n|---|---|---|\n");
    for (std::size_t i = 0; i < images.size(); i++) {
        const auto zbar = qrtest::decodeEverySymbol(images[i], false);
        std::string zbarSays;
        for (const Bytes& b : zbar)
            zbarSays += (zbarSays.empty() ? "" : ", ") + quoted(b);
        const std::string jsSays =
            js[i].found ? quoted(js[i].data) + " (chunks " + js[i].chunks + ")" : "nothing found";
        std::printf(
            "| %s | %s | %s |\n",
            i < symbols.size() ? ("part " + std::to_string(i + 1) + " of 4").c_str() : "all four",
            zbar.empty() ? "nothing found" : zbarSays.c_str(), jsSays.c_str());
        if (i < symbols.size()) {
            // jsQR knows no structured-append header (mode 0011) and takes its
            // position as the next mode: position 0 as the terminator, an empty
            // text; the others as modes whose data make no sense, so that it
            // finds nothing. It must never give other bytes than the part's.
            const auto part = QrCode::getStructuredAppendPart(kSplitMessage, 2, QrCode::Ecc::LOW,
                                                              static_cast<int>(i));
            const Bytes want(
                kSplitMessage.begin() + static_cast<std::ptrdiff_t>(part.first),
                kSplitMessage.begin() + static_cast<std::ptrdiff_t>(part.first + part.second));
            if (js[i].found) {
                EXPECT_TRUE(js[i].data.empty() || js[i].data == want) << "part " << i;
            }
        }
    }
}

// Designators of one, two and three bytes, each marking bytes in the
// character set it names where it names one.
struct EciCase {
    long designator;
    const char* name;
    Bytes data;
    std::string utf8; // the text the bytes stand for
    bool converted;   // a set zbar converts to UTF-8 even when asked for the bytes
};

std::vector<EciCase> eciCases() {
    return {
        {3,
         "ISO-8859-1",
         {'G', 'r', 0xFC, 0xDF, 'e'},
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         true},
        {4,
         "ISO-8859-2",
         {'P', 0xB3, 'a', 't', 'n', 'o', 0xB6, 0xE6},
         "P\xC5\x82"
         "atno\xC5\x9B\xC4\x87",
         true},
        {26, "UTF-8",
         bytesOf("Gr\xC3\xBC\xC3\x9F"
                 "e, \xE6\x9D\xB1\xE4\xBA\xAC"),
         "Gr\xC3\xBC\xC3\x9F"
         "e, \xE6\x9D\xB1\xE4\xBA\xAC",
         true},
        {127, "none assigned (1 byte)", {'c', 'a', 'f', 0xE9}, "caf\xC3\xA9", false},
        {899, "none assigned (2 bytes)", {'c', 'a', 'f', 0xE9}, "caf\xC3\xA9", false},
        {999999, "none assigned (3 bytes)", {'c', 'a', 'f', 0xE9}, "caf\xC3\xA9", false},
    };
}

// zbar takes the character set from the designator: the sets it knows it
// converts to UTF-8, raw or as text; the bytes of an unassigned designator
// it keeps raw, and as text it guesses ISO-8859-1 for them.
TEST(FeatureDecodeZbar, EveryDesignatorReadsBack) {
    for (const EciCase& c : eciCases()) {
        const qrtest::GreyImage image =
            imageOf(QrCode::encodeEci(c.designator, c.data, QrCode::Ecc::MEDIUM));
        const qrtest::DecodeResult raw = qrtest::decodeImage(image);
        const qrtest::DecodeResult text = qrtest::decodeImageAsText(image);
        EXPECT_TRUE(raw.ok && text.ok) << c.designator << ": " << raw.error << text.error;
        EXPECT_EQ(raw.data, c.converted ? bytesOf(c.utf8) : c.data) << c.designator;
        EXPECT_EQ(text.data, bytesOf(c.utf8)) << c.designator;
    }
}

TEST_F(FeatureDecodeJsqr, EciTableOfBothDecoders) {
    const std::vector<EciCase> cases = eciCases();
    std::vector<qrtest::GreyImage> images;
    for (const EciCase& c : cases)
        images.push_back(imageOf(QrCode::encodeEci(c.designator, c.data, QrCode::Ecc::MEDIUM)));
    const std::vector<qrtest::JsqrResult> js = qrtest::jsqrDecode(images);
    std::printf(
        "| designator | bytes | zbar, raw | zbar, as text | jsQR |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < images.size(); i++) {
        const EciCase& c = cases[i];
        const qrtest::DecodeResult raw = qrtest::decodeImage(images[i]);
        const qrtest::DecodeResult text = qrtest::decodeImageAsText(images[i]);
        std::printf("| %ld (%s) | %s | %s | %s | %s |\n", c.designator, c.name,
                    quoted(c.data).c_str(), raw.ok ? quoted(raw.data).c_str() : raw.error.c_str(),
                    text.ok ? quoted(text.data).c_str() : text.error.c_str(),
                    js[i].found ? (quoted(js[i].data) + " (chunks " + js[i].chunks + ")").c_str()
                                : "nothing found");
        // jsQR reports the designator as a chunk and the bytes unconverted.
        EXPECT_TRUE(js[i].found) << c.designator;
        EXPECT_EQ(js[i].chunks,
                  "eci:" + std::to_string(c.designator) + ",byte:" + std::to_string(c.data.size()))
            << c.designator;
        EXPECT_EQ(js[i].data, c.data) << c.designator;
    }
}

} // namespace
