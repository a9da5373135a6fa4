// SPDX-License-Identifier: MIT
// White-box tests of the compact encoder's stages. The source is compiled into
// this test so that its internal-linkage functions can be called directly.
#include "tamsel.c"
#include "format_word.hpp"
#include "mask_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qrtest {
namespace {

#if PROFILE_IS_HOST
// A field product through the encoder's own division step: codeword x into
// the empty remainder of the one-coefficient generator y leaves x times y.
uint8_t rs_multiply(uint8_t x, uint8_t y) {
    Generator gen;
    rs_prepare(&gen, &y, 1);
    uint64_t rem[RS_WORDS_N] = {};
    rs_stepWords(&gen, x, rem);
    return rs_byte(rem, 0);
}

// The division by the generator of a degree, its remainder as bytes.
struct Division {
    Generator gen;
    uint64_t rem[RS_WORDS_N] = {};
    uint8_t degree;
    explicit Division(uint8_t d) : degree(d) { rs_prepare(&gen, rs_getGenerator(d), d); }
    void step(uint8_t c) { rs_stepWords(&gen, c, rem); }
    std::vector<uint8_t> remainder() const {
        std::vector<uint8_t> out;
        for (uint8_t j = 0; j < degree; j++) out.push_back(rs_byte(rem, j));
        return out;
    }
};
#else
// The generator of a degree as the division reads it: a row of the table, or
// worked out on the stack where the build does so on each call.
struct GeneratorRow {
#if RS_BUILT
    uint8_t built[MAX_ECC_PER_BLOCK] = {};
    explicit GeneratorRow(uint8_t d) { rs_buildGenerator(built, d); }
    const uint8_t *get() const { return built; }
#else
    const uint8_t *row;
    explicit GeneratorRow(uint8_t d) : row(rs_getGenerator(d)) {}
    const uint8_t *get() const { return row; }
#endif
};

// A field product through the encoder's own factor: its products with the
// generator's coefficients, held as their logarithms in the 8-bit profile.
uint8_t rs_multiply(uint8_t x, uint8_t y) {
    if (x == 0 || y == 0) return 0;
    FieldFactor f;
    rs_factor(&f, x);
#if PROFILE_IS_8BIT
    const uint8_t coefficient = RS_LOG[y];
#else
    const uint8_t coefficient = y;
#endif
    return rs_times(&f, &coefficient);
}

struct Division {
    GeneratorRow gen;
    uint8_t rem[MAX_ECC_PER_BLOCK] = {};
    uint8_t degree;
    explicit Division(uint8_t d) : gen(d), degree(d) {}
    void step(uint8_t c) { rs_step(degree, gen.get(), c, rem); }
    std::vector<uint8_t> remainder() const { return {rem, rem + degree}; }
};
#endif

// A grid of the encoder's layout with guard bytes after its area, which must
// stay untouched. Modules are addressed here by the layout's own rule, not
// through the encoder's helpers.
struct Grid {
    static constexpr size_t kGuard = 16;
    std::vector<uint8_t> bytes;
    BitGrid bg;
    explicit Grid(uint8_t side, uint8_t fill = 0)
        : bytes(size_t(side) * side / 8 + (size_t(side) * side % 8 != 0) + kGuard, 0xA5) {
        std::fill(bytes.begin(), bytes.end() - kGuard, fill);
        bg.data = bytes.data();
        bg.side = side;
        bg.bytes = uint16_t(bytes.size() - kGuard);
    }
    Grid(const Grid &other) : bytes(other.bytes), bg(other.bg) { bg.data = bytes.data(); }
    Grid &operator=(const Grid &other) {
        bytes = other.bytes;
        bg = other.bg;
        bg.data = bytes.data();
        return *this;
    }
    int side() const { return bg.side; }
    bool get(int x, int y) const {
        size_t p = size_t(y) * size_t(side()) + size_t(x);
        return (bytes[p / 8] >> (7 - p % 8)) & 1;
    }
    void set(int x, int y, bool on) {
        size_t p = size_t(y) * size_t(side()) + size_t(x);
        uint8_t m = uint8_t(0x80 >> (p % 8));
        bytes[p / 8] = uint8_t(on ? bytes[p / 8] | m : bytes[p / 8] & ~m);
    }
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

Geometry geometryOf(int version) {
    Geometry g;
    getGeometry(&g, uint8_t(version));
    return g;
}

// Every function module, the format information's of the level and mask 0
// too, as the first trial has them.
void drawAllFunctionPatterns(BitGrid *grid, const Geometry *g, uint8_t formatCode) {
    drawFunctionPatterns(grid, g);
    drawFormatBits(grid, formatCode, 0);
}

// Which modules are function modules, found from what drawAllFunctionPatterns
// does, not from the geometry's own lines: drawn over an all-light and an
// all-dark grid, a function module comes out the same in both, every other
// module keeps what it held.
std::vector<bool> drawnFunctionModules(int version) {
    const uint8_t side = uint8_t(version * 4 + 17);
    const Geometry g = geometryOf(version);
    Grid light(side, 0x00), dark(side, 0xFF);
    drawAllFunctionPatterns(&light.bg, &g, 0);
    drawAllFunctionPatterns(&dark.bg, &g, 0);
    std::vector<bool> function(size_t(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) function[size_t(y) * side + size_t(x)] = light.get(x, y) == dark.get(x, y);
    return function;
}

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

// Field product by the textbook method (low bit first, reduce as we go): an
// independent check of the multiples table.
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

// Coefficient j of a generator row as the build keeps it: where products
// come from powers and logarithms the row holds logarithms.
uint8_t coefficientOf(const uint8_t *row, int j) {
#if PROFILE_IS_8BIT
    return RS_EXP[row[j]];
#else
    return row[j];
#endif
}

std::vector<uint8_t> generatorOf(uint8_t degree) {
#if PROFILE_IS_HOST
    const uint8_t *g = rs_getGenerator(degree);
#else
    GeneratorRow row(degree);
    const uint8_t *g = row.get();
#endif
    std::vector<uint8_t> out;
    for (int j = 0; j < degree; j++) out.push_back(coefficientOf(g, j));
    return out;
}

// The codeword stream of one version and level, in a buffer of the grid's
// size, where it runs backwards from the last byte.
struct Stream {
    Blocks blocks;
    std::vector<uint8_t> bytes;
    BitBucket bb;
    Stream(int version, uint8_t formatCode) : bytes(getGridBytes(uint8_t(version * 4 + 17)), 0) {
        getBlocks(&blocks, uint8_t(version), formatCode);
        bb_init(&bb, last(), &blocks);
    }
    uint8_t *last() { return bytes.data() + bytes.size() - 1; }
    uint8_t at(size_t s) const { return bytes[bytes.size() - 1 - s]; }
    std::vector<uint8_t> first(size_t n) const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; i++) out.push_back(at(i));
        return out;
    }
};

}  // namespace

