// SPDX-License-Identifier: MIT
// White-box tests of the compact encoder's stages. The source is compiled into
// this test so that its internal-linkage functions can be called directly.
#include "tamsel.c"
#include "format_word.hpp"
#include "mask_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A field product through the encoder's own multiples of x.
uint8_t rs_multiply(uint8_t x, uint8_t y) {
    FieldMultiples f;
    rs_multiples(&f, x);
    return rs_times(&f, y);
}

struct Buffer {
    std::vector<uint8_t> bytes;
    BitBucket bb;
    explicit Buffer(size_t n = DATA_BUFFER_BYTES) : bytes(n, 0xAA) {
        bb_initBuffer(&bb, bytes.data(), static_cast<int32_t>(n));
    }
};

// A grid with guard bytes after its area, which must stay untouched.
struct Grid {
    static constexpr size_t kGuard = 16;
    std::vector<uint8_t> bytes;
    BitBucket bb;
    explicit Grid(uint8_t side) : bytes(bb_getGridSizeBytes(side) + kGuard, 0xA5) {
        bb_initGrid(&bb, bytes.data(), side);
    }
    bool get(int x, int y) const {
        uint16_t offset = bb_offset(&bb, uint8_t(x), uint8_t(y));
        return (bb.data[offset >> 3] & bb_bitMask(offset)) != 0;
    }
    void set(int x, int y, bool on) {
        uint16_t offset = bb_offset(&bb, uint8_t(x), uint8_t(y));
        uint8_t mask = bb_bitMask(offset);
        bb.data[offset >> 3] = uint8_t(on ? bb.data[offset >> 3] | mask : bb.data[offset >> 3] & ~mask);
    }
    int side() const { return int(bb.bitsOrSide); }
    int count() const {
        int n = 0;
        for (int y = 0; y < side(); y++)
            for (int x = 0; x < side(); x++) n += get(x, y);
        return n;
    }
    bool guardIntact() const {
        return std::all_of(bytes.end() - kGuard, bytes.end(), [](uint8_t b) { return b == 0xA5; });
    }
};

std::vector<uint8_t> bytesOf(const std::string &s) { return {s.begin(), s.end()}; }

std::string hex(const uint8_t *p, size_t n) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; i++) {
        std::snprintf(buf, sizeof buf, "%02X ", p[i]);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// Field product by the textbook method (low bit first, reduce as we go):
// an independent check of the shift-and-add loop.
uint8_t referenceMultiply(uint8_t a, uint8_t b) {
    uint16_t x = a, result = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) result ^= x;
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    return uint8_t(result);
}

// Remainder of data(x) * x^n by long division on a plain array.
std::vector<uint8_t> referenceRemainder(const std::vector<uint8_t> &gen, const uint8_t *data,
                                        size_t len) {
    size_t n = gen.size();
    std::vector<uint8_t> work(data, data + len);
    work.resize(len + n, 0);
    for (size_t i = 0; i < len; i++) {
        uint8_t f = work[i];
        if (f == 0) continue;
        for (size_t j = 0; j < n; j++) work[i + 1 + j] ^= referenceMultiply(gen[j], f);
    }
    return {work.begin() + long(len), work.end()};
}

}  // namespace

// ---- Bit bucket ---------------------------------------------------------------

TEST(CompactBitBucket, AppendsMostSignificantBitFirst) {
    Buffer b;
    EXPECT_EQ(b.bb.capacity, 71);
    EXPECT_TRUE(std::all_of(b.bytes.begin(), b.bytes.end(), [](uint8_t v) { return v == 0; }));
    bb_appendBits(&b.bb, 0xB, 4);
    EXPECT_EQ(b.bytes[0], 0xB0);
    EXPECT_EQ(b.bb.bitsOrSide, 4u);
    bb_appendBits(&b.bb, 0xEC, 8);
    EXPECT_EQ(b.bytes[0], 0xBE);
    EXPECT_EQ(b.bytes[1], 0xC0);
    EXPECT_EQ(b.bb.bitsOrSide, 12u);
    bb_appendBits(&b.bb, 0, 0);
    EXPECT_EQ(b.bb.bitsOrSide, 12u);
    EXPECT_EQ(b.bytes[1], 0xC0);
    // Only the low length bits count.
    bb_appendBits(&b.bb, 0x1FF, 8);
    EXPECT_EQ(b.bytes[1], 0xCF);
    EXPECT_EQ(b.bytes[2], 0xF0);
    EXPECT_EQ(b.bb.bitsOrSide, 20u);
    bb_appendBits(&b.bb, 0xFFFF, 16);
    bb_appendBits(&b.bb, 0xFFFF, 16);
    EXPECT_EQ(b.bb.bitsOrSide, 52u);
    EXPECT_EQ(hex(b.bytes.data(), 8), "BE CF FF FF FF FF F0 00");
}

