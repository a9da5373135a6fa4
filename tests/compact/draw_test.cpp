// SPDX-License-Identifier: MIT
// The drawing functions held pixel for pixel to an oracle that knows only
// qrcode_getModule and the documented layouts: both surface layouts, scales
// 1 to 4, quiet zones 0 and 4, drawings inside the surface, across each edge,
// wholly outside and far beyond 16 bits, on surfaces whose rows end inside a
// byte and whose last page is partly unused, between guard bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tamsel.h"

namespace {

enum class Layout { Rows, Pages };

const char* name(Layout layout) { return layout == Layout::Rows ? "rows" : "pages"; }

// A record with its own grid buffer; a copy points at its own copy of the grid.
struct Record {
    std::string label;
    QRCode qr{};
    std::vector<std::uint8_t> grid;

    // The grid starts zeroed and qr.modules stays null until an encoder call or randomModules
    // points it at the buffer.
    Record(std::string l, std::size_t gridBytes) : label(std::move(l)), grid(gridBytes) {}
    // The vector initialiser lists in the tests copy their records, so without this re-pointing
    // modules would still refer to the grid of a temporary that is gone. Declaring this
    // constructor also suppresses the implicit move, so a record that is not elided on return
    // comes through here too.
    Record(const Record& other) : label(other.label), qr(other.qr), grid(other.grid) {
        qr.modules = grid.data();
    }
    Record& operator=(const Record&) = delete;
};

Record encoded(const char* text) {
    Record r(std::string("version 3 \"") + text + "\"", QRCODE_MAX_BUFFER_SIZE);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(qrcode_initText(&r.qr, r.grid.data(), 3, QRCODE_ECC_MEDIUM, text), 0);
    return r;
}

// Random modules at any side: the drawing reads any record, and other sides
// put row starts at other bit positions of the grid.
Record randomModules(std::uint8_t side, unsigned seed) {
    // One bit a module, rounded up to whole bytes: side 21 has 441 modules and takes 56 bytes,
    // side 177 has 31,329 and takes 3,917.
    Record r("random side " + std::to_string(side), (side * side + 7) / 8);
    std::mt19937 random(seed);
    for (std::uint8_t& b : r.grid) b = static_cast<std::uint8_t>(random());
    // Inverts side = 17 + 4 * version, so 21 gives version 1 and 177 gives version 40.
    r.qr.version = static_cast<std::uint8_t>((side - 17) / 4);
    r.qr.size = side;
    r.qr.modules = r.grid.data();
    return r;
}

// Size of the guard at each end of a frame. Indexes into Frame::bytes count from the leading
// guard, so surface byte 0 is bytes[kGuard].
constexpr std::size_t kGuard = 16;

// A surface between guard bytes, filled with a pattern that no drawing
// writes by chance. Pixel addresses come from the header's description.
struct Frame {
    Layout layout;
    std::uint16_t width, height, stride;
    std::vector<std::uint8_t> bytes;