// ---- Bit bucket ---------------------------------------------------------------

TEST(CompactBitBucket, AppendsMostSignificantBitFirst) {
    Stream s(3, 1);  // LOW: one block, so the codewords lie in order
    bb_appendBits(&s.bb, 0xB, 4);
    EXPECT_EQ(s.at(0), 0xB0);
    EXPECT_EQ(s.bb.bitCount, 4u);
    bb_appendBits(&s.bb, 0xEC, 8);
    EXPECT_EQ(s.at(0), 0xBE);
    EXPECT_EQ(s.at(1), 0xC0);
    EXPECT_EQ(s.bb.bitCount, 12u);
    bb_appendBits(&s.bb, 0, 0);
    EXPECT_EQ(s.bb.bitCount, 12u);
    EXPECT_EQ(s.at(1), 0xC0);
    // Only the low length bits count.
    bb_appendBits(&s.bb, 0x1FF, 8);
    EXPECT_EQ(s.at(1), 0xCF);
    EXPECT_EQ(s.at(2), 0xF0);
    EXPECT_EQ(s.bb.bitCount, 20u);
    bb_appendBits(&s.bb, 0xFFFF, 16);
    bb_appendBits(&s.bb, 0xFFFF, 16);
    EXPECT_EQ(s.bb.bitCount, 52u);
    EXPECT_EQ(hex(s.first(8).data(), 8), "BE CF FF FF FF FF F0 00");
}

// Codewords go straight to their interleaved places: codeword k of block b at
// k * blocks + b, the extra codeword of each long block after all the others.
TEST(CompactBitBucket, WritesEachCodewordAtItsInterleavedPlace) {
    struct Case {
        int version;
        uint8_t formatCode;
        int shortBlocks, blocks, shortData;
    } cases[] = {{3, 3, 2, 2, 17}, {5, 3, 2, 4, 15}, {10, 2, 6, 8, 15}, {1, 0, 1, 1, 16}};
    static_assert(IN_RANGE(3), "the white-box tests need version 3 in the range");
    for (const Case &c : cases) {
        if (!IN_RANGE(c.version)) continue;
        SCOPED_TRACE("version " + std::to_string(c.version));
        Stream s(c.version, c.formatCode);
        ASSERT_EQ(s.blocks.count, c.blocks);
        ASSERT_EQ(s.blocks.shortCount, c.shortBlocks);
        ASSERT_EQ(s.blocks.shortData, c.shortData);
        std::vector<int> where;  // place of each data codeword, block by block
        for (int b = 0; b < c.blocks; b++) {
            int length = c.shortData + (b >= c.shortBlocks);
            for (int k = 0; k < length; k++)
                where.push_back(k < c.shortData ? k * c.blocks + b
                                                : c.shortData * c.blocks + b - c.shortBlocks);
        }
        ASSERT_EQ(int(where.size()), s.blocks.numData);
        for (size_t i = 0; i < where.size(); i++) bb_appendBits(&s.bb, uint8_t(i * 7 + 3), 8);
        for (size_t i = 0; i < where.size(); i++)
            ASSERT_EQ(s.at(size_t(where[i])), uint8_t(i * 7 + 3)) << "codeword " << i;
        // Nothing past the data codewords is written.
        for (size_t k = s.blocks.numData; k < s.bytes.size(); k++) ASSERT_EQ(s.at(k), 0) << k;
    }
}

#if PROFILE_IS_HOST
// Bytes appended at once land as they would a byte at a time: at every room
// the codeword being filled has, across blocks of two lengths, and not past
// the data codewords when more bytes come than they hold.
TEST(CompactBitBucket, BytesAppendAsBitsWould) {
    const struct {
        int version;
        uint8_t formatCode;
    } cases[] = {{3, 3}, {3, 1}, {5, 3}, {10, 2}, {40, 0}};
    for (const auto &c : cases) {
        if (!IN_RANGE(c.version)) continue;
        for (uint8_t lead = 0; lead < 8; lead++) {
            SCOPED_TRACE("version " + std::to_string(c.version) + ", " + std::to_string(lead) +
                         " bits before");
            Stream bits(c.version, c.formatCode), bytes(c.version, c.formatCode);
            std::vector<uint8_t> text(size_t(bits.blocks.numData) + 2);
            for (size_t i = 0; i < text.size(); i++) text[i] = uint8_t(i * 37 + 11);
            bb_appendBits(&bits.bb, 0x5A, lead);
            bb_appendBits(&bytes.bb, 0x5A, lead);
            for (uint8_t b : text) bb_appendBits(&bits.bb, b, 8);
            bb_appendBytes(&bytes.bb, text.data(), uint16_t(text.size()));
            ASSERT_EQ(bytes.bytes, bits.bytes);
            EXPECT_EQ(bytes.bb.bitCount, bits.bb.bitCount);
            EXPECT_EQ(bytes.bb.address, bits.bb.address);
            EXPECT_EQ(bytes.bb.room, bits.bb.room);
        }
    }
}
#endif

