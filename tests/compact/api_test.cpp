// SPDX-License-Identifier: MIT
// Black-box tests of the compact encoder's public interface.
#include "tamsel.h"

#include "format_word.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kGridBytes = 106;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0x5A;

// A grid buffer and a record, each between guard bytes, so that any stray
// write outside the 106 grid bytes is visible.
struct Guarded {
    std::array<uint8_t, kGuard + kGridBytes + kGuard> grid;
    struct {
        uint8_t before[kGuard];
        QRCode record;
        uint8_t after[kGuard];
    } rec;

    explicit Guarded(uint8_t fill = 0xC3) {
        grid.fill(kGuardByte);
        std::memset(grid.data() + kGuard, fill, kGridBytes);
        std::memset(&rec, kGuardByte, sizeof rec);
    }
    uint8_t *modules() { return grid.data() + kGuard; }
    QRCode *record() { return &rec.record; }

    bool guardsIntact() const {
        for (size_t i = 0; i < kGuard; i++) {
            if (grid[i] != kGuardByte || grid[kGuard + kGridBytes + i] != kGuardByte ||
                rec.before[i] != kGuardByte || rec.after[i] != kGuardByte) {
                return false;
            }
        }
        return true;
    }
    bool gridAll(uint8_t value) const {
        for (size_t i = 0; i < kGridBytes; i++) {
            if (grid[kGuard + i] != value) return false;
        }
        return true;
    }
    int8_t text(uint8_t ecc, const std::string &s, uint8_t version = 3) {
        return qrcode_initText(record(), modules(), version, ecc, s.c_str());
    }
    int8_t bytes(uint8_t ecc, const std::vector<uint8_t> &b, uint8_t version = 3) {
        return qrcode_initBytes(record(), modules(), version, ecc, b.data(),
                                static_cast<uint16_t>(b.size()));
    }
};

std::string repeatPattern(const std::string &alphabet, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += alphabet[i % alphabet.size()];
    return s;
}

const std::string kDigits = "0123456789";
const std::string kAlnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
const std::string kBytes = "Hello, world! lower-case means byte mode.";

}  // namespace

TEST(CompactApi, BufferSizeFollowsTheSide) {
    EXPECT_EQ(qrcode_getBufferSize(3), 106);
    EXPECT_EQ(qrcode_getBufferSize(1), 56);
    EXPECT_EQ(qrcode_getBufferSize(2), 79);
    EXPECT_EQ(qrcode_getBufferSize(40), (177 * 177 + 7) / 8);
}

TEST(CompactApi, RecordAndFormatInformationPerLevel) {
    // Level number 0..3 is what the record keeps; the symbol carries the format code.
    const uint8_t formatCode[4] = {1, 0, 3, 2};
    for (uint8_t ecc = 0; ecc < 4; ecc++) {
        Guarded g;
        ASSERT_EQ(g.text(ecc, "HELLO"), 0);
        const QRCode *q = g.record();
        EXPECT_EQ(q->version, 3);
        EXPECT_EQ(q->size, 29);
        EXPECT_EQ(q->ecc, ecc);
        EXPECT_EQ(q->mode, QRCODE_MODE_ALPHANUMERIC);
        EXPECT_LT(q->mask, 8);
        EXPECT_EQ(q->modules, g.modules());

        auto isDark = [q](int x, int y) {
            return qrcode_getModule(q, static_cast<uint8_t>(x), static_cast<uint8_t>(y));
        };
        uint16_t word = compacttest::readFormatWord(isDark);
        EXPECT_EQ(word, compacttest::readFormatWordCopy(isDark)) << "level " << int(ecc);
        uint16_t data = static_cast<uint16_t>((word ^ 0x5412) >> 10);
        EXPECT_EQ(data >> 3, formatCode[ecc]) << "level " << int(ecc);
        EXPECT_EQ(data & 7, q->mask) << "level " << int(ecc);
        EXPECT_TRUE(qrcode_getModule(q, 8, 21)) << "dark module";
        EXPECT_TRUE(g.guardsIntact());
    }
}

TEST(CompactApi, ModeFollowsTheText) {
    struct Case {
        const char *text;
        uint8_t mode;
    } cases[] = {
        {"1234", QRCODE_MODE_NUMERIC},   {"", QRCODE_MODE_NUMERIC},
        {"HELLO", QRCODE_MODE_ALPHANUMERIC}, {"A:B C$%*+-./", QRCODE_MODE_ALPHANUMERIC},
        {"Hello", QRCODE_MODE_BYTE},     {"a:b", QRCODE_MODE_BYTE},
        {"HELLO!", QRCODE_MODE_BYTE},    {"12\xC3\xA9", QRCODE_MODE_BYTE},
    };
    for (const Case &c : cases) {
        Guarded g;
        ASSERT_EQ(g.text(QRCODE_ECC_LOW, c.text), 0) << c.text;
        EXPECT_EQ(g.record()->mode, c.mode) << c.text;
    }
}

