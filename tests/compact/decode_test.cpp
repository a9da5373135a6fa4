// SPDX-License-Identifier: MIT
// Every compact symbol must be read back, byte for byte, by an independent decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "facts.hpp"
#include "sample_texts.hpp"
#include "tamsel.h"
#include "zbar_reader.hpp"

namespace {

using qrtest::alphanumerics;
using qrtest::digits;
using qrtest::kLevelNames;
using Bytes = std::vector<std::uint8_t>;

// The largest text of a mode at a level of version 3.
int largest(int mode, int level) { return static_cast<int>(qrtest::capacity(mode, 3, level)); }

// A record with the version 3 buffer it draws into. After an init call the record points into
// grid, so a copied Symbol would still read the original's buffer.
struct Symbol {
    QRCode record{};
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(qrcode_getBufferSize(3));

    // The decoder sees the symbol only through qrcode_getModule, so the getter is tested along
    // with the encoder.
    qrtest::DecodeResult decode(int scale = 3) const {
        return qrtest::decodeSymbol(
            record.size,
            [this](int x, int y) {
                return qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                        static_cast<std::uint8_t>(y));
            },
            scale);
    }
};

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Printable text that is byte mode only because of its lower-case letters.
std::string byteText(int n) {
    // The 'h' in second place makes any result of two or more characters byte mode; a single 'T'
    // would be alphanumeric.
    static const char text[] = "The quick brown fox jumps over the lazy dog; 0123456789!";
    std::string s;
    // The modulus leaves out the terminating NUL: the text has 56 characters, so index 56 starts
    // again at 'T'.
    for (int i = 0; i < n; ++i)
        s += text[i % (sizeof text - 1)];
    return s;
}

// Arbitrary bytes: both ends of the range, a NUL inside, the high half well covered.
Bytes binary(int n) {
    Bytes b;
    // 167 is odd, so the low byte takes 256 different values before it repeats; it starts 128, 39,
    // 206.
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(i * 167 + 0x80));
    // Three bytes are the least that give three separate positions: n = 3 sets 0, 1 and 2, while
    // at n = 2 the middle and the last would coincide.
    if (n >= 3) {
        b[0] = 0x00;
        b[n / 2] = 0x00;
        b[n - 1] = 0xFF;
    }
    return b;
}

// The label only names the case in failure output; mode is the one the encoder is expected to pick
// for the text.
struct TextCase {
    std::string label;
    std::string text;
    int mode;
};

// Built anew for each level because the largest texts shrink as error correction grows.
std::vector<TextCase> textCases(int level) {
    return {
        {"HELLO", "HELLO", QRCODE_MODE_ALPHANUMERIC},
        {"Hello", "Hello", QRCODE_MODE_BYTE},
        {"1234", "1234", QRCODE_MODE_NUMERIC},
        // zbar returns a found symbol with zero bytes: a broken symbol is not
        // found at all, so this still checks that the empty symbol is readable.
        {"empty text", "", QRCODE_MODE_NUMERIC},
        {"largest numeric", digits(largest(qrtest::NUMERIC, level)), QRCODE_MODE_NUMERIC},
        {"largest alphanumeric", alphanumerics(largest(qrtest::ALPHANUMERIC, level)),
         QRCODE_MODE_ALPHANUMERIC},
        {"largest byte text", byteText(largest(qrtest::BYTE, level)), QRCODE_MODE_BYTE},
    };
}

TEST(CompactDecode, TextsDecodeToTheBytesEncodedAtEveryLevel) {
    for (int level = 0; level < 4; ++level) {
        for (const TextCase& c : textCases(level)) {
            SCOPED_TRACE(std::string(kLevelNames[level]) + ", " + c.label + ": \"" + c.text + "\"");
            Symbol s;
            ASSERT_EQ(qrcode_initText(&s.record, s.grid.data(), 3, static_cast<std::uint8_t>(level),
                                      c.text.c_str()),
                      0);
            // Decoding alone would not show a wrong choice of mode: digits stored as bytes read
            // back as the same text.
            EXPECT_EQ(s.record.mode, c.mode);
            qrtest::DecodeResult r = s.decode();
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.data, bytesOf(c.text)) << "decoded: " << qrtest::escapeBytes(r.data);
        }
    }
}

TEST(CompactDecode, LargestBinaryDataDecodesToTheExactBytes) {
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(kLevelNames[level]);
        // The data starts with a NUL, so it has to go through qrcode_initBytes with an explicit
        // length; as a C string it would end at once.
        Bytes data = binary(largest(qrtest::BYTE, level));
        Symbol s;
        ASSERT_EQ(qrcode_initBytes(&s.record, s.grid.data(), 3, static_cast<std::uint8_t>(level),
                                   data.data(), static_cast<std::uint16_t>(data.size())),
                  0);
        EXPECT_EQ(s.record.mode, QRCODE_MODE_BYTE);
        qrtest::DecodeResult r = s.decode();
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.data, data) << "decoded: " << qrtest::escapeBytes(r.data);
    }
}