    Frame(Layout l, std::uint16_t w, std::uint16_t h, std::uint16_t padding) : layout(l), width(w), height(h) {
        stride = static_cast<std::uint16_t>((l == Layout::Rows ? (w + 7) / 8 : w) + padding);
        bytes.resize(kGuard + surfaceBytes() + kGuard);
        std::mt19937 random(w * 31u + h);
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    }
    // The bytes the surface spans: the last row (page) ends at its last pixel.
    std::size_t surfaceBytes() const {
        if (layout == Layout::Rows) return std::size_t(height - 1) * stride + (width + 7) / 8;
        return std::size_t((height + 7) / 8 - 1) * stride + width;
    }
    QRCodeSurface surface(std::uint8_t dark) {
        return QRCodeSurface{bytes.data() + kGuard, width, height, stride, dark, 0};
    }
    std::size_t byteOf(int x, int y) const {
        return kGuard + (layout == Layout::Rows ? std::size_t(y) * stride + x / 8
                                                : std::size_t(y / 8) * stride + x);
    }
    std::uint8_t maskOf(int x, int y) const {
        return static_cast<std::uint8_t>(layout == Layout::Rows ? 0x80u >> (x % 8) : 1u << (y % 8));
    }
    bool pixel(int x, int y) const { return (bytes[byteOf(x, y)] & maskOf(x, y)) != 0; }
    void set(int x, int y, bool value) {
        if (value)
            bytes[byteOf(x, y)] |= maskOf(x, y);
        else
            bytes[byteOf(x, y)] &= static_cast<std::uint8_t>(~maskOf(x, y));
    }
};

struct Drawing {
    std::int16_t x, y;
    std::uint8_t scale, quiet, dark;
};

// Computed wider than 16 bits because the tests ask for sides that may be over the limit before
// they compare them with it: side 177 with quiet 100 at scale 200 gives 75,400.
long long drawnSide(const QRCode& qr, const Drawing& d) {
    return (qr.size + 2LL * d.quiet) * d.scale;
}

// What the frame must hold after the drawing: every pixel of the drawing
// that is on the surface light, or dark where its module is; nothing else changed.
Frame expected(Frame frame, const QRCode& qr, const Drawing& d) {
    // The frame came in by value, so the caller's blank stays as it was and can serve the next
    // case.
    const long long side = drawnSide(qr, d);
    for (int py = 0; py < frame.height; ++py) {
        for (int px = 0; px < frame.width; ++px) {
            const long long dx = px - static_cast<long long>(d.x), dy = py - static_cast<long long>(d.y);
            // This must come before the divisions below. They truncate toward zero, so with quiet
            // 0 a pixel one column left of the drawing would give -1 / 4 = 0 and pass for module
            // column 0.
            if (dx < 0 || dy < 0 || dx >= side || dy >= side) continue;
            // With scale 3 and quiet 4, dx 11 gives 3 - 4 = -1, still quiet zone, and dx 12 gives
            // 4 - 4 = 0, the first module column.
            const long long mx = dx / d.scale - d.quiet, my = dy / d.scale - d.quiet;
            // The range checks short-circuit, so the casts to 8 bits see just indexes inside the
            // symbol. Without them -1 would be passed on as 255.
            const bool dark = mx >= 0 && my >= 0 && mx < qr.size && my < qr.size &&
                              qrcode_getModule(&qr, static_cast<std::uint8_t>(mx), static_cast<std::uint8_t>(my));
            // A dark module takes the bit value d.dark and everything else in the drawing the
            // opposite, so with d.dark 0 the quiet zone is written as ones.
            frame.set(px, py, dark ? d.dark != 0 : d.dark == 0);
        }
    }
    return frame;
}

int8_t draw(Layout layout, const QRCode* qr, const QRCodeSurface* s, const Drawing& d) {
    // d.dark is not passed on: the drawing functions take it from the surface, so the surface must
    // have been made with the same value.
    return layout == Layout::Rows ? qrcode_drawRows(qr, s, d.x, d.y, d.scale, d.quiet)
                                  : qrcode_drawPages(qr, s, d.x, d.y, d.scale, d.quiet);
}

// The first difference between two frames, in words.
std::string firstDifference(const Frame& got, const Frame& want) {
    // Both frames must share layout, size and stride, as copies of one blank do, since got's
    // geometry is used to address both.
    for (std::size_t i = 0; i < got.bytes.size(); ++i) {
        if (got.bytes[i] == want.bytes[i]) continue;
        if (i < kGuard || i >= kGuard + got.surfaceBytes())
            return "guard byte " + std::to_string(i) + " written";
        // Looks for the pixel behind the differing byte by trying them all, which costs time in a
        // failing case alone.
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x)
                if (got.byteOf(x, y) == i && got.pixel(x, y) != want.pixel(x, y))
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                           (got.pixel(x, y) ? "1" : "0");
        // Reached when the differing bits belong to no pixel: stride padding, the last 3 bits of a
        // 157-pixel row, or the top 2 bits of the last page of 150 rows.
        return "byte " + std::to_string(i - kGuard) + " written outside every pixel";
    }
    return "";
}

