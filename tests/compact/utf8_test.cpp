// SPDX-License-Identifier: MIT
// UTF-8 marked with an ECI designator on request (QRCODE_OPTION_UTF8): the
// symbols equal, module for module, the reference encoder's from an ECI
// segment and a byte segment; without the request nothing changes; and zbar,
// left to its own character-set handling, reads the marked text back as it
// was written. Built against the default range, 1-40 and 7-12.
#include "tamsel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "reference_levels.hpp"
#ifdef QR_TEST_WITH_ZBAR
#include "zbar_reader.hpp"
#endif

namespace {

using qrtest::referenceLevel;
using tessel::QrCode;
using tessel::QrSegment;

const char kReadmeText[] = "Gr\xC3\xBC\xC3\x9F" "e, \xE6\x9D\xB1\xE4\xBA\xAC";  // Grüße, 東京

struct Symbol {
    int8_t result = -1;
    QRCode record{};
    std::vector<std::uint8_t> grid;

    Symbol() : grid(qrcode_getBufferSize(QRCODE_VERSION_AUTO), 0xA5) {}
    bool dark(int x, int y) const {
        return qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                static_cast<std::uint8_t>(y));
    }
};

Symbol encode(std::uint8_t version, std::uint8_t ecc, const std::string& text,
              std::uint8_t options) {
    Symbol s;
    s.result = qrcode_initBytesWith(&s.record, s.grid.data(), version, ecc,
                                    reinterpret_cast<const std::uint8_t*>(text.data()),
                                    static_cast<std::uint16_t>(text.size()), options);
    return s;
}

// The reference's symbol of an ECI designator for UTF-8 and the bytes, at the
// given versions, level as asked, mask chosen by the penalty.
QrCode referenceMarked(const std::string& text, int ecc, int first, int last) {
    const std::vector<QrSegment> segments = {
        QrSegment::makeEci(26),
        QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end()))};
    return QrCode::encodeSegments(segments, referenceLevel(ecc), first, last, -1, false);
}

// Empty when the two draw the same symbol, else what differs.
std::string differences(const Symbol& compact, const QrCode& reference) {
    if (compact.record.size != reference.size)
        return "side " + std::to_string(compact.record.size) + ", reference " +
               std::to_string(reference.size);
    if (compact.record.mask != reference.getMask())
        return "mask " + std::to_string(compact.record.mask) + ", reference " +
               std::to_string(reference.getMask());
    int differing = 0;
    for (int y = 0; y < reference.size; y++)
        for (int x = 0; x < reference.size; x++)
            differing += compact.dark(x, y) != (reference.getModule(x, y) == 1);
    return differing == 0 ? "" : std::to_string(differing) + " modules differ";
}

// n bytes of UTF-8 text that start with a lower-case letter, so byte mode
// for any n above 0 (the last character may be cut).
std::string bytesText(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "gr\xC3\xBC\xC3\x9F" "e aus \xE6\x9D\xB1\xE4\xBA\xAC, ";
    s.resize(n);
    return s;
}

bool sameRecord(const QRCode& a, const QRCode& b) {
    return a.version == b.version && a.size == b.size && a.ecc == b.ecc && a.mode == b.mode &&
           a.mask == b.mask;
}

}  // namespace

// Without the request, the new entry points draw what the old ones draw.
TEST(CompactUtf8, NoRequestChangesNothing) {
    const std::string texts[] = {"", "1234", "HELLO", "Hello", kReadmeText, bytesText(20)};
    for (const std::string& text : texts) {
        for (std::uint8_t ecc = 0; ecc <= QRCODE_ECC_HIGH; ecc++) {
            SCOPED_TRACE("\"" + text + "\", level " + std::to_string(ecc));
            Symbol plain, with, textWith;
            plain.result = qrcode_initText(&plain.record, plain.grid.data(), 0, ecc, text.c_str());
            with = encode(0, ecc, text, 0);
            textWith.result = qrcode_initTextWith(&textWith.record, textWith.grid.data(), 0, ecc,
                                                  text.c_str(), 0);
            ASSERT_EQ(plain.result, 0);
            for (const Symbol* s : {&with, &textWith}) {
                EXPECT_EQ(s->result, 0);
                EXPECT_TRUE(sameRecord(s->record, plain.record));
                EXPECT_EQ(s->grid, plain.grid);
            }
        }
    }
}