TEST(CompactBitBucket, GridAddressing) {
    EXPECT_EQ(bb_getGridSizeBytes(21), 56);
    EXPECT_EQ(bb_getGridSizeBytes(25), 79);
    EXPECT_EQ(bb_getGridSizeBytes(29), 106);
    EXPECT_EQ(bb_getBufferSizeBytes(567), 71);

    Grid g(29);
    EXPECT_TRUE(g.guardIntact());  // exactly 106 bytes zeroed
    EXPECT_TRUE(std::all_of(g.bytes.begin(), g.bytes.begin() + 106, [](uint8_t v) { return v == 0; }));
    g.set(0, 1, true);  // bit 29
    EXPECT_EQ(g.bytes[3], 0x04);
    g.set(28, 28, true);  // bit 840, the only module bit of the last byte
    EXPECT_EQ(g.bytes[105], 0x80);
    g.set(0, 1, false);
    EXPECT_EQ(g.bytes[3], 0x00);
    EXPECT_TRUE(g.get(28, 28));
    EXPECT_FALSE(g.get(27, 28));
    EXPECT_TRUE(g.guardIntact());

    EXPECT_EQ(g.count(), 1);
}

// ---- Data encoding ---------------------------------------------------------------

TEST(CompactDataEncoding, BitsPerModeAndText) {
    struct Case {
        std::string text;
        int8_t mode;
        uint32_t bits;
        const char *hexBytes;
    } cases[] = {
        {"1234", 0, 28, "10 10 7B 40"},
        {"HELLO", 1, 41, "20 2B 0B 78 CC 00"},
        {"Hello", 2, 52, "40 54 86 56 C6 C6 F0"},
        {"", 0, 14, "10 00"},
        {"007", 0, 24, "10 0C 07"},           // 0001, count 3, then 7 in 10 bits
        {"0", 0, 18, "10 04 00"},            // a lone digit in 4 bits
        {"01", 0, 21, "10 08 08"},           // two digits in 7 bits
        {"A", 1, 19, "20 09 40"},            // one character in 6 bits
        {"AB", 1, 24, "20 11 CD"},           // 10 * 45 + 11 = 461 in 11 bits
        {"HELLO:WORLD", 1, 13 + 55 + 6, nullptr},
        {"hello:world", 2, 12 + 88, nullptr},
        {"ABC\x80", 2, 12 + 32, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Buffer b;
        std::vector<uint8_t> data = bytesOf(c.text);
        EXPECT_EQ(encodeDataCodewords(&b.bb, data.data(), uint16_t(data.size()), 3, 440), c.mode);
        EXPECT_EQ(b.bb.bitsOrSide, c.bits);
        EXPECT_EQ(getSegmentBits(3, uint8_t(c.mode), uint16_t(data.size())), c.bits);
        if (c.hexBytes != nullptr) {
            EXPECT_EQ(hex(b.bytes.data(), (c.bits + 7) / 8), c.hexBytes);
        }
    }
}

TEST(CompactDataEncoding, BitCountFormulasOverAllLengths) {
    for (uint16_t n = 0; n < 300; n++) {
        EXPECT_EQ(getSegmentBits(3, 0, n), 14u + 10u * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7));
        EXPECT_EQ(getSegmentBits(3, 1, n), 13u + 11u * (n / 2) + 6u * (n % 2));
        EXPECT_EQ(getSegmentBits(3, 2, n), 12u + 8u * n);
    }
    EXPECT_EQ(getSegmentBits(3, 2, 65535), 12u + 8u * 65535u);  // no 16-bit wrap
}

TEST(CompactDataEncoding, CharacterClasses) {
    const std::string alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (int c = -128; c < 128; c++) {
        size_t pos = alnum.find(char(c));
        int expected = (c != 0 && pos != std::string::npos) ? int(pos) : -1;
        EXPECT_EQ(getAlphanumeric(int8_t(c)), expected) << c;
    }
    const uint8_t digits[] = {'0', '9', '5'};
    const uint8_t notDigits[][1] = {{'/'}, {':'}, {0x80}, {0xB0}, {'a'}};
    EXPECT_TRUE(isNumeric(digits, 3));
    EXPECT_TRUE(isNumeric(digits, 0));
    EXPECT_TRUE(isAlphanumeric(digits, 0));
    for (const auto &c : notDigits) EXPECT_FALSE(isNumeric(c, 1)) << int(c[0]);
    const uint8_t upper[] = {'A', ':', 'Z'}, lower[] = {'a', ':', 'z'}, high[] = {'A', 0xC1};
    EXPECT_TRUE(isAlphanumeric(upper, 3));
    EXPECT_FALSE(isAlphanumeric(lower, 3));
    EXPECT_FALSE(isAlphanumeric(high, 2));
    EXPECT_EQ(getModeBits(3, 0), 10);
    EXPECT_EQ(getModeBits(3, 1), 9);
    EXPECT_EQ(getModeBits(3, 2), 8);
}

