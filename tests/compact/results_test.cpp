// SPDX-License-Identifier: MIT
// Every refusal code and every size check, one row each: the call, what it
// must answer, and that a refusal writes nothing (the grid buffer, the record
// and the surface each between guard bytes, the buffer and the surface
// exactly as large as the row says). The plain functions answer -1 for the
// same refusals. Built at the default range and at 1-40, where version 0
// picks a version smaller than the buffer the range needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "guarded.hpp"
#include "tamsel.h"

namespace {

using qrtest::GuardedGrid;
using qrtest::GuardedRecord;

constexpr std::uint8_t kMin = QRCODE_MIN_VERSION, kMax = QRCODE_MAX_VERSION;
constexpr std::uint16_t kUnsized = 0xFFFF;  // a row of an unsized call

enum Entry { TEXT_WITH, BYTES_WITH, TEXT_SIZED, BYTES_SIZED };

struct EncodeRow {
    const char* label;
    Entry entry;
    bool nullRecord, nullModules, nullData;
    std::uint8_t version, ecc, options;
    std::size_t length;     // of a text of digits
    std::size_t grid;       // bytes of grid buffer given (and stated, for a sized call)
    int8_t want;
};

// The digits of the capacity of a version at a level, and one more.
std::size_t digits(std::uint8_t version, std::uint8_t ecc) {
    return qrcode_getCapacity(version, ecc, QRCODE_MODE_NUMERIC, 0);
}

int8_t call(const EncodeRow& row, QRCode* record, std::uint8_t* modules, const std::string& text,
            bool plain) {
    const char* chars = row.nullData ? nullptr : text.c_str();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chars);
    const auto length = static_cast<std::uint16_t>(row.nullData ? 1 : text.size());
    const auto size = static_cast<std::uint16_t>(row.grid);
    const bool isText = row.entry == TEXT_WITH || row.entry == TEXT_SIZED;
    if (plain)
        return isText ? qrcode_initText(record, modules, row.version, row.ecc, chars)
                      : qrcode_initBytes(record, modules, row.version, row.ecc, bytes, length);
    switch (row.entry) {
        case TEXT_WITH: return qrcode_initTextWith(record, modules, row.version, row.ecc, chars, row.options);
        case BYTES_WITH:
            return qrcode_initBytesWith(record, modules, row.version, row.ecc, bytes, length, row.options);
        case TEXT_SIZED:
            return qrcode_initTextSized(record, modules, size, row.version, row.ecc, chars, row.options);
        default:
            return qrcode_initBytesSized(record, modules, size, row.version, row.ecc, bytes, length,
                                         row.options);
    }
}