TEST(CompactBitBucket, GridAddressing) {
    EXPECT_EQ(getGridBytes(21), 56);
    EXPECT_EQ(getGridBytes(29), 106);
    EXPECT_EQ(getGridBytes(177), 3917);
    Grid g(29);
    grid_setModule(&g.bg, 0, 1, true);  // bit 29
    EXPECT_EQ(g.bytes[3], 0x04);
    grid_setModule(&g.bg, 28, 28, true);  // bit 840, the only module bit of the last byte
    EXPECT_EQ(g.bytes[105], 0x80);
    grid_setModule(&g.bg, 0, 1, false);
    EXPECT_EQ(g.bytes[3], 0x00);
    EXPECT_EQ(g.count(), 1);
    EXPECT_TRUE(g.guardIntact());
}

// ---- Data encoding ---------------------------------------------------------------

TEST(CompactDataEncoding, BitsPerModeAndText) {
    struct Case {
        std::string text;
        uint8_t mode;
        uint32_t bits;
        const char *hexBytes;
    } cases[] = {
        {"1234", 0, 28, "10 10 7B 40"},
        {"HELLO", 1, 41, "20 2B 0B 78 CC 00"},
        {"Hello", 2, 52, "40 54 86 56 C6 C6 F0"},
        {"", 0, 14, "10 00"},
        {"007", 0, 24, "10 0C 07"},  // 0001, count 3, then 7 in 10 bits
        {"0", 0, 18, "10 04 00"},    // a lone digit in 4 bits
        {"01", 0, 21, "10 08 08"},   // two digits in 7 bits
        {"A", 1, 19, "20 09 40"},    // one character in 6 bits
        {"AB", 1, 24, "20 11 CD"},   // 10 * 45 + 11 = 461 in 11 bits
        {"HELLO:WORLD", 1, 13 + 55 + 6, nullptr},
        {"hello:world", 2, 12 + 88, nullptr},
        {"ABC\x80", 2, 12 + 32, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Stream s(3, 1);
        std::vector<uint8_t> data = bytesOf(c.text);
        ASSERT_EQ(getDataMode(data.data(), uint16_t(data.size())), c.mode);
        encodeDataCodewords(&s.bb, data.data(), uint16_t(data.size()), 3, c.mode, false);
        EXPECT_EQ(s.bb.bitCount, c.bits);
        EXPECT_EQ(getSegmentBits(3, c.mode, uint16_t(data.size()), false), c.bits);
        if (c.hexBytes != nullptr) {
            EXPECT_EQ(hex(s.first((c.bits + 7) / 8).data(), (c.bits + 7) / 8), c.hexBytes);
        }
    }
}

TEST(CompactDataEncoding, BitCountFormulasOverAllLengths) {
    for (uint16_t n = 0; n < 300; n++) {
        EXPECT_EQ(getSegmentBits(3, 0, n, false), 14u + 10u * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7));
        EXPECT_EQ(getSegmentBits(3, 1, n, false), 13u + 11u * (n / 2) + 6u * (n % 2));
        EXPECT_EQ(getSegmentBits(3, 2, n, false), 12u + 8u * n);
    }
    EXPECT_EQ(getSegmentBits(3, 2, 65535, false), 12u + 8u * 65535u);  // no 16-bit wrap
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

// Data over the capacity is refused before the grid buffer is touched.
TEST(CompactDataEncoding, RefusesDataOverCapacity) {
    struct Case {
        std::string text;
        uint8_t ecc;
        bool fits;
    } cases[] = {
        {std::string(47, 'A'), 2, true},  // exactly full
        {std::string(48, 'A'), 2, false},
        {std::string(58, '9'), 3, true},
        {std::string(59, '9'), 3, false},
        {std::string(53, 'a'), 0, true},
        {std::string(54, 'a'), 0, false},
        {std::string(70, 'a'), 0, false},  // would run past the grid buffer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " x " + c.text.substr(0, 1));
        Grid g(29, 0x5A);
        QRCode q;
        std::vector<uint8_t> data = bytesOf(c.text);
        EXPECT_EQ(qrcode_initBytes(&q, g.bytes.data(), 3, c.ecc, data.data(), uint16_t(data.size())),
                  c.fits ? 0 : -1);
        if (!c.fits) {
            EXPECT_TRUE(std::all_of(g.bytes.begin(), g.bytes.end() - Grid::kGuard,
                                    [](uint8_t v) { return v == 0x5A; }));
        }
        EXPECT_TRUE(g.guardIntact());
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
        }
    }
}

// Every generator the build keeps has the roots 2^0 .. 2^(degree - 1) and no
// coefficient 0 (the table products keep the logarithm of each), and a
// degree-7 generator (versions 1 to 40 keep one) reads as the standard's.
TEST(CompactErrorCorrection, Generators) {
    std::vector<int> degrees;
    for (int v = QRCODE_MIN_VERSION; v <= QRCODE_MAX_VERSION; v++)
        for (uint8_t fc = 0; fc < 4; fc++) {
            Blocks b;
            getBlocks(&b, uint8_t(v), fc);
            EXPECT_LE(b.eccPerBlock, MAX_ECC_PER_BLOCK);
            degrees.push_back(b.eccPerBlock);
        }
    std::sort(degrees.begin(), degrees.end());
    degrees.erase(std::unique(degrees.begin(), degrees.end()), degrees.end());
#if !RS_BUILT
    // One row for each degree a version and level of the range uses, and no other.
    int rows = 0;
    for (const uint8_t *row = GENERATOR_TABLE; row < GENERATOR_TABLE + sizeof GENERATOR_TABLE;
         row += 1 + *row, rows++)
        ASSERT_EQ(rs_getGenerator(*row), row + 1);
    EXPECT_EQ(rows, int(degrees.size()));
#endif
    for (int d : degrees) {
        const uint8_t degree = uint8_t(d);
        const std::vector<uint8_t> g = generatorOf(degree);
        for (int j = 0; j < degree; j++) {
            EXPECT_NE(g[j], 0) << "degree " << d;
#if PROFILE_IS_8BIT
            EXPECT_LT(GeneratorRow(degree).get()[j], 255) << "degree " << d;  // a logarithm
#endif
        }
        uint8_t root = 1;
        for (int k = 0; k < degree; k++) {
            uint8_t acc = 1;  // Horner with the implicit leading 1
            for (int j = 0; j < degree; j++) acc = uint8_t(referenceMultiply(acc, root) ^ g[j]);
            EXPECT_EQ(acc, 0) << "degree " << d << ", root " << k;
            root = referenceMultiply(root, 2);
        }
    }
#if QRCODE_MIN_VERSION == 1
    const std::vector<uint8_t> g7 = generatorOf(7);
    EXPECT_EQ(hex(g7.data(), 7), "7F 7A 9A A4 0B 44 75");
#endif
}