// Data over the capacity is refused before anything is appended.
TEST(CompactDataEncoding, RefusesDataOverCapacity) {
    struct Case {
        std::string text;
        uint16_t capacity;
        int8_t expected;
    } cases[] = {
        {std::string(47, 'A'), 272, 1},     // exactly full
        {std::string(48, 'A'), 272, -1},
        {std::string(58, '9'), 208, 0},
        {std::string(59, '9'), 208, -1},
        {std::string(53, 'a'), 440, 2},
        {std::string(54, 'a'), 440, -1},
        {std::string(70, 'a'), 440, -1},     // would run past the 71-byte buffer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " x " + c.text.substr(0, 1));
        Buffer b;
        std::vector<uint8_t> data = bytesOf(c.text);
        EXPECT_EQ(encodeDataCodewords(&b.bb, data.data(), uint16_t(data.size()), 3, c.capacity),
                  c.expected);
        if (c.expected < 0) {
            EXPECT_EQ(b.bb.bitsOrSide, 0u);
            EXPECT_TRUE(std::all_of(b.bytes.begin(), b.bytes.end(), [](uint8_t v) { return v == 0; }));
        }
    }
}

// ---- Error correction ---------------------------------------------------------------

TEST(CompactErrorCorrection, FieldMultiplication) {
    EXPECT_EQ(rs_multiply(0x80, 0x02), 0x1D);
    EXPECT_EQ(rs_multiply(0x02, 0x8E), 0x01);
    EXPECT_EQ(rs_multiply(0x53, 0xCA), 0x8F);
    for (int x = 0; x < 256; x++) {
        for (int y = 0; y < 256; y++) {
            uint8_t p = rs_multiply(uint8_t(x), uint8_t(y));
            ASSERT_EQ(p, referenceMultiply(uint8_t(x), uint8_t(y))) << x << " * " << y;
            ASSERT_EQ(p, rs_multiply(uint8_t(y), uint8_t(x)));
        }
    }
}

TEST(CompactErrorCorrection, Generators) {
    uint8_t g2[2], g7[7];
    rs_init(2, g2);
    EXPECT_EQ(hex(g2, 2), "03 02");
    rs_init(7, g7);
    EXPECT_EQ(hex(g7, 7), "7F 7A 9A A4 0B 44 75");
    EXPECT_EQ(MAX_ECC_PER_BLOCK, 26);

    // Every root alpha^0 .. alpha^(n-1) is a zero of the generator.
    for (uint8_t n : {uint8_t{13}, uint8_t{15}, uint8_t{18}, uint8_t{22}, uint8_t{26}}) {
        std::vector<uint8_t> g(n);
        rs_init(n, g.data());
        uint8_t root = 1;
        for (int k = 0; k < n; k++) {
            uint8_t acc = 1;  // Horner with the implicit leading 1
            for (int j = 0; j < n; j++) acc = uint8_t(referenceMultiply(acc, root) ^ g[size_t(j)]);
            EXPECT_EQ(acc, 0) << "degree " << int(n) << ", root " << k;
            root = referenceMultiply(root, 2);
        }
    }
}

TEST(CompactErrorCorrection, Remainders) {
    uint8_t g10[10];
    rs_init(10, g10);
    const uint8_t block[16] = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                               0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    uint8_t rem[10] = {};
    rs_getRemainder(10, g10, block, 16, rem, 1);
    EXPECT_EQ(hex(rem, 10), "A5 24 D4 C1 ED 36 C7 87 2C 55");

    uint8_t one = 0x01, zeros[5] = {}, r1[10] = {}, r0[10] = {};
    rs_getRemainder(10, g10, &one, 1, r1, 1);
    EXPECT_EQ(hex(r1, 10), hex(g10, 10));
    rs_getRemainder(10, g10, zeros, 5, r0, 1);
    EXPECT_EQ(hex(r0, 10), "00 00 00 00 00 00 00 00 00 00");

    // Stride 2 fills every second place and leaves the bytes between alone.
    uint8_t strided[20];
    std::fill(std::begin(strided), std::end(strided), 0);
    for (int i = 1; i < 20; i += 2) strided[i] = 0x77;
    rs_getRemainder(10, g10, block, 16, strided, 2);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(strided[2 * i], rem[i]);
        EXPECT_EQ(strided[2 * i + 1], 0x77);
    }
}