TEST(Results, EachEncodingRefusalAndSizeCheck) {
    const std::size_t fitsMin = digits(kMin, QRCODE_ECC_LOW);
    const std::size_t minGrid = QRCODE_BUFFER_SIZE(kMin), maxGrid = QRCODE_BUFFER_SIZE(kMax);
    const std::uint8_t below = kMin > 1 ? kMin - 1 : 0xFF, above = kMax < 40 ? kMax + 1 : 41;
    const EncodeRow rows[] = {
        {"success", BYTES_WITH, false, false, false, kMin, 0, 0, 5, minGrid, QRCODE_OK},
        {"null record", BYTES_WITH, true, false, false, kMin, 0, 0, 5, minGrid, QRCODE_ERROR_ARGUMENT},
        {"null modules", TEXT_WITH, false, true, false, kMin, 0, 0, 5, minGrid, QRCODE_ERROR_ARGUMENT},
        {"null text", TEXT_WITH, false, false, true, kMin, 0, 0, 0, minGrid, QRCODE_ERROR_ARGUMENT},
        {"null data of length 1", BYTES_WITH, false, false, true, kMin, 0, 0, 0, minGrid,
         QRCODE_ERROR_ARGUMENT},
        {"undefined option 0x02", BYTES_WITH, false, false, false, kMin, 0, 0x02, 5, minGrid,
         QRCODE_ERROR_ARGUMENT},
        {"undefined option 0x80", TEXT_SIZED, false, false, false, kMin, 0, 0x80, 5, minGrid,
         QRCODE_ERROR_ARGUMENT},
        {"level 4", BYTES_WITH, false, false, false, kMin, 4, 0, 5, minGrid, QRCODE_ERROR_LEVEL},
        {"level 255", TEXT_WITH, false, false, false, kMin, 255, 0, 5, minGrid, QRCODE_ERROR_LEVEL},
        {"level 4 and null modules: the argument first", BYTES_WITH, false, true, false, kMin, 4, 0,
         5, minGrid, QRCODE_ERROR_ARGUMENT},
        {"version past the range", BYTES_WITH, false, false, false, above, 0, 0, 5, maxGrid,
         QRCODE_ERROR_VERSION},
        {"version below the range (255 where it starts at 1)", TEXT_WITH, false, false, false,
         below, 0, 0, 5, maxGrid, QRCODE_ERROR_VERSION},
        {"version 255", BYTES_WITH, false, false, false, 255, 0, 0, 5, maxGrid,
         QRCODE_ERROR_VERSION},
        {"bad version and level 4: the level first", BYTES_WITH, false, false, false, above, 4, 0,
         5, maxGrid, QRCODE_ERROR_LEVEL},
        {"one digit past the version's capacity", BYTES_WITH, false, false, false, kMin, 0, 0,
         fitsMin + 1, minGrid, QRCODE_ERROR_TOO_LONG},
        {"version 0, past the largest version", TEXT_WITH, false, false, false, 0, 3, 0,
         digits(kMax, 0) + 1, maxGrid, QRCODE_ERROR_TOO_LONG},
        {"a text over QRCODE_MAX_LENGTH bytes", TEXT_WITH, false, false, false, 0, 0, 0, 65536,
         maxGrid, QRCODE_ERROR_TOO_LONG},
        {"a text over QRCODE_MAX_LENGTH, sized", TEXT_SIZED, false, false, false, 0, 0, 0, 65536,
         maxGrid, QRCODE_ERROR_TOO_LONG},
        {"sized: the version's bytes exactly", BYTES_SIZED, false, false, false, kMin, 0, 0,
         fitsMin, minGrid, QRCODE_OK},
        {"sized: one byte short", BYTES_SIZED, false, false, false, kMin, 0, 0, 5, minGrid - 1,
         QRCODE_ERROR_BUFFER},
        {"sized: no bytes", TEXT_SIZED, false, false, false, kMin, 0, 0, 5, 0, QRCODE_ERROR_BUFFER},
        {"sized: too long and too small: too long first", BYTES_SIZED, false, false, false, kMin, 0,
         0, fitsMin + 1, 1, QRCODE_ERROR_TOO_LONG},
        {"sized: bad level and too small: the level first", TEXT_SIZED, false, false, false, kMin, 7,
         0, 5, 1, QRCODE_ERROR_LEVEL},
        {"sized, version 0: the smallest version's bytes for a text it holds", TEXT_SIZED, false,
         false, false, 0, 0, 0, fitsMin, minGrid, QRCODE_OK},
        {"sized, version 0: one byte short of the version chosen", BYTES_SIZED, false, false,
         false, 0, 0, 0, fitsMin, minGrid - 1, QRCODE_ERROR_BUFFER},
        {"sized, version 0: the smallest version's bytes for a text it does not hold", TEXT_SIZED,
         false, false, false, 0, 0, 0, fitsMin + 1, minGrid,
         kMin == kMax ? QRCODE_ERROR_TOO_LONG : QRCODE_ERROR_BUFFER},
    };
    for (const EncodeRow& row : rows) {
        const std::string text(row.length, '7');
        // The plain call of the same arguments, where there is one: -1 for any refusal.
        for (bool plain : {false, true}) {
            if (plain && row.options != 0) continue;
            const bool sized = row.entry == TEXT_SIZED || row.entry == BYTES_SIZED;
            const std::int8_t want = plain ? (row.want == QRCODE_OK ? 0 : -1) : row.want;
            // A plain call is unsized: it is given the buffer the version needs.
            const bool shortened = sized && plain;
            if (shortened && row.want == QRCODE_ERROR_BUFFER) continue;
            SCOPED_TRACE(std::string(row.label) + (plain ? " (plain call)" : ""));
            GuardedRecord record;
            GuardedGrid grid(row.grid);
            std::uint8_t* modules = row.nullModules ? nullptr : grid.grid();
            QRCode* r = row.nullRecord ? nullptr : record.get();
            EXPECT_EQ(call(row, r, modules, text, plain), want);
            EXPECT_TRUE(record.guardsIntact());
            if (want == QRCODE_OK) {
                EXPECT_TRUE(grid.untouchedOutside(qrcode_getBufferSize(record.get()->version)));
                EXPECT_EQ(record.get()->size, QRCODE_SIZE(record.get()->version));
                if (row.version == 0) {
                    EXPECT_EQ(record.get()->version, kMin);
                }
            } else {
                EXPECT_TRUE(grid.untouched());
                if (!row.nullRecord) {
                    EXPECT_EQ(qrtest::refusedRecordDifference(*record.get(), row.version, row.ecc,
                                                              modules, 0xEE),
                              "");
                }
            }
        }
    }
}