TEST(CompactErrorCorrection, Remainders) {
    const std::vector<uint8_t> g15 = generatorOf(15);
    const uint8_t block[16] = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                               0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    Division d(15);
    for (uint8_t c : block) d.step(c);
    EXPECT_EQ(d.remainder(), referenceRemainder(g15, block, 16));
    Division one(15);
    one.step(1);
    EXPECT_EQ(one.remainder(), g15);
    Division zeros(15);
    for (int i = 0; i < 5; i++) zeros.step(0);
    EXPECT_EQ(zeros.remainder(), std::vector<uint8_t>(15, 0));
}

// The whole stream per level: data interleaved by block, then each block's
// error correction interleaved the same way, and nothing written after it.
TEST(CompactErrorCorrection, BlocksAndInterleaving) {
    for (int version : {QRCODE_MIN_VERSION, QRCODE_MAX_VERSION}) {
        for (uint8_t formatCode = 0; formatCode < 4; formatCode++) {
            SCOPED_TRACE("version " + std::to_string(version) + ", format code " +
                         std::to_string(formatCode));
            Stream s(version, formatCode);
            const Blocks &b = s.blocks;
            for (int i = 0; i < b.numData; i++) bb_appendBits(&s.bb, uint8_t(i * 7 + 3), 8);
            performErrorCorrection(&b, s.last());
            const size_t total = getNumRawDataModules(uint8_t(version)) / 8;
            for (size_t k = total; k < s.bytes.size(); k++) ASSERT_EQ(s.at(k), 0) << k;
            const std::vector<uint8_t> gen = generatorOf(b.eccPerBlock);
            int first = 0;  // data codeword number of the block's first
            for (int blk = 0; blk < b.count; blk++) {
                const int length = b.shortData + (blk >= b.shortCount);
                std::vector<uint8_t> data;
                for (int k = 0; k < length; k++) data.push_back(uint8_t((first + k) * 7 + 3));
                std::vector<uint8_t> ecc = referenceRemainder(gen, data.data(), data.size());
                for (int j = 0; j < b.eccPerBlock; j++)
                    ASSERT_EQ(s.at(size_t(b.numData + j * b.count + blk)), ecc[size_t(j)]) << "ecc " << j;
                first += length;
            }
        }
    }
}

// ---- Layout -----------------------------------------------------------------------

#if PROFILE_IS_8BIT
// The mask change reads a row's kind only where a band may end: every line
// before that end is of the kind of the line where the band was read.
TEST(CompactLayout, KindBandsEndWhereTheKindMayChange) {
    for (int version = QRCODE_MIN_VERSION; version <= QRCODE_MAX_VERSION; version++) {
        const int side = version * 4 + 17;
        const Geometry g = geometryOf(version);
        for (int n = 0; n < side; n++) {
            const int end = getKindEnd(&g, uint8_t(n));
            ASSERT_GT(end, n) << "version " << version;
            ASSERT_LE(end, side) << "version " << version;
            for (int m = n + 1; m < end; m++)
                ASSERT_EQ(getLineKind(&g, uint8_t(m)), getLineKind(&g, uint8_t(n)))
                    << "version " << version << ", lines " << n << " and " << m;
        }
    }
}
#endif

// The geometry's function lines mark exactly the modules drawAllFunctionPatterns
// draws, row by row and (the patterns being symmetric) column by column, and
// leave the raw data modules of every version.
TEST(CompactLayout, FunctionLinesMatchTheDrawnPatterns) {
    for (int version = QRCODE_MIN_VERSION; version <= QRCODE_MAX_VERSION; version++) {
        SCOPED_TRACE("version " + std::to_string(version));
        const int side = version * 4 + 17;
        const Geometry g = geometryOf(version);
        const std::vector<bool> drawn = drawnFunctionModules(version);
        int function = 0;
        for (int n = 0; n < side; n++) {
            uint8_t line[LINE_BYTES + 1];
            line[LINE_BYTES] = 0x77;
            getFunctionLineOfKind(&g, getLineKind(&g, uint8_t(n)), line);
            ASSERT_EQ(line[LINE_BYTES], 0x77);
            for (int i = 0; i < side; i++) {
                const bool marked = (line[i / 8] >> (7 - i % 8)) & 1;
                ASSERT_EQ(marked, drawn[size_t(n) * size_t(side) + size_t(i)]) << "row " << n << ", x " << i;
                ASSERT_EQ(marked, drawn[size_t(i) * size_t(side) + size_t(n)]) << "column " << n << ", y " << i;
                function += marked;
            }
            for (int i = side; i < (side + 7) / 8 * 8; i++) ASSERT_TRUE((line[i / 8] >> (7 - i % 8)) & 1);
        }
        EXPECT_EQ(side * side - function, getNumRawDataModules(uint8_t(version)));
    }
}