struct Position {
    const char* label;
    // Wider than the int16 coordinates of a Drawing, because -s for a large drawing does not fit
    // them; the caller filters those out before narrowing.
    long long x, y;
};

// Where a drawing of side s goes on a w x h surface.
std::vector<Position> positions(long long s, long long w, long long h, const Drawing& d) {
    // Negative when the drawing is larger than the surface, which then shows a middle part of it
    // with all four edges cut off.
    const long long cx = (w - s) / 2, cy = (h - s) / 2;
    // The edge cases sit one pixel apart: x = 1 - s leaves the last column on surface column 0,
    // and x = -s puts it at -1. The symbol's corner entry cancels the quiet zone so that module
    // (0, 0) starts at (17, 9), one pixel past a byte boundary and a page boundary.
    return {
        {"centred", cx, cy},
        {"odd offset", cx | 1, (cy | 1) - 2},
        {"across the left edge", -(s / 3) - 1, cy},
        {"across the right edge", w - 2 * s / 3 + 1, cy},
        {"across the top edge", cx, -(s / 3) - 3},
        {"across the bottom edge", cx, h - 2 * s / 3 + 3},
        {"across the top-left corner", -5, -3},
        {"across the bottom-right corner", w - s + 9, h - s + 11},
        {"one column on the left", 1 - s, cy},
        {"one row at the bottom", cx, h - 1},
        {"wholly left", -s, cy},
        {"wholly right", w, cy},
        {"wholly above", cx, -s},
        {"wholly below", cx, h},
        {"the symbol's corner on the surface", 17 - d.quiet * d.scale, 9 - d.quiet * d.scale},
        {"int16 minimum", INT16_MIN, INT16_MIN},
        {"int16 maximum", INT16_MAX, INT16_MAX},
    };
}

TEST(Draw, EveryPixelAsTheOracleSays) {
    const std::vector<Record> records = {encoded("HTTPS://EXAMPLE.COM/TAMSEL"), randomModules(21, 1),
                                         randomModules(177, 2)};
    // Drawings up to the largest side, where position + side leaves 16 bits.
    std::vector<Drawing> drawings;
    // Position and polarity are placeholders here; the loop below sets x, y and dark for each
    // case.
    for (std::uint8_t scale = 1; scale <= 4; ++scale)
        for (std::uint8_t quiet : {0, 4}) drawings.push_back({0, 0, scale, quiet, 1});
    drawings.push_back({0, 0, 200, 100, 1});  // 45,800 pixels at version 3
    drawings.push_back({0, 0, 255, 114, 1});  // 65,535 pixels at version 3

    int cases = 0, failures = 0;
    for (const Record& record : records) {
        for (Layout layout : {Layout::Rows, Layout::Pages}) {
            // 157 pixels: rows end inside a byte; 150 rows: the last page has two unused bits.
            const Frame blank(layout, 157, 150, layout == Layout::Rows ? 2 : 3);
            // A copy, since x, y and dark are overwritten for each position. The side and the
            // positions depend on scale and quiet alone, so they stay valid meanwhile.
            for (Drawing d : drawings) {
                const long long side = drawnSide(record.qr, d);
                // The two large drawings fit the smaller symbols but not side 177, where they
                // would be 75,400 and 103,275 pixels wide.
                if (side > QRCODE_MAX_DRAWN_SIDE) continue;
                for (const Position& p : positions(side, blank.width, blank.height, d)) {
                    // Makes the narrowing casts below lossless. A drawing of 45,800 pixels has no
                    // int16 position wholly left of the surface, for example, so that case is
                    // dropped.
                    if (p.x < INT16_MIN || p.x > INT16_MAX || p.y < INT16_MIN || p.y > INT16_MAX) continue;
                    d.x = static_cast<std::int16_t>(p.x);
                    d.y = static_cast<std::int16_t>(p.y);
                    // The 17 positions are an odd number, so when none is dropped, a position that
                    // had one polarity in one drawing gets the other in the next.
                    d.dark = static_cast<std::uint8_t>(cases++ & 1);  // both polarities, in turn
                    Frame got = blank;
                    const QRCodeSurface surface = got.surface(d.dark);
                    const int8_t result = draw(layout, &record.qr, &surface, d);
                    // The oracle starts from the blank, not from the drawn frame, so a stray write
                    // shows up as a difference instead of being carried into the expectation.
                    const std::string diff = firstDifference(got, expected(blank, record.qr, d));
                    if (result != 0 || !diff.empty()) {
                        ADD_FAILURE() << record.label << ", " << name(layout) << ", scale " << int(d.scale)
                                      << ", quiet " << int(d.quiet) << ", dark " << int(d.dark) << ", "
                                      << p.label << " (" << d.x << ", " << d.y << "): result "
                                      << int(result) << "; " << diff;
                        // Ends the whole test after ten reports, before the count check below.
                        if (++failures == 10) return;
                    }
                }
            }
        }
    }
    // Guards against the filters above quietly dropping the work. The eight small drawings alone
    // give 3 records * 2 layouts * 8 * 17 = 816 cases.
    EXPECT_GT(cases, 500);
}

