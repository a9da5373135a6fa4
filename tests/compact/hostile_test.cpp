// SPDX-License-Identifier: MIT
// Everything a caller can hand the compact encoder through its public
// interface that it must refuse, and the boundary inputs beside them that
// must still succeed. A refusal returns -1, leaves the grid buffer and the
// bytes around it exactly as they were, and leaves the record with size 0,
// the version, level and grid pointer it was passed, and mode and mask as
// they were. A success writes nothing past the grid of its version.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "facts.hpp"
#include "guarded.hpp"
#include "sample_texts.hpp"
#include "tamsel.h"

namespace {

using qrtest::GuardedGrid;
using qrtest::GuardedRecord;
using qrtest::capacity;

constexpr std::uint8_t kUntouched = 0xEE;  // what the record holds before each call

// High bytes only: byte mode, never a denser one.
std::string binary(long n) {
    std::string s;
    for (long i = 0; i < n; ++i) s += static_cast<char>(0x80 + i % 128);
    return s;
}

// The text of n characters that is of the mode and of nothing denser.
std::string textOfMode(int mode, long n) {
    const int length = static_cast<int>(n);
    return mode == qrtest::NUMERIC        ? qrtest::digits(length)
           : mode == qrtest::ALPHANUMERIC ? qrtest::alphanumerics(length)
                                          : binary(n);
}

struct Call {
    std::uint8_t version, ecc;
    std::string data;
    bool asText;  // through qrcode_initText (data must hold no NUL) or qrcode_initBytes
};

std::int8_t encode(const Call& c, QRCode* record, std::uint8_t* grid) {
    if (c.asText) return qrcode_initText(record, grid, c.version, c.ecc, c.data.c_str());
    return qrcode_initBytes(record, grid, c.version, c.ecc,
                            reinterpret_cast<const std::uint8_t*>(c.data.data()),
                            static_cast<std::uint16_t>(c.data.size()));
}

struct Refusal {
    std::string what;
    Call call;
};

std::vector<Refusal> refusals() {
    std::vector<Refusal> rows;
    for (int v = 1; v < 256; ++v) {
        if (v == 3) continue;
        rows.push_back({"version " + std::to_string(v), {std::uint8_t(v), 0, "HELLO", v % 2 == 0}});
    }
    for (int e = 4; e < 256; ++e)
        rows.push_back({"ecc " + std::to_string(e), {3, std::uint8_t(e), "1234", e % 2 == 0}});
    rows.push_back({"ecc 4, version 0", {QRCODE_VERSION_AUTO, 4, "1234", true}});
    rows.push_back({"version 1 and ecc 4", {1, 4, "A", true}});
    rows.push_back({"empty data, version 7", {7, 0, "", false}});
    for (std::uint8_t level = 0; level < 4; ++level) {
        const std::string at = std::string(" at ") + qrtest::kLevelNames[level];
        for (int mode = 0; mode < 3; ++mode) {
            const std::string over = textOfMode(mode, capacity(mode, 3, level) + 1);
            const std::string what = std::string(qrtest::kModeNames[mode]) + " over capacity" + at;
            rows.push_back({what, {3, level, over, mode != qrtest::ALPHANUMERIC}});
            rows.push_back({what + ", version 0", {QRCODE_VERSION_AUTO, level, over, mode == 0}});
        }
        const std::string nul(static_cast<std::size_t>(capacity(qrtest::BYTE, 3, level) + 1), '\0');
        rows.push_back({"NUL bytes over capacity" + at, {3, level, nul, false}});
        rows.push_back({"largest length" + at, {3, level, qrtest::digits(65535), false}});
    }
    // Texts whose length does not fit 16 bits: the low 16 bits would name a
    // short text that fits, so only an explicit check refuses them.
    rows.push_back({"text of 65536 digits (length 0 mod 2^16)", {3, 0, qrtest::digits(65536), true}});
    rows.push_back({"text of 65540 digits (length 4 mod 2^16)", {3, 0, qrtest::digits(65540), true}});
    rows.push_back({"text of 131077 characters (length 5 mod 2^16), version 0",
                    {QRCODE_VERSION_AUTO, 1, qrtest::alphanumerics(131077), true}});
    return rows;
}

TEST(CompactHostile, RefusalsLeaveGridAndRecordAsSpecified) {
    for (const Refusal& row : refusals()) {
        SCOPED_TRACE(row.what + (row.call.asText ? ", text" : ", bytes"));
        if (row.call.asText) {
            ASSERT_EQ(std::strlen(row.call.data.c_str()), row.call.data.size());
        }
        GuardedGrid buffer;
        GuardedRecord record(kUntouched);
        EXPECT_EQ(encode(row.call, record.get(), buffer.grid()), -1);
        EXPECT_TRUE(buffer.untouched());
        EXPECT_TRUE(record.guardsIntact());
        EXPECT_EQ(qrtest::refusedRecordDifference(*record.get(), row.call.version, row.call.ecc,
                                                  buffer.grid(), kUntouched),
                  "");
    }
}

TEST(CompactHostile, BoundaryInputsSucceedInsideTheirBuffer) {
    const std::size_t used = qrcode_getBufferSize(3);
    for (std::uint8_t level = 0; level < 4; ++level) {
        struct Success {
            std::string what, data;
            std::uint8_t mode;
        };
        const long bytes = capacity(qrtest::BYTE, 3, level);
        const std::vector<Success> rows = {
            {"empty", "", QRCODE_MODE_NUMERIC},
            {"largest numeric", textOfMode(0, capacity(0, 3, level)), QRCODE_MODE_NUMERIC},
            {"largest alphanumeric", textOfMode(1, capacity(1, 3, level)),
             QRCODE_MODE_ALPHANUMERIC},
            {"largest bytes", binary(bytes), QRCODE_MODE_BYTE},
            {"largest NUL bytes", std::string(static_cast<std::size_t>(bytes), '\0'), QRCODE_MODE_BYTE},
        };
        for (const Success& row : rows) {
            SCOPED_TRACE(row.what + " at " + qrtest::kLevelNames[level]);
            GuardedGrid buffer;
            GuardedRecord guarded;
            const QRCode& record = *guarded.get();
            ASSERT_EQ(encode({3, level, row.data, false}, guarded.get(), buffer.grid()), 0);
            EXPECT_TRUE(buffer.untouchedOutside(used));
            EXPECT_TRUE(guarded.guardsIntact());
            EXPECT_EQ(record.version, 3);
            EXPECT_EQ(record.size, 29);
            EXPECT_EQ(record.ecc, level);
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
                for (int b = 0; b < 256; ++b) {
                    darkOutside += qrcode_getModule(&record, uint8_t(a), uint8_t(b)) ? 1 : 0;
                    darkOutside += qrcode_getModule(&record, uint8_t(b), uint8_t(a)) ? 1 : 0;
                }
            }
            EXPECT_EQ(darkOutside, 0);
        }
    }
}