TEST(CompactLayout, FunctionPatternsOfVersion3) {
    const Geometry g = geometryOf(3);
    Grid s(29);
    drawAllFunctionPatterns(&s.bg, &g, 1);
    EXPECT_TRUE(s.guardIntact());
    struct Module {
        int x, y;
        bool dark;
    } expected[] = {
        {3, 3, true},   {0, 0, true},    {1, 1, false},  {7, 7, false},  {6, 6, true},
        {25, 3, true},  {28, 0, true},   {21, 7, false}, {3, 25, true},  {7, 21, false},
        {6, 8, true},   {6, 9, false},   {6, 20, true},  {8, 6, true},   {9, 6, false},
        {20, 6, true},  {22, 22, true},  {21, 22, false}, {20, 22, true}, {24, 24, true},
        {23, 23, false}, {8, 21, true},
    };
    for (const Module &m : expected) EXPECT_EQ(s.get(m.x, m.y), m.dark) << "(" << m.x << ", " << m.y << ")";
    const std::vector<bool> drawn = drawnFunctionModules(3);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 274);
}

TEST(CompactLayout, AlignmentPositions) {
    struct Case {
        int version;
        std::vector<int> positions;
    } cases[] = {{1, {}},
                 {2, {6, 18}},
                 {3, {6, 22}},
                 {7, {6, 22, 38}},
                 {32, {6, 34, 60, 86, 112, 138}},
                 {40, {6, 30, 58, 86, 114, 142, 170}}};
    for (const Case &c : cases) {
        const Geometry g = geometryOf(c.version);
        EXPECT_EQ(std::vector<int>(g.alignPos, g.alignPos + g.alignCount), c.positions) << c.version;
    }
}

// The finders and their separators fill their 8 x 8 corners and nothing
// else: nothing lands outside the area.
TEST(CompactLayout, FindersFillTheirCorners) {
    Grid g(29, 0xFF);
    drawFinderPatterns(&g.bg);
    EXPECT_TRUE(g.guardIntact());
    // The separators at x = 7, x = 21 and y = 21 are light; beside them the
    // dark fill stays.
    EXPECT_FALSE(g.get(7, 3));
    EXPECT_FALSE(g.get(21, 3));
    EXPECT_FALSE(g.get(3, 21));
    EXPECT_FALSE(g.get(3, 7));
    EXPECT_TRUE(g.get(8, 3));
    EXPECT_TRUE(g.get(20, 3));
    EXPECT_TRUE(g.get(3, 20));
    EXPECT_TRUE(g.get(3, 8));
    EXPECT_TRUE(g.get(28, 0));  // finder corners at the edge
    EXPECT_TRUE(g.get(0, 28));
    EXPECT_FALSE(g.get(27, 4));  // the light ring
    EXPECT_TRUE(g.get(3, 25));   // the core
}

TEST(CompactLayout, FormatWords) {
    struct Case {
        uint8_t formatCode, mask;
        uint16_t word;
    } cases[] = {{0, 0, 0x5412}, {1, 0, 0x77C4}, {2, 0, 0x1689}, {3, 0, 0x355F},
                 {1, 7, 0x6976}, {2, 7, 0x083B}};
    const Geometry g = geometryOf(3);
    for (const Case &c : cases) {
        Grid s(29);
        drawAllFunctionPatterns(&s.bg, &g, c.formatCode);
        drawFormatBits(&s.bg, c.formatCode, 5);  // replaced below
        drawFormatBits(&s.bg, c.formatCode, c.mask);
        auto isDark = [&s](int x, int y) { return s.get(x, y); };
        EXPECT_EQ(qrtest::readFormatWord(isDark), c.word) << int(c.formatCode) << "/" << int(c.mask);
        EXPECT_EQ(qrtest::readFormatWordCopy(isDark), c.word) << int(c.formatCode) << "/" << int(c.mask);
        EXPECT_TRUE(s.get(8, 21));
    }
}

namespace {

// The data modules in zigzag order, the plain way: column pairs from the
// right, the first upward, the right module of a row before the left,
// passing over function modules and the timing column.
std::vector<std::pair<int, int>> zigzagOrder(int side, const std::vector<bool> &function) {
    std::vector<std::pair<int, int>> order;
    bool up = true;
    for (int right = side - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        for (int k = 0; k < side; k++) {
            const int y = up ? side - 1 - k : k;
            for (int x : {right, right - 1})
                if (!function[size_t(y) * size_t(side) + size_t(x)]) order.emplace_back(x, y);
        }
        up = !up;
    }
    return order;
}

// The zigzag placement the plain way; stream bit i is bit 7 - i % 8 of byte i / 8.
void plainPlacement(Grid &grid, const std::vector<bool> &function, const std::vector<uint8_t> &stream,
                    int bits) {
    const std::vector<std::pair<int, int>> order = zigzagOrder(grid.side(), function);
    ASSERT_GE(order.size(), size_t(bits));
    for (int i = 0; i < bits; i++)
        grid.set(order[size_t(i)].first, order[size_t(i)].second,
                 (stream[size_t(i / 8)] >> (7 - i % 8)) & 1);
}

}  // namespace