// The oracle must catch what it is here to catch, and must not be fooled by
// faults that zbar forgives on its own.
class DecoderOracle : public ::testing::Test {
protected:
    // Each test starts from its own intact HELLO symbol. If encoding fails here, the assertion
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(qrcode_initText(&s.record, s.grid.data(), 3, QRCODE_ECC_MEDIUM, "HELLO"), 0);
    }
    bool dark(int x, int y) const {
        return qrcode_getModule(&s.record, static_cast<std::uint8_t>(x),
                                static_cast<std::uint8_t>(y));
    }
    Symbol s;
};

TEST_F(DecoderOracle, ReadsSmallAndLargeScales) {
    for (int scale : {2, 3, 5, 8}) {
        qrtest::DecodeResult r = s.decode(scale);
        ASSERT_TRUE(r.ok) << "scale " << scale << ": " << r.error;
        EXPECT_EQ(r.data, bytesOf("HELLO"));
    }
}

TEST_F(DecoderOracle, FailsWhenThereIsNoSymbol) {
    // An all-light image of the usual side. Matching the message as well as the result shows that
    // the failure has the expected cause.
    qrtest::DecodeResult r = qrtest::decodeSymbol(29, [](int, int) { return false; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "zbar found no QR symbol in the image");
}

TEST_F(DecoderOracle, FailsWhenThereAreTwoSymbols) {
    const int side = 29, gap = 8;
    // Two copies side by side in a 66 x 66 area: columns 0 to 28 hold the first, 29 to 36 stay
    // light, and 37 to 65 hold the second. Rows from 29 down are light.
    qrtest::DecodeResult r = qrtest::decodeSymbol(2 * side + gap, [&](int x, int y) {
        if (y >= side)
            return false;
        if (x < side)
            return dark(x, y);
        return x >= side + gap && dark(x - side - gap, y);
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "zbar found 2 symbols in the image, expected exactly one");
}

TEST_F(DecoderOracle, FailsOnADamagedSymbolBeyondCorrection) {
    // A MEDIUM symbol corrects 15% of its codewords; darken a third of its rows.
    qrtest::DecodeResult r = qrtest::decodeSymbol(29, [&](int x, int y) {
        // Darkens rows 9 to 18 from column 9 rightwards, 200 modules in all. The three finder
        // patterns and the format information lie outside that block, so the symbol can still be
        // located and the loss falls on its codewords.
        return (y >= 9 && y < 19 && x >= 9) ? true : dark(x, y);
    });
    EXPECT_FALSE(r.ok);
}

TEST_F(DecoderOracle, RejectsTransposedFlippedAndRotatedGrids) {
    const int n = 29;
    // x and y take a position in the altered image and the side, and give the position to read in
    // the real symbol. They are plain function pointers, so their lambdas cannot capture and the
    // side is passed in.
    struct View {
        const char* name;
        int (*x)(int, int, int);
        int (*y)(int, int, int);
        const char* error;
    };
    const char* mirrored = "zbar read the symbol only mirrored: the grid is drawn transposed or flipped";
    const char* rotated = "zbar read the symbol only rotated: the finder patterns are not at "
                          "top-left, top-right and bottom-left";
    // With n = 29, the quarter turn shows module (28, 0) at (0, 0), which brings the top-right
    // corner to the top left. Transposing swaps the coordinates and leaves the three finder
    // patterns in place, so their positions alone cannot reveal it.
    const View views[] = {
        {"transposed", [](int, int y, int) { return y; }, [](int x, int, int) { return x; }, mirrored},
        {"flipped left-right", [](int x, int, int n) { return n - 1 - x; }, [](int, int y, int) { return y; }, mirrored},
        {"flipped top-bottom", [](int x, int, int) { return x; }, [](int, int y, int n) { return n - 1 - y; }, mirrored},
        {"turned a quarter", [](int, int y, int n) { return n - 1 - y; }, [](int x, int, int) { return x; }, rotated},
        {"turned a half", [](int x, int, int n) { return n - 1 - x; }, [](int, int y, int n) { return n - 1 - y; }, rotated},
    };
    for (const View& v : views) {
        qrtest::DecodeResult r = qrtest::decodeSymbol(n, [&](int x, int y) {
            return dark(v.x(x, y, n), v.y(x, y, n));
        });
        EXPECT_FALSE(r.ok) << v.name;
        // The exact message separates mirrored from rotated, so a rejection for the wrong reason
        // also fails the test.
        EXPECT_EQ(r.error, v.error) << v.name;
    }
}

}  // namespace