// The largest text of each mode fits each level; one character more is refused
// and leaves the grid buffer exactly as it was.
TEST(CompactApi, CapacityLimitsPerModeAndLevel) {
    struct Limit {
        uint8_t ecc;
        size_t numeric, alphanumeric, bytes;
    } limits[] = {
        {QRCODE_ECC_LOW, 127, 77, 53},
        {QRCODE_ECC_MEDIUM, 101, 61, 42},
        {QRCODE_ECC_QUARTILE, 77, 47, 32},
        {QRCODE_ECC_HIGH, 58, 35, 24},
    };
    for (const Limit &l : limits) {
        struct ModeLimit {
            const std::string &alphabet;
            size_t n;
            uint8_t mode;
        } modes[] = {{kDigits, l.numeric, QRCODE_MODE_NUMERIC},
                     {kAlnum, l.alphanumeric, QRCODE_MODE_ALPHANUMERIC},
                     {kBytes, l.bytes, QRCODE_MODE_BYTE}};
        for (const ModeLimit &m : modes) {
            SCOPED_TRACE("level " + std::to_string(l.ecc) + ", mode " + std::to_string(m.mode) +
                         ", length " + std::to_string(m.n));
            Guarded fits;
            ASSERT_EQ(fits.text(l.ecc, repeatPattern(m.alphabet, m.n)), 0);
            EXPECT_EQ(fits.record()->mode, m.mode);
            EXPECT_TRUE(fits.guardsIntact());

            Guarded over;
            over.record()->mode = 0xEE;
            over.record()->mask = 0xEE;
            EXPECT_EQ(over.text(l.ecc, repeatPattern(m.alphabet, m.n + 1)), -1);
            EXPECT_TRUE(over.gridAll(0xC3));
            EXPECT_TRUE(over.guardsIntact());
            EXPECT_EQ(over.record()->mode, 0xEE);
            EXPECT_EQ(over.record()->mask, 0xEE);
        }
    }
}