// Digits and the alphanumeric set read the same in every character set:
// marking them would only cost 12 bits, so they stay unmarked.
TEST(CompactUtf8, OnlyByteModeIsMarked) {
    for (const char* text : {"", "0123456789", "HTTPS://EXAMPLE.COM/P/48213"}) {
        const Symbol plain = encode(0, QRCODE_ECC_MEDIUM, text, 0);
        const Symbol marked = encode(0, QRCODE_ECC_MEDIUM, text, QRCODE_OPTION_UTF8);
        ASSERT_EQ(plain.result, 0);
        EXPECT_EQ(marked.result, 0);
        EXPECT_EQ(marked.grid, plain.grid) << text;
    }
    const Symbol plain = encode(0, QRCODE_ECC_MEDIUM, "Hello", 0);
    const Symbol marked = encode(0, QRCODE_ECC_MEDIUM, "Hello", QRCODE_OPTION_UTF8);
    ASSERT_EQ(marked.result, 0);
    EXPECT_EQ(marked.record.mode, QRCODE_MODE_BYTE);
    EXPECT_NE(marked.grid, plain.grid);
}

// Marked symbols equal the reference's, module for module with the mask, at
// every version of the range and every level: the empty text is numeric and
// unmarked, so from one byte to the capacity; and version 0 picks what the
// reference's own search over the range picks.
TEST(CompactUtf8, MarkedSymbolsEqualTheReferenceOnes) {
    for (int v = QRCODE_MIN_VERSION; v <= QRCODE_MAX_VERSION; v++) {
        for (std::uint8_t ecc = 0; ecc <= QRCODE_ECC_HIGH; ecc++) {
            const std::uint16_t capacity = qrcode_getCapacity(static_cast<std::uint8_t>(v), ecc,
                                                              QRCODE_MODE_BYTE, QRCODE_OPTION_UTF8);
            for (std::size_t n :
                 {std::size_t{1}, std::size_t{capacity / 2u}, std::size_t{capacity}}) {
                SCOPED_TRACE("version " + std::to_string(v) + ", level " + std::to_string(ecc) +
                             ", " + std::to_string(n) + " bytes");
                const std::string text = bytesText(n);
                const Symbol compact = encode(static_cast<std::uint8_t>(v), ecc, text,
                                              QRCODE_OPTION_UTF8);
                ASSERT_EQ(compact.result, 0);
                EXPECT_EQ(differences(compact, referenceMarked(text, ecc, v, v)), "");

                const Symbol picked = encode(QRCODE_VERSION_AUTO, ecc, text, QRCODE_OPTION_UTF8);
                const QrCode searched =
                    referenceMarked(text, ecc, QRCODE_MIN_VERSION, QRCODE_MAX_VERSION);
                ASSERT_EQ(picked.result, 0);
                EXPECT_EQ(picked.record.version, searched.version);
                EXPECT_EQ(differences(picked, searched), "");
            }
        }
    }
}

#ifdef QR_TEST_WITH_ZBAR

namespace {

qrtest::DecodeResult readAsText(const Symbol& s) {
    return qrtest::decodeImageAsText(qrtest::renderSymbol(
        s.record.size, [&](int x, int y) { return s.dark(x, y); }));
}

std::string asString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// zbar with its default character-set handling shows the marked text as it
// was written, at every level. Unmarked, it has to guess, and guesses this
// text wrong: the marker is what makes the difference.
TEST(CompactUtf8, ZbarReadsTheMarkedTextAsWritten) {
    for (std::uint8_t ecc = 0; ecc <= QRCODE_ECC_HIGH; ecc++) {
        SCOPED_TRACE("level " + std::to_string(ecc));
        const Symbol marked = encode(0, ecc, kReadmeText, QRCODE_OPTION_UTF8);
        ASSERT_EQ(marked.result, 0);
        const qrtest::DecodeResult read = readAsText(marked);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(asString(read.data), kReadmeText);

        const Symbol unmarked = encode(0, ecc, kReadmeText, 0);
        ASSERT_EQ(unmarked.result, 0);
        const qrtest::DecodeResult guessed = readAsText(unmarked);
        ASSERT_TRUE(guessed.ok) << guessed.error;
        EXPECT_NE(asString(guessed.data), kReadmeText);
    }
    // The largest marked text of the largest version, read back whole.
    const std::uint16_t most = qrcode_getCapacity(0, QRCODE_ECC_LOW, QRCODE_MODE_BYTE,
                                                  QRCODE_OPTION_UTF8);
    std::string text;
    while (text.size() + sizeof kReadmeText - 1 <= most) text += kReadmeText;
    const Symbol marked = encode(0, QRCODE_ECC_LOW, text, QRCODE_OPTION_UTF8);
    ASSERT_EQ(marked.result, 0);
    const qrtest::DecodeResult read = readAsText(marked);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(asString(read.data), text);
}

#endif