// Placement through the transposed grid equals the plain zigzag on every
// version of the range, with the stream taken from the grid buffer itself
// (backwards from its last byte); bytes past the grid keep their guard, and
// the bits after the last module end up zero.
TEST(CompactLayout, CodewordPlacementEqualsThePlainZigzag) {
    std::mt19937 rng(11);
    for (int version = QRCODE_MIN_VERSION; version <= QRCODE_MAX_VERSION; version++) {
        SCOPED_TRACE("version " + std::to_string(version));
        const uint8_t side = uint8_t(version * 4 + 17);
        const Geometry g = geometryOf(version);
        const int bits = getNumRawDataModules(uint8_t(version));
        Grid grid(side);
        const size_t bytes = grid.bytes.size() - Grid::kGuard;
        std::vector<uint8_t> stream(bytes, 0);
        for (int i = 0; i < bits / 8; i++) stream[size_t(i)] = uint8_t(rng());
        for (size_t k = 0; k < bytes; k++) grid.bytes[bytes - 1 - k] = stream[k];
        drawCodewords(&grid.bg, &g, uint16_t(bits));
        drawAllFunctionPatterns(&grid.bg, &g, 0);
        Grid plain(side);
        drawAllFunctionPatterns(&plain.bg, &g, 0);
        plainPlacement(plain, drawnFunctionModules(version), stream, bits);
        ASSERT_EQ(std::vector<uint8_t>(grid.bytes.begin(), grid.bytes.end() - Grid::kGuard),
                  std::vector<uint8_t>(plain.bytes.begin(), plain.bytes.end() - Grid::kGuard));
        EXPECT_TRUE(grid.guardIntact());
    }
}

// Where the codewords of version 3 land: the first byte at the bottom right,
// climbing in pairs; the last codeword and the seven remainder bits at the
// left edge.
TEST(CompactLayout, CodewordPlacementOfVersion3) {
    const Geometry g = geometryOf(3);
    Grid s(29);  // the stream runs backwards from byte 105
    s.bytes[105 - 0] = 0xFF;
    s.bytes[105 - 69] = 0xFF;
    s.bytes[105 - 70] = 0xFE;  // the remainder bits are placed too, though always 0 in a symbol
    drawCodewords(&s.bg, &g, 567);
    drawAllFunctionPatterns(&s.bg, &g, 0);
    const std::vector<bool> function = drawnFunctionModules(3);
    const int first[8][2] = {{28, 28}, {27, 28}, {28, 27}, {27, 27}, {28, 26}, {27, 26}, {28, 25}, {27, 25}};
    const int last[8][2] = {{0, 13}, {1, 14}, {0, 14}, {1, 15}, {0, 15}, {1, 16}, {0, 16}, {1, 17}};
    const int remainder[7][2] = {{0, 17}, {1, 18}, {0, 18}, {1, 19}, {0, 19}, {1, 20}, {0, 20}};
    int lit = 0;
    for (auto &p : first) lit += s.get(p[0], p[1]);
    for (auto &p : last) lit += s.get(p[0], p[1]);
    for (auto &p : remainder) lit += s.get(p[0], p[1]);
    EXPECT_EQ(lit, 23);
    int data = 0;
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) data += !function[size_t(y) * 29 + size_t(x)] && s.get(x, y);
    EXPECT_EQ(data, 23);
    // The first pair climbs to row 9; the second comes down from there.
    EXPECT_FALSE(function[9 * 29 + 28]);
    EXPECT_TRUE(function[8 * 29 + 28]);
}

// ---- Masking and penalty -------------------------------------------------------------

TEST(CompactMasking, MasksTouchOnlyDataModulesAndUndoThemselves) {
    const Geometry g = geometryOf(3);
    const std::vector<bool> function = drawnFunctionModules(3);
    Grid s(29);
    std::mt19937 rng(7);
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) s.set(x, y, rng() & 1);
    const std::vector<uint8_t> before = s.bytes;
    for (uint8_t mask = 0; mask < 8; mask++) {
        changeMask(&s.bg, &g, 8, mask);
        for (int y = 0; y < 29; y++)
            for (int x = 0; x < 29; x++) {
                Grid ref(29);
                ref.bytes = before;
                const bool flipped = !function[size_t(y) * 29 + size_t(x)] && maskInverts(mask, x, y);
                ASSERT_EQ(s.get(x, y), ref.get(x, y) != flipped) << int(mask) << " at " << x << "," << y;
            }
        changeMask(&s.bg, &g, mask, 8);
        EXPECT_EQ(s.bytes, before) << int(mask);
    }
    for (uint8_t mask : {uint8_t{8}, uint8_t{9}, uint8_t{255}}) {
        changeMask(&s.bg, &g, 8, mask);
        EXPECT_EQ(s.bytes, before) << int(mask);
    }
    // Mask 0 inverts the free module (9, 9) and leaves (10, 9).
    Grid light(29);
    changeMask(&light.bg, &g, 8, 0);
    EXPECT_TRUE(light.get(9, 9));
    EXPECT_FALSE(light.get(10, 9));
}

namespace {

Grid checkerboard() {
    Grid g(29);
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) g.set(x, y, (x + y) % 2 == 0);
    return g;
}

int32_t plainPenalty(const Grid &g) {
    return qrtest::plainPenalty(g.side(), [&g](int x, int y) { return g.get(x, y); });
}

#if PROFILE_IS_HOST
// Every mask's penalty as the encoder scores them all at once, from the grid
// unmasked with the dark module drawn, against the plain rules over the grid
// that mask and its format information make.
void expectEveryMaskPlain(Grid unmasked, uint8_t formatCode, const std::string &what) {
    const Geometry g = geometryOf((unmasked.side() - 17) / 4);
    drawFormatBits(&unmasked.bg, formatCode, 0);  // the dark module, as the pipeline has it
    uint32_t scores[8];
    getPenaltyScores(&unmasked.bg, &g, formatCode, scores);
    for (uint8_t m = 0; m < 8; m++) {
        Grid view = unmasked;
        drawFormatBits(&view.bg, formatCode, m);
        changeMask(&view.bg, &g, 8, m);
        ASSERT_EQ(int32_t(scores[m]), plainPenalty(view)) << what << ", mask " << int(m);
    }
    EXPECT_TRUE(unmasked.guardIntact());
}
#else
// The penalty through a scorer holding what an earlier trial left, here
// noise: the pipeline zeroes its window once for all trials, so no step may
// be read before it is added.
uint32_t scoreWith(const BitGrid *bg, uint32_t bound) {
    LineScorer scorer;
    std::memset(&scorer, 0xA5, sizeof scorer);
    return getPenaltyScore(bg, &scorer, bound);
}