// The final sequence per level: data interleaved by block, then error correction
// interleaved the same way, then the zero remainder byte.
TEST(CompactErrorCorrection, BlocksAndInterleaving) {
    struct Level {
        uint8_t formatCode, blocks, dataPerBlock, eccPerBlock;
    } levels[] = {{1, 1, 55, 15}, {0, 1, 44, 26}, {3, 2, 17, 18}, {2, 2, 13, 22}};
    for (const Level &l : levels) {
        SCOPED_TRACE("format code " + std::to_string(l.formatCode));
        Buffer b;
        int dataCount = l.blocks * l.dataPerBlock;
        for (int i = 0; i < dataCount; i++) bb_appendBits(&b.bb, uint8_t(i * 7 + 3), 8);
        std::vector<uint8_t> original(b.bytes.begin(), b.bytes.begin() + dataCount);

        uint8_t scratch[106];
        performErrorCorrection(3, l.formatCode, &b.bb, scratch);
        EXPECT_EQ(b.bb.bitsOrSide, 567u);
        EXPECT_EQ(b.bytes[70], 0);

        std::vector<uint8_t> gen(l.eccPerBlock);
        rs_init(l.eccPerBlock, gen.data());
        for (int blk = 0; blk < l.blocks; blk++) {
            const uint8_t *blockData = original.data() + blk * l.dataPerBlock;
            std::vector<uint8_t> ecc = referenceRemainder(gen, blockData, l.dataPerBlock);
            for (int i = 0; i < l.dataPerBlock; i++) {
                ASSERT_EQ(b.bytes[size_t(i * l.blocks + blk)], blockData[i]) << "data " << i;
            }
            for (int j = 0; j < l.eccPerBlock; j++) {
                ASSERT_EQ(b.bytes[size_t(dataCount + j * l.blocks + blk)], ecc[size_t(j)]) << "ecc " << j;
            }
        }
    }
}

// ---- Layout -----------------------------------------------------------------------

struct Symbol {
    Grid modules{29}, function{29};
    explicit Symbol(uint8_t formatCode = 1) {
        drawFunctionPatterns(&modules.bb, &function.bb, 3, formatCode);
    }
};

TEST(CompactLayout, FunctionPatterns) {
    Symbol s;
    EXPECT_EQ(s.function.count(), 274);
    EXPECT_EQ(29 * 29 - s.function.count(), 567);
    EXPECT_TRUE(s.modules.guardIntact());
    EXPECT_TRUE(s.function.guardIntact());

    struct Module {
        int x, y;
        bool dark;
    } expected[] = {
        {3, 3, true},   {0, 0, true},   {1, 1, false},  {7, 7, false},  {6, 6, true},
        {25, 3, true},  {28, 0, true},  {21, 7, false}, {3, 25, true},  {7, 21, false},
        {6, 8, true},   {6, 9, false},  {6, 20, true},  {8, 6, true},   {9, 6, false},
        {20, 6, true},  {22, 22, true}, {21, 22, false}, {20, 22, true}, {24, 24, true},
        {23, 23, false}, {8, 21, true},
    };
    for (const Module &m : expected) {
        EXPECT_EQ(s.modules.get(m.x, m.y), m.dark) << "(" << m.x << ", " << m.y << ")";
        EXPECT_TRUE(s.function.get(m.x, m.y)) << "(" << m.x << ", " << m.y << ")";
    }
    // Free modules next to the patterns stay free.
    for (auto xy : {std::pair{9, 9}, std::pair{19, 22}, std::pair{22, 19}, std::pair{9, 0},
                    std::pair{20, 8}, std::pair{0, 9}})
        EXPECT_FALSE(s.function.get(xy.first, xy.second));
}

// Versions 2 to 6 have one alignment pattern, at the far position.
TEST(CompactLayout, AlignmentPositionsOfSmallVersions) {
    for (uint8_t version = 2; version <= 6; version++) {
        uint8_t side = uint8_t(version * 4 + 17);
        Grid modules(side), function(side);
        drawFunctionPatterns(&modules.bb, &function.bb, version, 0);
        int c = side - 7;  // 18 for version 2
        SCOPED_TRACE("version " + std::to_string(version));
        EXPECT_TRUE(modules.get(c, c));
        EXPECT_FALSE(modules.get(c - 1, c));
        EXPECT_TRUE(modules.get(c - 2, c));
        EXPECT_TRUE(function.get(c - 2, c - 2));
        EXPECT_FALSE(function.get(c - 3, c));
        EXPECT_TRUE(modules.guardIntact());
    }
    Grid modules(21), function(21);
    drawFunctionPatterns(&modules.bb, &function.bb, 1, 0);
    EXPECT_EQ(function.count(), 21 * 21 - 208);  // version 1: no alignment pattern
}

// Finders clip at the grid edge: nothing lands outside the area.
TEST(CompactLayout, FinderClipsToTheGrid) {
    Grid modules(29), function(29);
    drawFinderPattern(&modules.bb, &function.bb, 25, 3);
    drawFinderPattern(&modules.bb, &function.bb, 3, 25);
    EXPECT_EQ(function.count(), 2 * 64);
    EXPECT_TRUE(modules.guardIntact());
    EXPECT_TRUE(function.guardIntact());
}