enum Draw { ROWS, PAGES, PIXEL_ROW };
enum RecordKind { GOOD, NO_RECORD, REFUSED, NO_MODULES, ODD_SIDE };

struct DrawRow {
    const char* label;
    Draw entry;
    RecordKind record;
    std::uint16_t width, height;
    int strideChange;       // from the shortest stride of the layout
    std::uint8_t dark, scale, quiet;
    long stated;            // bytes the surface states: -1 none (0), else its bytes less this
    bool nullSurface, nullPixels;
    std::uint16_t y;        // a pixel row's row
    int lineChange;         // a pixel row's bytes, from QRCODE_ROW_BYTES
    int8_t want;
};

// Bytes that a surface's rows (or pages) span.
std::size_t spanned(Draw entry, std::uint16_t width, std::uint16_t height, std::uint16_t stride) {
    const std::size_t lines = entry == PAGES ? (height + 7u) / 8u : height;
    const std::size_t line = entry == PAGES ? width : (width + 7u) / 8u;
    return lines == 0 ? 0 : (lines - 1) * stride + line;
}

TEST(Results, EachDrawingRefusalAndSurfaceSize) {
    GuardedGrid gridBuffer(QRCODE_BUFFER_SIZE(kMin));
    QRCode good{};
    ASSERT_EQ(qrcode_initText(&good, gridBuffer.grid(), kMin, QRCODE_ECC_LOW, "HELLO"), 0);
    QRCode refused = good, noModules = good, oddSide = good;
    refused.size = 0;
    noModules.modules = nullptr;
    oddSide.size = 30;
    const std::uint16_t side = static_cast<std::uint16_t>(QRCODE_DRAWN_SIDE(good.size, 1, 4));
    const DrawRow rows[] = {
        {"rows, success", ROWS, GOOD, 64, 64, 0, 1, 1, 4, -1, false, false, 0, 0, QRCODE_OK},
        {"pages, success", PAGES, GOOD, 64, 64, 0, 1, 1, 4, -1, false, false, 0, 0, QRCODE_OK},
        {"pixel row, success", PIXEL_ROW, GOOD, 0, 0, 0, 1, 1, 4, -1, false, false, 0, 0,
         QRCODE_OK},
        {"rows, null record", ROWS, NO_RECORD, 64, 64, 0, 1, 1, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_ARGUMENT},
        {"pages, null surface", PAGES, GOOD, 64, 64, 0, 1, 1, 4, -1, true, false, 0, 0,
         QRCODE_ERROR_ARGUMENT},
        {"pixel row, null line", PIXEL_ROW, GOOD, 0, 0, 0, 1, 1, 4, -1, false, true, 0, 0,
         QRCODE_ERROR_ARGUMENT},
        {"rows, a refused record", ROWS, REFUSED, 64, 64, 0, 1, 1, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_RECORD},
        {"pages, null modules", PAGES, NO_MODULES, 64, 64, 0, 1, 1, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_RECORD},
        {"pixel row, a size of no symbol", PIXEL_ROW, ODD_SIDE, 0, 0, 0, 1, 1, 4, -1, false, false, 0,
         0, QRCODE_ERROR_RECORD},
        {"rows, scale 0", ROWS, GOOD, 64, 64, 0, 1, 0, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_SCALE},
        {"pixel row, a side past QRCODE_MAX_DRAWN_SIDE", PIXEL_ROW, GOOD, 0, 0, 0, 1, 255, 255, -1,
         false, false, 0, 0, QRCODE_ERROR_SCALE},
        {"scale 0 of a refused record: the record first", PAGES, REFUSED, 64, 64, 0, 1, 0, 4, -1,
         false, false, 0, 0, QRCODE_ERROR_RECORD},
        {"scale 0 of a record without modules: the scale first", ROWS, NO_MODULES, 64, 64, 0, 1, 0,
         4, -1, false, false, 0, 0, QRCODE_ERROR_SCALE},
        {"pixel row, null modules and a side too large: the scale first", PIXEL_ROW, NO_MODULES, 0,
         0, 0, 1, 255, 255, -1, false, false, 0, 0, QRCODE_ERROR_SCALE},
        {"null modules and null pixels: the record first", PAGES, NO_MODULES, 64, 64, 0, 1, 1, 4, -1,
         false, true, 0, 0, QRCODE_ERROR_RECORD},
        {"rows, null pixels", ROWS, GOOD, 64, 64, 0, 1, 1, 4, -1, false, true, 0, 0,
         QRCODE_ERROR_SURFACE},
        {"pages, dark 2", PAGES, GOOD, 64, 64, 0, 2, 1, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_SURFACE},
        {"pixel row, dark 2", PIXEL_ROW, GOOD, 0, 0, 0, 2, 1, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_SURFACE},
        {"rows, stride one byte short", ROWS, GOOD, 64, 64, -1, 1, 1, 4, -1, false, false, 0, 0,
         QRCODE_ERROR_SURFACE},
        {"rows, stated bytes exactly", ROWS, GOOD, 61, 45, 0, 1, 1, 4, 0, false, false, 0, 0,
         QRCODE_OK},
        {"rows, stated bytes one short", ROWS, GOOD, 61, 45, 0, 1, 1, 4, 1, false, false, 0, 0,
         QRCODE_ERROR_SURFACE},
        {"rows, a wide stride's bytes one short", ROWS, GOOD, 61, 45, 9, 1, 1, 4, 1, false, false,
         0, 0, QRCODE_ERROR_SURFACE},
        {"pages, stated bytes exactly (a last page partly used)", PAGES, GOOD, 61, 45, 0, 1, 1, 4,
         0, false, false, 0, 0, QRCODE_OK},
        {"pages, stated bytes one short", PAGES, GOOD, 61, 45, 0, 1, 1, 4, 1, false, false, 0, 0,
         QRCODE_ERROR_SURFACE},
        {"pages, a drawing off the surface, bytes one short", PAGES, GOOD, 8, 8, 0, 1, 1, 4, 1,
         false, false, 0, 0, QRCODE_ERROR_SURFACE},
        {"rows, an SSD1306's page stride over its 1,024 bytes", ROWS, GOOD, 128, 64, 128 - 16, 1, 1,
         4, 63 * 128 + 16 - 1024, false, false, 0, 0, QRCODE_ERROR_SURFACE},
        {"pixel row, a line one byte short", PIXEL_ROW, GOOD, 0, 0, 0, 1, 1, 4, -1, false, false, 0,
         -1, QRCODE_ERROR_BUFFER},
        {"pixel row, the last row", PIXEL_ROW, GOOD, 0, 0, 0, 1, 1, 4, -1, false, false,
         std::uint16_t(side - 1), 0, QRCODE_OK},
        {"pixel row, a row past the drawing", PIXEL_ROW, GOOD, 0, 0, 0, 1, 1, 4, -1, false, false,
         side, 0, QRCODE_ERROR_ROW},
        {"pixel row, short line and a row past: the line first", PIXEL_ROW, GOOD, 0, 0, 0, 1, 1, 4,
         -1, false, false, side, -1, QRCODE_ERROR_BUFFER},
    };
    for (const DrawRow& row : rows) {
        SCOPED_TRACE(row.label);
        const QRCode* record = row.record == GOOD      ? &good
                               : row.record == REFUSED ? &refused
                               : row.record == NO_MODULES ? &noModules
                               : row.record == ODD_SIDE ? &oddSide
                                                        : nullptr;
        int8_t result;
        if (row.entry == PIXEL_ROW) {
            const long bytes = long(QRCODE_ROW_BYTES(good.size, row.scale, row.quiet)) + row.lineChange;
            GuardedGrid line{std::size_t(bytes)};
            result = qrcode_getPixelRow(record, row.nullPixels ? nullptr : line.grid(),
                                        static_cast<std::uint16_t>(bytes), row.y, row.scale,
                                        row.quiet, row.dark);
            EXPECT_TRUE(row.want == QRCODE_OK ? line.untouchedOutside(std::size_t(bytes))
                                              : line.untouched());
        } else {
            const int shortest = row.entry == PAGES ? row.width : (row.width + 7) / 8;
            const auto stride = static_cast<std::uint16_t>(shortest + row.strideChange);
            const std::size_t needed = spanned(row.entry, row.width, row.height, stride);
            // The frame as large as it says, so that a write past it meets the guard.
            const std::size_t frameBytes = row.stated < 0 ? needed : needed - std::size_t(row.stated);
            GuardedGrid frame(frameBytes);
            const QRCodeSurface surface{row.nullPixels ? nullptr : frame.grid(), row.width,
                                        row.height, stride, row.dark,
                                        row.stated < 0 ? 0 : frameBytes};
            const QRCodeSurface* s = row.nullSurface ? nullptr : &surface;
            result = row.entry == ROWS ? qrcode_drawRows(record, s, 2, 2, row.scale, row.quiet)
                                       : qrcode_drawPages(record, s, 2, 2, row.scale, row.quiet);
            EXPECT_TRUE(row.want == QRCODE_OK ? frame.untouchedOutside(frameBytes) && !frame.untouched()
                                              : frame.untouched());
        }
        EXPECT_EQ(result, row.want);
    }
}

// The name of each result: distinct, short enough for a log line, and
// "unknown" for a value that is no result.
TEST(Results, EachResultHasAName) {
    std::set<std::string> names;
    for (int code = QRCODE_OK; code >= QRCODE_ERROR_ROW; --code) {
        const std::string name = qrcode_errorName(static_cast<int8_t>(code));
        EXPECT_FALSE(name.empty()) << code;
        EXPECT_LE(name.size(), 16u) << code;
        EXPECT_NE(name, "unknown") << code;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 10u);
    EXPECT_STREQ(qrcode_errorName(QRCODE_OK), "ok");
    EXPECT_STREQ(qrcode_errorName(QRCODE_ERROR_TOO_LONG), "too long");
    for (int code : {1, 127, -10, -128}) EXPECT_STREQ(qrcode_errorName(static_cast<int8_t>(code)), "unknown");
}

}  // namespace