int32_t penalty(const Grid &g) { return int32_t(scoreWith(&g.bg, LARGEST_PENALTY)); }
#endif

// A hand-built grid's penalty: the plain rules give the expected score, and
// so does the encoder: of the grid itself where it scores a mask at a time;
// where it scores all at once, of each mask's grid whose data modules that
// mask turns into this one (format modules aside), every mask against the
// plain rules.
void expectPenalty(const Grid &grid, int32_t expected, const std::string &what) {
    EXPECT_EQ(plainPenalty(grid), expected) << what;
#if PROFILE_IS_HOST
    const Geometry g = geometryOf((grid.side() - 17) / 4);
    for (uint8_t m = 0; m < 8; m++) {
        Grid unmasked = grid;
        changeMask(&unmasked.bg, &g, 8, m);
        expectEveryMaskPlain(unmasked, 0, what + ", made by mask " + std::to_string(m));
    }
#else
    EXPECT_EQ(penalty(grid), expected) << what;
#endif
}

}  // namespace

#if PROFILE_IS_PORTABLE
// The lane reads the scorers build on (32 bits): at every
// byte of the grid and every shift, the LANE_BITS modules from there and the
// one after, bits past the grid's end reading 0, as the grid's addressing
// says. The guard bytes past the grid are not 0, so a read of one shows.
TEST(CompactPenalty, LaneReadsAtEveryByteAndShift) {
    int failures = 0;
    for (int v = QRCODE_MIN_VERSION; v <= QRCODE_MAX_VERSION; v++) {
        Grid g(static_cast<uint8_t>(QRCODE_SIZE(v)));
        std::mt19937 random(static_cast<unsigned>(v));
        for (size_t i = 0; i + Grid::kGuard < g.bytes.size(); i++) g.bytes[i] = uint8_t(random());
        auto bit = [&](long k) {
            return k < long(g.bg.bytes) * 8 && ((g.bytes[size_t(k >> 3)] >> (7 - (k & 7))) & 1) != 0;
        };
        for (uint16_t index = 0; index < g.bg.bytes; index++) {
            for (uint8_t shift = 0; shift < 8; shift++) {
                uint8_t after = 0xEE;
                const lane_t lane = grid_getLane(&g.bg, index, bb_shiftFactor(shift), &after);
                lane_t want = 0;
                const long from = long(index) * 8 + shift;
                for (unsigned j = 0; j < LANE_BITS; j++) want = lane_t(want << 1 | lane_t(bit(from + j)));
                if ((lane != want || after != uint8_t(bit(from + LANE_BITS))) && ++failures < 10)
                    ADD_FAILURE() << "version " << v << ", byte " << index << ", shift " << int(shift);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}
#endif

TEST(CompactPenalty, UniformAndCheckerboardGrids) {
    Grid light(29);
    expectPenalty(light, 783 + 783 + 3 * 28 * 28 + 90, "light");
    Grid dark(29);
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 29; x++) dark.set(x, y, true);
    expectPenalty(dark, 783 + 783 + 3 * 28 * 28 + 90, "dark");
    Grid board = checkerboard();
    EXPECT_EQ(board.count(), 421);
    expectPenalty(board, 0, "checkerboard");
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
        expectPenalty(g, c.expected, c.what);
        // The same in a column (transposed).
        Grid t = checkerboard();
        for (size_t i = 0; i < row.size(); i++) t.set(0, c.x0 + int(i), row[i] == '1');
        expectPenalty(t, c.expected, std::string(c.what) + " (column)");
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
        expectPenalty(g, c.expected, std::to_string(c.dark) + " dark");
    }
}

// Random grids of every side of the range (rows start at every bit position
// of a byte), some with long runs and finder-like rows planted: every mask
// change equals the module-by-module XOR over the version's data modules, and
// every penalty equals the plain evaluation.
TEST(CompactMasking, FastPathsEqualTheModuleByModuleRules) {
    std::mt19937 rng(7);
    for (int version = QRCODE_MIN_VERSION; version <= QRCODE_MAX_VERSION; version++) {
        const uint8_t side = uint8_t(version * 4 + 17);
        const Geometry g = geometryOf(version);
        const std::vector<bool> function = drawnFunctionModules(version);
        for (int trial = 0; trial < 3; trial++) {
            SCOPED_TRACE("side " + std::to_string(side) + ", trial " + std::to_string(trial));
            Grid modules(side);
            for (int y = 0; y < side; y++) {
                for (int x = 0; x < side; x++) {
                    // Trial 1 leans dark with long runs; trial 2 plants finder-like rows.
                    bool dark = trial == 1 ? rng() % 8 != 0 : rng() % 2 == 0;
                    if (trial == 2 && y % 5 == 0) dark = ((0x5D0 >> (10 - x % 11)) & 1) != 0;
                    modules.set(x, y, dark);
                }
            }
            const Grid plain = modules;
#if PROFILE_IS_HOST
            expectEveryMaskPlain(plain, uint8_t(trial % 4), "every mask");
#else
            ASSERT_EQ(penalty(modules), plainPenalty(plain)) << "unmasked";
#endif
            for (int mask = 0; mask < 8; mask++) {
                changeMask(&modules.bg, &g, mask == 0 ? 8 : uint8_t(mask - 1), uint8_t(mask));
                for (int y = 0; y < side; y++)
                    for (int x = 0; x < side; x++)
                        ASSERT_EQ(modules.get(x, y),
                                  plain.get(x, y) != (!function[size_t(y) * side + size_t(x)] &&
                                                      maskInverts(mask, x, y)))
                            << "mask " << mask << " at " << x << "," << y;
#if !PROFILE_IS_HOST
                ASSERT_EQ(penalty(modules), plainPenalty(modules)) << "mask " << mask;
#endif
            }
            changeMask(&modules.bg, &g, 7, 8);
            ASSERT_EQ(modules.bytes, plain.bytes);
            EXPECT_TRUE(modules.guardIntact());
        }
    }
}

#if !PROFILE_IS_HOST
// A bounded score is the exact one below the bound, and at least the bound
// from it on, however far the scoring got: a trial that stopped early never
// passes for a better one.
TEST(CompactPenalty, StopsOnceTheScoreReachesTheBound) {
    std::mt19937 rng(11);
    for (int version : {QRCODE_MIN_VERSION, QRCODE_MAX_VERSION}) {
        const uint8_t side = uint8_t(version * 4 + 17);
        for (int trial = 0; trial < 4; trial++) {
            Grid g(side);
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++) g.set(x, y, rng() % (trial + 2) == 0);
            const uint32_t exact = scoreWith(&g.bg, LARGEST_PENALTY);
            ASSERT_EQ(int32_t(exact), plainPenalty(g));
            for (uint32_t bound : {0u, 1u, 10u, exact / 3, exact / 2, exact - 1, exact, exact + 1,
                                   exact * 2}) {
                const uint32_t bounded = scoreWith(&g.bg, bound);
                if (exact < bound)
                    EXPECT_EQ(bounded, exact) << "side " << int(side) << ", bound " << bound;
                else
                    EXPECT_GE(bounded, bound) << "side " << int(side) << ", exact " << exact;
                EXPECT_LE(bounded, exact);
            }
        }
    }
}
#endif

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
    const Geometry g = geometryOf(3);
    int ties = 0;
    for (const auto &[text, ecc] : inputs) {
        Grid modules(29);
        QRCode q;
        ASSERT_EQ(qrcode_initText(&q, modules.bytes.data(), 3, ecc, text.c_str()), 0);
        uint8_t formatCode = uint8_t((0xB1u >> (2 * ecc)) & 3u);
        changeMask(&modules.bg, &g, q.mask, 8);  // unmask
        int32_t scores[8];
        for (uint8_t m = 0; m < 8; m++) {
            drawFormatBits(&modules.bg, formatCode, m);
            changeMask(&modules.bg, &g, 8, m);
            scores[m] = plainPenalty(modules);
            changeMask(&modules.bg, &g, m, 8);
        }
        int32_t best = *std::min_element(scores, scores + 8);
        int lowest = int(std::find(scores, scores + 8, best) - scores);
        ASSERT_EQ(q.mask, lowest) << "text \"" << text << "\", level " << int(ecc);
        ties += std::count(scores, scores + 8, best) > 1;
    }
    EXPECT_GE(ties, 4);  // the tie rule was exercised
}