TEST(CompactLayout, FormatWords) {
    struct Case {
        uint8_t formatCode, mask;
        uint16_t word;
    } cases[] = {{0, 0, 0x5412}, {1, 0, 0x77C4}, {2, 0, 0x1689}, {3, 0, 0x355F},
                 {1, 7, 0x6976}, {2, 7, 0x083B}};
    for (const Case &c : cases) {
        Symbol s(c.formatCode);
        drawFormatBits(&s.modules.bb, &s.function.bb, c.formatCode, 5);  // replaced below
        drawFormatBits(&s.modules.bb, &s.function.bb, c.formatCode, c.mask);
        auto isDark = [&s](int x, int y) { return s.modules.get(x, y); };
        EXPECT_EQ(compacttest::readFormatWord(isDark), c.word) << int(c.formatCode) << "/" << int(c.mask);
        EXPECT_EQ(compacttest::readFormatWordCopy(isDark), c.word) << int(c.formatCode) << "/" << int(c.mask);
        EXPECT_TRUE(s.modules.get(8, 21));
        EXPECT_EQ(s.function.count(), 274);
    }
    Symbol low(1);  // 0x77C4: bit 0 light, bit 14 dark
    EXPECT_FALSE(low.modules.get(8, 0));
    EXPECT_FALSE(low.modules.get(28, 8));
    EXPECT_TRUE(low.modules.get(0, 8));
    EXPECT_TRUE(low.modules.get(8, 28));
}

// Where the codewords land: first byte at the bottom right, climbing in pairs;
// the last codeword and the seven remainder bits at the left edge.
TEST(CompactLayout, CodewordPlacement) {
    Symbol s;
    Buffer b;
    for (int i = 0; i < 70; i++) bb_appendBits(&b.bb, 0, 8);
    b.bytes[0] = 0xFF;
    b.bytes[69] = 0xFF;
    b.bytes[70] = 0xFE;  // the remainder bits are placed too, though always 0 in a symbol
    b.bb.bitsOrSide = 567;
    drawCodewords(&s.modules.bb, &s.function.bb, &b.bb);

    const int first[8][2] = {{28, 28}, {27, 28}, {28, 27}, {27, 27}, {28, 26}, {27, 26}, {28, 25}, {27, 25}};
    const int last[8][2] = {{0, 13}, {1, 14}, {0, 14}, {1, 15}, {0, 15}, {1, 16}, {0, 16}, {1, 17}};
    const int remainder[7][2] = {{0, 17}, {1, 18}, {0, 18}, {1, 19}, {0, 19}, {1, 20}, {0, 20}};
    int lit = 0;
    for (auto &p : first) lit += s.modules.get(p[0], p[1]);
    for (auto &p : last) lit += s.modules.get(p[0], p[1]);
    for (auto &p : remainder) lit += s.modules.get(p[0], p[1]);
    EXPECT_EQ(lit, 23);
    Grid data(29);  // dark data modules only
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) data.set(x, y, !s.function.get(x, y) && s.modules.get(x, y));
    EXPECT_EQ(data.count(), 23);
    // The first pair climbs to row 9; the second comes down from there.
    EXPECT_FALSE(s.function.get(28, 9));
    EXPECT_TRUE(s.function.get(28, 8));
}

TEST(CompactLayout, CodewordCountBoundsThePlacement) {
    Buffer b;
    for (int i = 0; i < 71; i++) b.bytes[size_t(i)] = 0xFF;
    // Fewer bits than free modules: the rest keep their value.
    Symbol shortRun;
    shortRun.modules.set(0, 20, true);
    b.bb.bitsOrSide = 16;
    drawCodewords(&shortRun.modules.bb, &shortRun.function.bb, &b.bb);
    EXPECT_TRUE(shortRun.modules.get(0, 20));
    EXPECT_TRUE(shortRun.modules.get(27, 25));
    EXPECT_TRUE(shortRun.modules.get(27, 21));   // bit 15
    EXPECT_FALSE(shortRun.modules.get(28, 20));  // bit 16 is not placed
    // More bits than free modules: stops at the last free module.
    Symbol full;
    b.bb.bitsOrSide = 568;
    drawCodewords(&full.modules.bb, &full.function.bb, &b.bb);
    EXPECT_TRUE(full.modules.guardIntact());
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++)
            if (!full.function.get(x, y)) {
                ASSERT_TRUE(full.modules.get(x, y)) << x << "," << y;
            }
    EXPECT_EQ(max(3, 3), 3);
    EXPECT_EQ(max(-1, 0), 0);
}

// ---- Masking and penalty -------------------------------------------------------------