// Each refusal writes nothing, wherever the drawing would go; the limits
// themselves are accepted.
TEST(Draw, RefusesWhatMakesNoSenseAndWritesNothing) {
    Record good = encoded("HELLO");
    QRCode refused{};
    std::vector<std::uint8_t> spare(QRCODE_MAX_BUFFER_SIZE);
    ASSERT_EQ(qrcode_initText(&refused, spare.data(), 3, QRCODE_ECC_LOW, std::string(200, 'x').c_str()), -1);
    QRCode noModules = good.qr;
    noModules.modules = nullptr;
    QRCode oddSide = good.qr;
    oddSide.size = 30;

    struct Case {
        const char* label;
        const QRCode* qr;
        bool nullSurface, nullPixels;
        int strideChange;
        std::uint8_t dark, scale, quiet;
        int8_t want;
    };
    const Case cases[] = {
        {"null record", nullptr, false, false, 0, 1, 1, 4, QRCODE_ERROR_ARGUMENT},
        {"refused record (size 0)", &refused, false, false, 0, 1, 1, 4, QRCODE_ERROR_RECORD},
        {"null modules", &noModules, false, false, 0, 1, 1, 4, QRCODE_ERROR_RECORD},
        {"size of no version", &oddSide, false, false, 0, 1, 1, 4, QRCODE_ERROR_RECORD},
        {"null surface", &good.qr, true, false, 0, 1, 1, 4, QRCODE_ERROR_ARGUMENT},
        {"null pixels", &good.qr, false, true, 0, 1, 1, 4, QRCODE_ERROR_SURFACE},
        {"stride one byte short", &good.qr, false, false, -1, 1, 1, 4, QRCODE_ERROR_SURFACE},
        {"dark 2", &good.qr, false, false, 0, 2, 1, 4, QRCODE_ERROR_SURFACE},
        {"scale 0", &good.qr, false, false, 0, 1, 0, 4, QRCODE_ERROR_SCALE},
        {"side 65,786 pixels", &good.qr, false, false, 0, 1, 254, 115, QRCODE_ERROR_SCALE},
        {"side 65,535 pixels", &good.qr, false, false, 0, 1, 255, 114, 0},
        {"shortest stride", &good.qr, false, false, 0, 0, 1, 4, 0},
    };
    for (Layout layout : {Layout::Rows, Layout::Pages}) {
        for (const Case& c : cases) {
            for (std::int16_t at : {std::int16_t(3), std::int16_t(-30000), std::int16_t(500)}) {
                Frame frame(layout, 61, 45, 0);
                frame.stride = static_cast<std::uint16_t>(frame.stride + c.strideChange);
                QRCodeSurface surface = frame.surface(c.dark);
                if (c.nullPixels) surface.pixels = nullptr;
                const Frame before = frame;
                const Drawing d{at, at, c.scale, c.quiet, c.dark};
                const int8_t result = draw(layout, c.qr, c.nullSurface ? nullptr : &surface, d);
                EXPECT_EQ(result, c.want) << name(layout) << ", " << c.label << ", at " << at;
                if (result != 0) {
                    EXPECT_EQ(frame.bytes, before.bytes) << name(layout) << ", " << c.label;
                }
            }
        }
    }
}

