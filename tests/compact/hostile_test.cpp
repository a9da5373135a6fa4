// SPDX-License-Identifier: MIT
// Everything a caller can hand the compact encoder through its public
// interface that it must refuse: each refusal returns -1 and leaves the grid
// buffer, the bytes around it and the record's mode and mask exactly as they
// were. Beside the refusals, the boundary inputs that must still succeed
// (empty and largest texts per level and mode) write nothing past the grid.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tamsel.h"

namespace {

constexpr size_t kGuard = 64;
constexpr size_t kLargestGrid = 8192;  // above qrcode_getBufferSize of any version

// A grid buffer with guard bytes on both sides, filled with a pattern that no
// encoder output resembles.
class GuardedGrid {
public:
    GuardedGrid() : bytes_(kGuard + kLargestGrid + kGuard) {
        for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 7 + 3);
        pristine_ = bytes_;
    }
    uint8_t* grid() { return bytes_.data() + kGuard; }
    bool untouched() const { return bytes_ == pristine_; }
    // True when nothing outside the first `used` bytes of the grid changed.
    bool untouchedOutside(size_t used) const {
        for (size_t i = 0; i < bytes_.size(); ++i) {
            if (i >= kGuard && i < kGuard + used) continue;
            if (bytes_[i] != pristine_[i]) return false;
        }
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> pristine_;
};

QRCode freshRecord() {
    QRCode record;
    std::memset(&record, 0, sizeof record);
    record.mode = 0x5A;
    record.mask = 0xA5;
    return record;
}

std::string digits(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}
std::string alnum(size_t n) {
    static const char set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += set[i % 45];
    return s;
}
std::string binary(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(0x80 + i % 128);
    return s;
}

// Largest text of each mode that each level holds at version 3; one more
// character is refused.
struct Capacity {
    uint8_t ecc;
    size_t numeric, alphanumeric, bytes;
};
const Capacity kCapacities[] = {
    {0, 127, 77, 53},
    {1, 101, 61, 42},
    {2, 77, 47, 32},
    {3, 58, 35, 24},
};

struct Refusal {
    std::string what;
    uint8_t version;
    uint8_t ecc;
    std::string data;
    bool asText;  // through qrcode_initText (data must hold no NUL) or qrcode_initBytes
};

std::vector<Refusal> refusals() {
    std::vector<Refusal> rows;
    for (int v = 0; v < 256; ++v) {
        if (v == 3 || v == QRCODE_VERSION_AUTO) continue;
        rows.push_back({"version " + std::to_string(v), uint8_t(v), 0, "HELLO", v % 2 == 0});
    }
    for (int e = 4; e < 256; ++e)
        rows.push_back({"ecc " + std::to_string(e), 3, uint8_t(e), "1234", e % 2 == 0});
    rows.push_back({"version 1 and ecc 4", 1, 4, "A", true});
    for (const Capacity& c : kCapacities) {
        const std::string lvl = " at ecc " + std::to_string(c.ecc);
        rows.push_back({"numeric over capacity" + lvl, 3, c.ecc, digits(c.numeric + 1), true});
        rows.push_back({"alphanumeric over capacity" + lvl, 3, c.ecc, alnum(c.alphanumeric + 1),
                        false});
        rows.push_back({"bytes over capacity" + lvl, 3, c.ecc, binary(c.bytes + 1), true});
        rows.push_back({"bytes over capacity, version 0" + lvl, QRCODE_VERSION_AUTO, c.ecc,
                        binary(c.bytes + 1), false});
        rows.push_back({"NUL bytes over capacity" + lvl, 3, c.ecc,
                        std::string(c.bytes + 1, '\0'), false});
        rows.push_back({"largest length" + lvl, 3, c.ecc, digits(65535), false});
    }
    // Texts whose length does not fit 16 bits: the low 16 bits would name a
    // short text that fits, so only an explicit check refuses them.
    rows.push_back({"text of 65536 digits (length 0 mod 2^16)", 3, 0, digits(65536), true});
    rows.push_back({"text of 65540 digits (length 4 mod 2^16)", 3, 0, digits(65540), true});
    rows.push_back({"text of 131077 letters (length 5 mod 2^16)", 3, 0, alnum(131077), true});
    return rows;
}

TEST(CompactHostile, RefusalsLeaveGridAndRecordAlone) {
    for (const Refusal& row : refusals()) {
        SCOPED_TRACE(row.what);
        GuardedGrid buffer;
        QRCode record = freshRecord();
        int8_t result;
        if (row.asText) {
            ASSERT_EQ(std::strlen(row.data.c_str()), row.data.size());
            result = qrcode_initText(&record, buffer.grid(), row.version, row.ecc, row.data.c_str());
        } else {
            ASSERT_LE(row.data.size(), 65535u);
            result = qrcode_initBytes(&record, buffer.grid(), row.version, row.ecc,
                                      reinterpret_cast<const uint8_t*>(row.data.data()),
                                      static_cast<uint16_t>(row.data.size()));
        }
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(buffer.untouched());
        EXPECT_EQ(record.size, 0);
        EXPECT_EQ(record.mode, 0x5A);
        EXPECT_EQ(record.mask, 0xA5);
    }
}

struct Success {
    std::string what;
    uint8_t ecc;
    std::string data;
    uint8_t mode;
};

std::vector<Success> boundarySuccesses() {
    std::vector<Success> rows;
    for (const Capacity& c : kCapacities) {
        const std::string lvl = " at ecc " + std::to_string(c.ecc);
        rows.push_back({"empty" + lvl, c.ecc, "", QRCODE_MODE_NUMERIC});
        rows.push_back({"largest numeric" + lvl, c.ecc, digits(c.numeric), QRCODE_MODE_NUMERIC});
        rows.push_back({"largest alphanumeric" + lvl, c.ecc, alnum(c.alphanumeric),
                        QRCODE_MODE_ALPHANUMERIC});
        rows.push_back({"largest bytes" + lvl, c.ecc, binary(c.bytes), QRCODE_MODE_BYTE});
        rows.push_back({"largest NUL bytes" + lvl, c.ecc, std::string(c.bytes, '\0'),
                        QRCODE_MODE_BYTE});
    }
    return rows;
}

TEST(CompactHostile, BoundaryInputsSucceedInsideTheirBuffer) {
    const size_t used = qrcode_getBufferSize(3);
    ASSERT_EQ(used, 106u);
    for (const Success& row : boundarySuccesses()) {
        SCOPED_TRACE(row.what);
        GuardedGrid buffer;
        QRCode record = freshRecord();
        ASSERT_EQ(qrcode_initBytes(&record, buffer.grid(), 3, row.ecc,
                                   reinterpret_cast<const uint8_t*>(row.data.data()),
                                   static_cast<uint16_t>(row.data.size())),
                  0);
        EXPECT_TRUE(buffer.untouchedOutside(used));
        EXPECT_EQ(record.version, 3);
        EXPECT_EQ(record.size, 29);
        EXPECT_EQ(record.ecc, row.ecc);
        EXPECT_EQ(record.mode, row.mode);
        EXPECT_LT(record.mask, 8);
        EXPECT_EQ(record.modules, buffer.grid());
        // The bits after module 840 in the last byte are never drawn.
        EXPECT_EQ(buffer.grid()[used - 1] & 0x7F, 0);
        // Coordinates at or past the side, including -4 to -1 seen as 252 to
        // 255, read light; the finder corner reads dark.
        EXPECT_TRUE(qrcode_getModule(&record, 0, 0));
        int darkOutside = 0;
        for (int a = 29; a < 256; ++a) {
            for (int b = 0; b < 256; b += 5) {
                darkOutside += qrcode_getModule(&record, uint8_t(a), uint8_t(b)) ? 1 : 0;
                darkOutside += qrcode_getModule(&record, uint8_t(b), uint8_t(a)) ? 1 : 0;
            }
        }
        EXPECT_EQ(darkOutside, 0);
    }
}

TEST(CompactHostile, TextAndBytesAgreeAtTheLimits) {
    // The text entry must refuse and accept exactly what the byte entry does.
    for (const Capacity& c : kCapacities) {
        for (size_t n : {c.numeric, c.numeric + 1}) {
            const std::string text = digits(n);
            GuardedGrid a, b;
            QRCode ra = freshRecord(), rb = freshRecord();
            const int8_t viaText = qrcode_initText(&ra, a.grid(), 3, c.ecc, text.c_str());
            const int8_t viaBytes =
                qrcode_initBytes(&rb, b.grid(), 3, c.ecc,
                                 reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<uint16_t>(text.size()));
            EXPECT_EQ(viaText, viaBytes) << "ecc " << int(c.ecc) << ", " << n << " digits";
            EXPECT_EQ(std::memcmp(a.grid(), b.grid(), 106), 0);
        }
    }
}

}  // namespace