TEST(CompactMasking, MasksTouchOnlyDataModulesAndUndoThemselves) {
    Symbol s;
    std::mt19937 rng(7);
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++)
            if (!s.function.get(x, y)) s.modules.set(x, y, rng() & 1);
    const std::vector<uint8_t> before = s.modules.bytes;
    for (uint8_t mask = 0; mask < 8; mask++) {
        applyMask(&s.modules.bb, &s.function.bb, mask);
        EXPECT_NE(s.modules.bytes, before) << int(mask);
        for (int y = 0; y < 29; y++)
            for (int x = 0; x < 29; x++)
                if (s.function.get(x, y)) {
                    Grid ref(29);
                    ref.bytes = before;
                    ASSERT_EQ(s.modules.get(x, y), ref.get(x, y)) << int(mask);
                }
        applyMask(&s.modules.bb, &s.function.bb, mask);
        EXPECT_EQ(s.modules.bytes, before) << int(mask);
    }
    for (uint8_t mask : {uint8_t{8}, uint8_t{9}, uint8_t{255}}) {
        applyMask(&s.modules.bb, &s.function.bb, mask);
        EXPECT_EQ(s.modules.bytes, before) << int(mask);
    }
}

namespace {

// The eight conditions of the standard, its row i being y and its column j x.
using qrtest::maskInverts;

}  // namespace

TEST(CompactMasking, MaskPatterns) {
    for (uint8_t mask = 0; mask < 8; mask++) {
        Grid modules(29), function(29);
        applyMask(&modules.bb, &function.bb, mask);
        for (int y = 0; y < 29; y++)
            for (int x = 0; x < 29; x++)
                ASSERT_EQ(modules.get(x, y), maskInverts(mask, x, y)) << int(mask) << " at " << x << "," << y;
    }
    Symbol s;
    applyMask(&s.modules.bb, &s.function.bb, 0);
    EXPECT_TRUE(s.modules.get(9, 9));
    EXPECT_FALSE(s.modules.get(10, 9));
}

namespace {

Grid checkerboard() {
    Grid g(29);
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) g.set(x, y, (x + y) % 2 == 0);
    return g;
}

int32_t penalty(Grid &g) {
    lane_t scratch[STREAM_LANES(177)];
    return getPenaltyScore(&g.bb, scratch);
}

}  // namespace

TEST(CompactPenalty, UniformAndCheckerboardGrids) {
    Grid light(29);
    EXPECT_EQ(penalty(light), 783 + 783 + 3 * 28 * 28 + 90);
    Grid dark(29);
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) dark.set(x, y, true);
    EXPECT_EQ(penalty(dark), 783 + 783 + 3 * 28 * 28 + 90);
    Grid board = checkerboard();
    EXPECT_EQ(board.count(), 421);
    EXPECT_EQ(penalty(board), 0);
}

// Rows of a checkerboard score nothing, so an embedded run or pattern scores alone.
TEST(CompactPenalty, RunsAndFinderLikeWindows) {
    struct Case {
        const char *what;
        int x0;
        const char *row0;  // '1' dark, '0' light, placed at row 0 from x0
        int32_t expected;
    } cases[] = {
        {"run of 5", 2, "11111", 3},
        {"run of 7", 2, "1111111", 5},
        {"run of 4", 1, "011110", 0},
        {"window ending at x = 10", 0, "00001011101", 40},
        {"same window from x = 1", 1, "00001011101", 40},
        {"pattern at the edge, light only beyond it", 0, "1011101", 0},
        {"pattern with light on both sides", 0, "0000101110100001", 80},
    };
    for (const Case &c : cases) {
        Grid g = checkerboard();
        std::string row = c.row0;
        for (size_t i = 0; i < row.size(); i++) g.set(c.x0 + int(i), 0, row[i] == '1');
        EXPECT_EQ(penalty(g), c.expected) << c.what;
        // The same in a column (transposed).
        Grid t = checkerboard();
        for (size_t i = 0; i < row.size(); i++) t.set(0, c.x0 + int(i), row[i] == '1');
        EXPECT_EQ(penalty(t), c.expected) << c.what << " (column)";
    }
}

// Flipping isolated modules of a checkerboard moves the dark count without
// creating runs, squares or patterns, so only the balance rule responds.
TEST(CompactPenalty, BalanceBounds) {
    auto withDark = [](int dark) {
        Grid g = checkerboard();
        int need = dark - 421;
        bool toDark = need > 0;
        need = std::abs(need);
        for (int y = 0; y < 29 && need > 0; y += 4)
            for (int x = 0; x < 29 && need > 0; x++)
                // Every fourth module of every fourth row: light ones sit at odd x, dark at even.
                if (x % 4 == (toDark ? 1 : 0)) {
                    g.set(x, y, toDark);
                    need--;
                }
        EXPECT_EQ(need, 0);
        return g;
    };
    struct Case {
        int dark;
        int32_t expected;
    } cases[] = {{379, 0}, {378, 10}, {462, 0}, {463, 10}, {421, 0}};
    for (const Case &c : cases) {
        Grid g = withDark(c.dark);
        ASSERT_EQ(g.count(), c.dark);
        EXPECT_EQ(penalty(g), c.expected) << c.dark << " dark";
    }
}