// A surface of no pixels is drawn on by writing nothing.
TEST(Draw, EmptySurfaceWritesNothing) {
    Record r = encoded("HELLO");
    std::uint8_t byte = 0xA5;
    for (Layout layout : {Layout::Rows, Layout::Pages}) {
        for (QRCodeSurface s : {QRCodeSurface{&byte, 0, 10, 0, 1, 0}, QRCodeSurface{&byte, 10, 0, 10, 1, 0}}) {
            EXPECT_EQ(draw(layout, &r.qr, &s, Drawing{0, 0, 1, 4, 1}), 0) << name(layout);
            EXPECT_EQ(byte, 0xA5) << name(layout);
        }
    }
}

// Every row of every drawing, as the oracle says: the pixels from the most
// significant bit of the first byte, light padding bits, nothing written past
// QRCODE_ROW_BYTES.
TEST(PixelRow, EveryRowAsTheOracleSays) {
    const std::vector<Record> records = {encoded("HTTPS://EXAMPLE.COM/TAMSEL"), randomModules(21, 3)};
    int failures = 0;
    for (const Record& r : records) {
        for (std::uint8_t scale : {1, 2, 3, 4, 7}) {
            for (std::uint8_t quiet : {0, 4}) {
                for (std::uint8_t dark : {0, 1}) {
                    const Drawing d{0, 0, scale, quiet, dark};
                    const long long side = drawnSide(r.qr, d);
                    const std::size_t bytes = QRCODE_ROW_BYTES(r.qr.size, scale, quiet);
                    // Ties the macro to the oracle's own rounding: 29 modules, quiet 4 and scale 3
                    // make 111 pixels, hence 14 bytes.
                    ASSERT_EQ(bytes, std::size_t((side + 7) / 8));
                    for (long long y = 0; y < side; ++y) {
                        // The three extra bytes hold the same fill in both lines, so one
                        // comparison covers pixels, padding bits and writes past the end.
                        std::vector<std::uint8_t> line(bytes + 3, 0x5A), want(bytes + 3, 0x5A);
                        // Runs over whole bytes, beyond the side, so that padding bits are set
                        // too; px < side below makes them light, which means ones when dark is 0.
                        for (long long px = 0; px < long(bytes) * 8; ++px) {
                            const long long mx = px / scale - quiet, my = y / scale - quiet;
                            const bool isDark = px < side && mx >= 0 && my >= 0 && mx < r.qr.size &&
                                                my < r.qr.size &&
                                                qrcode_getModule(&r.qr, std::uint8_t(mx), std::uint8_t(my));
                            const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (px % 8));
                            // Sets or clears each bit explicitly, because the line starts as 0x5A
                            // rather than zero.
                            if (isDark == (dark != 0))
                                want[px / 8] |= bit;
                            else
                                want[px / 8] &= static_cast<std::uint8_t>(~bit);
                        }
                        // The function is told the exact row length, not that of the vector, so
                        // the three spare bytes are out of bounds for it.
                        const int8_t result = qrcode_getPixelRow(&r.qr, line.data(), static_cast<std::uint16_t>(bytes),
                                                                 static_cast<std::uint16_t>(y), scale, quiet, dark);
                        if (result != 0 || line != want) {
                            ADD_FAILURE() << r.label << ", scale " << int(scale) << ", quiet " << int(quiet)
                                          << ", dark " << int(dark) << ", row " << y << ": result " << int(result);
                            if (++failures == 10) return;
                        }
                    }
                }
            }
        }
    }
}