namespace {

// Reads the codewords back out of a finished symbol of version 3: unmask by
// the mask conditions, then walk the column pairs from the right edge.
std::vector<uint8_t> readCodewords(const uint8_t *grid, uint8_t mask) {
    const std::vector<bool> function = drawnFunctionModules(3);
    Grid modules(29);
    std::copy(grid, grid + 106, modules.bytes.begin());
    std::vector<bool> bits;
    for (const auto &[x, y] : zigzagOrder(29, function))
        bits.push_back(modules.get(x, y) != maskInverts(mask, x, y));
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
        {"", 3, "10 00 00 EC 11"},              // a numeric segment of count 0
        {std::string(47, 'A'), 2, nullptr},     // fills QUARTILE exactly: no terminator, no pads
        {std::string(58, '9'), 3, nullptr},     // fills HIGH exactly
        {std::string(127, '1'), 0, nullptr},    // 438 of 440 bits: a 2-bit terminator only
        {std::string(53, '\xFF'), 0, nullptr},  // 436 bits: 4-bit terminator, no pads
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 8) + "... x" + std::to_string(c.text.size()) + ", level " +
                     std::to_string(c.ecc));
        uint8_t grid[106];
        QRCode q;
        ASSERT_EQ(qrcode_initText(&q, grid, 3, c.ecc, c.text.c_str()), 0);
        uint8_t formatCode = uint8_t((0xB1u >> (2 * c.ecc)) & 3u);
        Blocks b;
        getBlocks(&b, 3, formatCode);
        const int dataPer = b.shortData;  // version 3 has equal blocks
        std::vector<uint8_t> all = readCodewords(grid, q.mask);

        std::vector<uint8_t> data;
        for (int blk = 0; blk < b.count; blk++)
            for (int i = 0; i < dataPer; i++) data.push_back(all[size_t(i * b.count + blk)]);

        if (c.dataHex != nullptr) {
            std::string expected = c.dataHex;
            EXPECT_EQ(hex(data.data(), (expected.size() + 1) / 3), expected);
        } else {
            Stream seg(3, 1);  // one block: the segment's bits in order
            std::vector<uint8_t> bytes = bytesOf(c.text);
            encodeDataCodewords(&seg.bb, bytes.data(), uint16_t(bytes.size()), 3,
                                getDataMode(bytes.data(), uint16_t(bytes.size())), false);
            EXPECT_EQ(hex(data.data(), data.size()), hex(seg.first(data.size()).data(), data.size()));
        }
        // Pad bytes alternate EC 11 up to the end; the last pad of HELLO at LOW is EC.
        if (c.text == "HELLO") {
            for (size_t i = 6; i < data.size(); i++) EXPECT_EQ(data[i], (i % 2 == 0) ? 0xEC : 0x11) << i;
            EXPECT_EQ(data.back(), 0xEC);
        }

        const std::vector<uint8_t> gen = generatorOf(b.eccPerBlock);
        for (int blk = 0; blk < b.count; blk++) {
            std::vector<uint8_t> ecc = referenceRemainder(gen, data.data() + blk * dataPer, size_t(dataPer));
            for (int j = 0; j < b.eccPerBlock; j++)
                ASSERT_EQ(all[size_t(b.count * dataPer + j * b.count + blk)], ecc[size_t(j)]) << "block " << blk;
        }
    }
}

}  // namespace qrtest