namespace {

// The four penalty rules the plain way, module by module through the grid's
// addressing: what the byte-wise scoring must equal on any grid.
int32_t plainPenalty(const Grid &g) {
    return qrtest::plainPenalty(g.side(), [&g](int x, int y) { return g.get(x, y); });
}


}  // namespace

// Random grids of every side the encoder draws (21 to 177, so rows start at
// every bit position of a byte), random function marks, and some with long
// runs and finder-like rows planted: every mask change equals the module-by-
// module XOR, and every penalty equals the plain evaluation.
TEST(CompactMasking, FastPathsEqualTheModuleByModuleRules) {
    std::mt19937 rng(7);
    for (int version = 1; version <= 40; version++) {
        const uint8_t side = uint8_t(version * 4 + 17);
        for (int trial = 0; trial < 3; trial++) {
            SCOPED_TRACE("side " + std::to_string(side) + ", trial " + std::to_string(trial));
            Grid modules(side), function(side);
            for (int y = 0; y < side; y++) {
                for (int x = 0; x < side; x++) {
                    // Trial 1 leans dark with long runs; trial 2 plants finder-like rows.
                    bool dark = trial == 1 ? rng() % 8 != 0 : rng() % 2 == 0;
                    if (trial == 2 && y % 5 == 0) dark = ((0x5D0 >> (10 - x % 11)) & 1) != 0;
                    modules.set(x, y, dark);
                    function.set(x, y, rng() % 4 == 0);
                }
            }
            Grid plain(side);
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++) plain.set(x, y, modules.get(x, y));
            ASSERT_EQ(penalty(modules), plainPenalty(plain)) << "unmasked";
            for (int mask = 0; mask < 8; mask++) {
                if (mask == 0) {
                    applyMask(&modules.bb, &function.bb, 0);
                } else {
                    changeMask(&modules.bb, &function.bb, uint8_t(mask - 1), uint8_t(mask));
                }
                for (int y = 0; y < side; y++)
                    for (int x = 0; x < side; x++)
                        ASSERT_EQ(modules.get(x, y), plain.get(x, y) != (!function.get(x, y) &&
                                                                         maskInverts(mask, x, y)))
                            << "mask " << mask << " at " << x << "," << y;
                Grid masked(side);
                for (int y = 0; y < side; y++)
                    for (int x = 0; x < side; x++) masked.set(x, y, modules.get(x, y));
                ASSERT_EQ(penalty(modules), plainPenalty(masked)) << "mask " << mask;
            }
            changeMask(&modules.bb, &function.bb, 7, 8);
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++) ASSERT_EQ(modules.get(x, y), plain.get(x, y));
            EXPECT_TRUE(modules.guardIntact());
        }
    }
}

// The mask the pipeline keeps is the lowest-numbered mask of least penalty,
// each scored with its own format information.
TEST(CompactMasking, PipelineKeepsTheLowestBestMask) {
    // Inputs known to tie for the least penalty, then random digit strings.
    std::vector<std::pair<std::string, uint8_t>> inputs = {
        {"YD$WXS", 0}, {"$A", 2}, {"dxkd", 1}, {"eufnjttbzrhojpmsrgztcecxl", 1}};
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 200; trial++) {
        std::string text;
        size_t len = rng() % 20;
        for (size_t i = 0; i < len; i++) text += char('0' + rng() % 10);
        inputs.emplace_back(text, uint8_t(trial % 4));
    }
    int ties = 0;
    for (const auto &[text, ecc] : inputs) {
        uint8_t grid[106];
        QRCode q;
        ASSERT_EQ(qrcode_initText(&q, grid, 3, ecc, text.c_str()), 0);

        Grid modules(29), function(29);
        std::copy(grid, grid + 106, modules.bytes.begin());
        uint8_t formatCode = uint8_t((0xB1u >> (2 * ecc)) & 3u);
        Grid scratchModules(29);
        drawFunctionPatterns(&scratchModules.bb, &function.bb, 3, formatCode);
        applyMask(&modules.bb, &function.bb, q.mask);  // unmask
        int32_t scores[8];
        for (uint8_t m = 0; m < 8; m++) {
            drawFormatBits(&modules.bb, &function.bb, formatCode, m);
            applyMask(&modules.bb, &function.bb, m);
            scores[m] = penalty(modules);
            applyMask(&modules.bb, &function.bb, m);
        }
        int32_t best = *std::min_element(scores, scores + 8);
        int lowest = int(std::find(scores, scores + 8, best) - scores);
        ASSERT_EQ(q.mask, lowest) << "text \"" << text << "\", level " << int(ecc);
        ties += std::count(scores, scores + 8, best) > 1;
    }
    EXPECT_GE(ties, 4);  // the tie rule was exercised
}