TEST(PixelRow, RefusesWhatMakesNoSenseAndWritesNothing) {
    Record r = encoded("HELLO");
    QRCode refused = r.qr;
    refused.size = 0;
    const std::uint16_t bytes = QRCODE_ROW_BYTES(29, 3, 4);  // 111 pixels, 14 bytes
    struct Case {
        const char* label;
        const QRCode* qr;
        bool nullLine;
        std::uint16_t lineBytes, y;
        std::uint8_t scale, quiet, dark;
        int8_t want;
    };
    const Case cases[] = {
        {"null record", nullptr, false, bytes, 0, 3, 4, 1, QRCODE_ERROR_ARGUMENT},
        {"size 0", &refused, false, bytes, 0, 3, 4, 1, QRCODE_ERROR_RECORD},
        {"null line", &r.qr, true, bytes, 0, 3, 4, 1, QRCODE_ERROR_ARGUMENT},
        {"line one byte short", &r.qr, false, std::uint16_t(bytes - 1), 0, 3, 4, 1, QRCODE_ERROR_BUFFER},
        {"row below the drawing", &r.qr, false, bytes, 111, 3, 4, 1, QRCODE_ERROR_ROW},
        {"scale 0", &r.qr, false, bytes, 0, 0, 4, 1, QRCODE_ERROR_SCALE},
        {"dark 2", &r.qr, false, bytes, 0, 3, 4, 2, QRCODE_ERROR_SURFACE},
        {"side 65,786 pixels", &r.qr, false, 8300, 0, 254, 115, 1, QRCODE_ERROR_SCALE},
        {"last row", &r.qr, false, bytes, 110, 3, 4, 1, 0},
        {"side 65,535 pixels, its last row", &r.qr, false, 8192, 65534, 255, 114, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> line(8300, 0xC3);
        const int8_t result = qrcode_getPixelRow(c.qr, c.nullLine ? nullptr : line.data(), c.lineBytes, c.y,
                                                 c.scale, c.quiet, c.dark);
        EXPECT_EQ(result, c.want) << c.label;
        const std::size_t written = result == 0 ? c.lineBytes : 0;
        for (std::size_t i = written; i < line.size(); ++i) {
            ASSERT_EQ(line[i], 0xC3) << c.label << ": byte " << i << " written";
        }
    }
}

TEST(ScaleToFit, LargestScaleThatFits) {
    Record r = encoded("HELLO");  // 29 modules, 37 with a quiet zone of 4
    QRCode refused = r.qr;
    refused.size = 0;
    struct Case {
        const QRCode* qr;
        std::uint16_t width, height;
        std::uint8_t quiet, want;
    };
    // The answer is the shorter side divided by the modules plus both quiet zones, rounded down:
    // 73 / 37 gives 1 and 74 / 37 gives 2. It stops at 255, as 65535 / 29 would be 2,259, and with
    // quiet 255 it is 65535 / 539 = 121. Zero means that nothing fits or there is no usable
    // record.
    const Case cases[] = {
        {&r.qr, 128, 64, 4, 1},   {&r.qr, 64, 128, 4, 1},     {&r.qr, 240, 240, 4, 6},
        {&r.qr, 36, 400, 4, 0},   {&r.qr, 37, 37, 4, 1},      {&r.qr, 73, 74, 4, 1},
        {&r.qr, 74, 74, 4, 2},    {&r.qr, 384, 65535, 4, 10}, {&r.qr, 58, 58, 0, 2},
        {&r.qr, 65535, 65535, 0, 255}, {&r.qr, 65535, 65535, 255, 121},
        {&refused, 240, 240, 4, 0},    {nullptr, 240, 240, 4, 0},
    };
    for (const Case& c : cases) {
        const std::uint8_t scale = qrcode_getScaleToFit(c.qr, c.width, c.height, c.quiet);
        EXPECT_EQ(scale, c.want) << c.width << " x " << c.height << ", quiet " << int(c.quiet);
        // Also keeps the null record, whose answer is 0, from being dereferenced below.
        if (scale != 0) {
            // What it answers, the drawing functions draw.
            std::vector<std::uint8_t> row(QRCODE_ROW_BYTES(c.qr->size, scale, c.quiet));
            EXPECT_EQ(qrcode_getPixelRow(c.qr, row.data(), static_cast<std::uint16_t>(row.size()), 0, scale,
                                         c.quiet, 1),
                      0);
        }
    }
}

}  // namespace