// The text entry refuses and accepts exactly what the byte entry does, and
// draws the same record and grid, at the limit of every mode and level.
TEST(CompactHostile, TextAndBytesAgreeAtTheLimits) {
    for (std::uint8_t level = 0; level < 4; ++level) {
        for (int mode = 0; mode < 3; ++mode) {
            for (const long n : {capacity(mode, 3, level), capacity(mode, 3, level) + 1}) {
                SCOPED_TRACE(std::string(qrtest::kModeNames[mode]) + " text of " +
                             std::to_string(n) + " at " + qrtest::kLevelNames[level]);
                const std::string text = textOfMode(mode, n);
                GuardedGrid a, b;
                GuardedRecord ra, rb;
                const std::int8_t viaText = encode({3, level, text, true}, ra.get(), a.grid());
                const std::int8_t viaBytes = encode({3, level, text, false}, rb.get(), b.grid());
                EXPECT_EQ(viaText, viaBytes);
                EXPECT_EQ(viaText, n == capacity(mode, 3, level) ? 0 : -1);
                const QRCode &x = *ra.get(), &y = *rb.get();
                EXPECT_TRUE(x.version == y.version && x.size == y.size && x.ecc == y.ecc &&
                            x.mode == y.mode && x.mask == y.mask);
                EXPECT_EQ(std::memcmp(a.grid(), b.grid(), a.size()), 0);
            }
        }
    }
}

}  // namespace