// Every refusal: -1, the grid buffer untouched, nothing outside written, and the
// record holding what the caller passed (mode and mask as they were).
TEST(CompactApi, RefusalsLeaveTheGridBufferUntouched) {
    struct Case {
        const char *what;
        uint8_t version, ecc;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> hello = {'H', 'E', 'L', 'L', 'O'};
    std::vector<Case> cases = {
        {"version 0, 54 bytes at LOW", 0, 0, std::vector<uint8_t>(54, 0xFF)},
        {"version 1", 1, 0, hello},
        {"version 2", 2, 0, hello},     {"version 4", 4, 1, hello},
        {"version 40", 40, 2, hello},   {"version 255", 255, 3, hello},
        {"ecc 4", 3, 4, hello},         {"ecc 255", 3, 255, hello},
        {"empty data, version 7", 7, 0, {}},
        {"54 bytes at LOW", 3, 0, std::vector<uint8_t>(54, 0xFF)},
        {"4000 bytes", 3, 0, std::vector<uint8_t>(4000, 'x')},
        {"65535 digits", 3, 0, std::vector<uint8_t>(65535, '7')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Guarded g;
        g.record()->mode = 0xEE;
        g.record()->mask = 0xEE;
        EXPECT_EQ(g.bytes(c.ecc, c.data, c.version), -1);
        EXPECT_TRUE(g.gridAll(0xC3));
        EXPECT_TRUE(g.guardsIntact());
        EXPECT_EQ(g.record()->version, c.version);
        EXPECT_EQ(g.record()->size, 0);
        EXPECT_EQ(g.record()->ecc, c.ecc);
        EXPECT_EQ(g.record()->modules, g.modules());
        EXPECT_EQ(g.record()->mode, 0xEE);
        EXPECT_EQ(g.record()->mask, 0xEE);
    }
}

// A refused record reads as no symbol at all, even through a record that held
// one before: a caller that skips the result check reads nothing.
TEST(CompactApi, ARefusedRecordReadsNoModule) {
    Guarded g;
    ASSERT_EQ(g.text(QRCODE_ECC_LOW, "HELLO"), 0);
    ASSERT_TRUE(qrcode_getModule(g.record(), 0, 0));
    ASSERT_EQ(g.text(QRCODE_ECC_LOW, "HELLO", 5), -1);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_FALSE(qrcode_getModule(g.record(), uint8_t(x), uint8_t(y))) << x << "," << y;
}

// Version 0 picks the smallest version of the range that fits: in the default
// build that is 3, drawn exactly as an explicit version 3.
TEST(CompactApi, VersionZeroPicksTheFixedVersion) {
    for (uint8_t ecc = 0; ecc < 4; ecc++) {
        Guarded autoPicked, explicit3;
        ASSERT_EQ(autoPicked.text(ecc, "HELLO", QRCODE_VERSION_AUTO), 0);
        ASSERT_EQ(explicit3.text(ecc, "HELLO", 3), 0);
        EXPECT_EQ(autoPicked.record()->version, 3);
        EXPECT_EQ(autoPicked.record()->size, 29);
        EXPECT_EQ(autoPicked.record()->mask, explicit3.record()->mask);
        EXPECT_EQ(std::memcmp(autoPicked.modules(), explicit3.modules(), kGridBytes), 0);
        EXPECT_TRUE(autoPicked.guardsIntact());
    }
}

// A text longer than 16 bits of length must not be encoded as its low 16 bits:
// 65537 digits would otherwise pass as the 1-digit text "7".
TEST(CompactApi, TextLongerThan65535BytesIsRefused) {
    for (size_t n : {size_t{65536}, size_t{65537}, size_t{65536 + 5}}) {
        Guarded g;
        EXPECT_EQ(g.text(QRCODE_ECC_LOW, std::string(n, '7')), -1) << n;
        EXPECT_TRUE(g.gridAll(0xC3));
        EXPECT_TRUE(g.guardsIntact());
    }
}

TEST(CompactApi, SuccessWritesOnlyTheGridBuffer) {
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        Guarded g(fill);
        ASSERT_EQ(g.text(QRCODE_ECC_QUARTILE, "1234"), 0);
        EXPECT_TRUE(g.guardsIntact());
        // The 5 bits after module 840 in the last byte are never addressed and end up 0.
        EXPECT_EQ(g.modules()[105] & 0x7F, 0);
    }
}

TEST(CompactApi, OutsideTheSymbolIsLight) {
    Guarded g;
    ASSERT_EQ(g.text(QRCODE_ECC_LOW, "HELLO"), 0);
    const QRCode *q = g.record();
    ASSERT_TRUE(qrcode_getModule(q, 0, 0));
    ASSERT_TRUE(qrcode_getModule(q, 28, 0));
    ASSERT_TRUE(qrcode_getModule(q, 0, 28));
    for (int c = 29; c <= 255; c++) {
        for (int other : {0, 6, 28}) {
            EXPECT_FALSE(qrcode_getModule(q, static_cast<uint8_t>(c), static_cast<uint8_t>(other)));
            EXPECT_FALSE(qrcode_getModule(q, static_cast<uint8_t>(other), static_cast<uint8_t>(c)));
        }
    }
}

// Reusing a record and buffer gives the same symbol as a fresh pair.
TEST(CompactApi, RecordReuseMatchesAFreshEncode) {
    Guarded reused(0x00);
    ASSERT_EQ(reused.text(QRCODE_ECC_LOW, repeatPattern(kBytes, 53)), 0);
    ASSERT_EQ(reused.text(QRCODE_ECC_HIGH, "1234"), 0);
    Guarded fresh(0xFF);
    ASSERT_EQ(fresh.text(QRCODE_ECC_HIGH, "1234"), 0);
    EXPECT_EQ(std::memcmp(reused.modules(), fresh.modules(), kGridBytes), 0);
    EXPECT_EQ(reused.record()->mask, fresh.record()->mask);
    EXPECT_EQ(reused.record()->mode, fresh.record()->mode);
}

// Text and bytes take the same road: a text equals its bytes, and bytes may hold NUL.
TEST(CompactApi, BytesAndTextAgree) {
    Guarded a, b;
    ASSERT_EQ(a.text(QRCODE_ECC_MEDIUM, "Hello"), 0);
    ASSERT_EQ(b.bytes(QRCODE_ECC_MEDIUM, {'H', 'e', 'l', 'l', 'o'}), 0);
    EXPECT_EQ(std::memcmp(a.modules(), b.modules(), kGridBytes), 0);

    Guarded nul;
    ASSERT_EQ(nul.bytes(QRCODE_ECC_MEDIUM, {'1', 0x00, '2'}), 0);
    EXPECT_EQ(nul.record()->mode, QRCODE_MODE_BYTE);
}