namespace {

// Reads the 70 codewords back out of a finished symbol: unmask, then walk the
// column pairs from the right edge, toggling direction after each pair.
std::vector<uint8_t> readCodewords(const uint8_t *grid, uint8_t mask, uint8_t formatCode) {
    Grid modules(29), function(29), scratch(29);
    std::copy(grid, grid + 106, modules.bytes.begin());
    drawFunctionPatterns(&scratch.bb, &function.bb, 3, formatCode);
    applyMask(&modules.bb, &function.bb, mask);
    std::vector<bool> bits;
    bool up = true;
    for (int right = 28; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        for (int k = 0; k < 29; k++) {
            int y = up ? 28 - k : k;
            for (int x : {right, right - 1})
                if (!function.get(x, y)) bits.push_back(modules.get(x, y));
        }
        up = !up;
    }
    EXPECT_EQ(bits.size(), 567u);
    for (size_t i = 560; i < bits.size(); i++) EXPECT_FALSE(bits[i]) << "remainder bit " << i;
    std::vector<uint8_t> out(70, 0);
    for (size_t i = 0; i < 560; i++) out[i / 8] = uint8_t(out[i / 8] | (bits[i] ? 0x80 >> (i % 8) : 0));
    return out;
}

}  // namespace

// The whole pipeline, read back: data codewords with terminator, alignment and
// pad bytes, then each block's error correction, in interleaved order.
TEST(CompactPipeline, SymbolCarriesTheExpectedCodewords) {
    struct Case {
        std::string text;
        uint8_t ecc;
        const char *dataHex;  // leading data codewords, or null for "segment bits, then zeros"
    } cases[] = {
        {"HELLO", 0, "20 2B 0B 78 CC 00 EC 11 EC"},
        {"1234", 1, "10 10 7B 40 EC 11"},
        {"Hello", 2, "40 54 86 56 C6 C6 F0 EC 11"},
        {"", 3, "10 00 00 EC 11"},             // a numeric segment of count 0
        {std::string(47, 'A'), 2, nullptr},    // fills QUARTILE exactly: no terminator, no pads
        {std::string(58, '9'), 3, nullptr},    // fills HIGH exactly
        {std::string(127, '1'), 0, nullptr},   // 438 of 440 bits: a 2-bit terminator only
        {std::string(53, '\xFF'), 0, nullptr}, // 436 bits: 4-bit terminator, no pads
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 8) + "... x" + std::to_string(c.text.size()) + ", level " +
                     std::to_string(c.ecc));
        uint8_t grid[106];
        QRCode q;
        ASSERT_EQ(qrcode_initText(&q, grid, 3, c.ecc, c.text.c_str()), 0);
        uint8_t formatCode = uint8_t((0xB1u >> (2 * c.ecc)) & 3u);
        uint8_t blocks = getVersionTable(3)->numErrorCorrectionBlocks[formatCode];
        uint8_t eccPer = uint8_t(getVersionTable(3)->numErrorCorrectionCodewords[formatCode] / blocks);
        uint8_t dataPer = uint8_t(70 / blocks - eccPer);
        std::vector<uint8_t> all = readCodewords(grid, q.mask, formatCode);

        std::vector<uint8_t> data;
        for (int b = 0; b < blocks; b++)
            for (int i = 0; i < dataPer; i++) data.push_back(all[size_t(i * blocks + b)]);

        if (c.dataHex != nullptr) {
            std::string expected = c.dataHex;
            EXPECT_EQ(hex(data.data(), (expected.size() + 1) / 3), expected);
        } else {
            Buffer seg;
            std::vector<uint8_t> bytes = bytesOf(c.text);
            encodeDataCodewords(&seg.bb, bytes.data(), uint16_t(bytes.size()), 3, 440);
            EXPECT_EQ(hex(data.data(), data.size()), hex(seg.bytes.data(), data.size()));
        }
        // Pad bytes alternate EC 11 up to the end; the last pad of HELLO at LOW is EC.
        if (c.text == "HELLO") {
            for (size_t i = 6; i < data.size(); i++) EXPECT_EQ(data[i], (i % 2 == 0) ? 0xEC : 0x11) << i;
            EXPECT_EQ(data.back(), 0xEC);
        }

        std::vector<uint8_t> gen(eccPer);
        rs_init(eccPer, gen.data());
        for (int b = 0; b < blocks; b++) {
            std::vector<uint8_t> ecc = referenceRemainder(gen, data.data() + b * dataPer, dataPer);
            for (int j = 0; j < eccPer; j++)
                ASSERT_EQ(all[size_t(blocks * dataPer + j * blocks + b)], ecc[size_t(j)]) << "block " << b;
        }
    }
}
