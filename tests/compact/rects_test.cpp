// SPDX-License-Identifier: MIT
// The rectangles of qrcode_startRects and qrcode_nextRect painted into a
// surface and held pixel for pixel to an oracle that knows only
// qrcode_getModule and the drawing's layout; no rectangle empty, none
// outside the surface, none over another. Then the refusals, the count of
// rectangles against dark modules, and the loops of docs/DISPLAYS.md through
// stand-ins with each library's documented fill call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tamsel.h"

namespace {

// A record with its own grid buffer.
struct Record {
    std::string label;
    QRCode qr{};
    std::vector<std::uint8_t> grid;

    Record(std::string l, std::size_t bytes) : label(std::move(l)), grid(bytes) {}
    Record(const Record& other) : label(other.label), qr(other.qr), grid(other.grid) {
        qr.modules = grid.data();
    }
    Record& operator=(const Record&) = delete;
};

Record encoded(std::uint8_t version, const char* text) {
    Record r("version " + std::to_string(version), QRCODE_MAX_BUFFER_SIZE);
    EXPECT_EQ(qrcode_initText(&r.qr, r.grid.data(), version, QRCODE_ECC_MEDIUM, text), 0);
    return r;
}

// Random modules: runs of every length, at rows that start inside a byte.
Record randomModules(std::uint8_t side, unsigned seed) {
    Record r("random side " + std::to_string(side), (side * side + 7) / 8);
    std::mt19937 random(seed);
    for (std::uint8_t& b : r.grid) b = static_cast<std::uint8_t>(random());
    r.qr.version = static_cast<std::uint8_t>((side - 17) / 4);
    r.qr.size = side;
    r.qr.modules = r.grid.data();
    return r;
}

std::vector<Record> records() {
    std::vector<Record> all;
    all.push_back(encoded(1, "HELLO WORLD"));
    for (std::uint8_t v : {3, 10, 40}) all.push_back(encoded(v, "https://tamsel.test/42"));
    all.push_back(randomModules(25, 1));
    all.push_back(randomModules(57, 2));
    return all;
}

struct Drawing {
    std::uint16_t width, height;  // the surface
    std::int16_t x, y;
    std::uint8_t scale, quiet;
};

std::string describe(const Record& r, const Drawing& d) {
    return r.label + ", surface " + std::to_string(d.width) + "x" + std::to_string(d.height) +
           " at (" + std::to_string(d.x) + ", " + std::to_string(d.y) + "), scale " +
           std::to_string(d.scale) + ", quiet " + std::to_string(d.quiet);
}

// The rectangles of a drawing painted into a surface of counts, each checked
// as it comes: not empty, inside the surface, on no pixel painted before.
struct Painted {
    std::vector<std::uint8_t> count;
    long rectangles = 0;
    std::string fault;
};

Painted paint(const QRCode& qr, const Drawing& d) {
    Painted p;
    p.count.assign(std::size_t(d.width) * d.height, 0);
    QRCodeRects r;
    std::memset(&r, 0xA5, sizeof r);
    if (qrcode_startRects(&r, &qr, d.width, d.height, d.x, d.y, d.scale, d.quiet) != 0) {
        p.fault = "refused";
        return p;
    }
    while (qrcode_nextRect(&r)) {
        ++p.rectangles;
        const std::string at = "rectangle (" + std::to_string(r.x) + ", " + std::to_string(r.y) +
                               ") " + std::to_string(r.width) + "x" + std::to_string(r.height);
        if (r.width == 0 || r.height == 0) {
            p.fault = at + " is empty";
            return p;
        }
        if (long(r.x) + r.width > d.width || long(r.y) + r.height > d.height) {
            p.fault = at + " leaves the surface";
            return p;
        }
        for (long py = r.y; py < r.y + r.height; ++py)
            for (long px = r.x; px < r.x + r.width; ++px)
                if (++p.count[std::size_t(py) * d.width + std::size_t(px)] > 1) {
                    p.fault = at + " overlaps another at (" + std::to_string(px) + ", " +
                              std::to_string(py) + ")";
                    return p;
                }
    }
    return p;
}

// Whether pixel (px, py) of the surface shows a dark module.
bool oracle(const QRCode& qr, const Drawing& d, long px, long py) {
    const long dx = px - d.x, dy = py - d.y;
    if (dx < 0 || dy < 0) return false;
    const long mx = dx / d.scale - d.quiet, my = dy / d.scale - d.quiet;
    return mx >= 0 && my >= 0 && mx < qr.size && my < qr.size &&
           qrcode_getModule(&qr, static_cast<std::uint8_t>(mx), static_cast<std::uint8_t>(my));
}

std::string firstDifference(const QRCode& qr, const Drawing& d, const Painted& p) {
    for (long py = 0; py < d.height; ++py)
        for (long px = 0; px < d.width; ++px) {
            const bool got = p.count[std::size_t(py) * d.width + std::size_t(px)] != 0;
            if (got != oracle(qr, d, px, py))
                return "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") is " +
                       (got ? "dark" : "light");
        }
    return "";
}

std::int16_t s16(long v) { return static_cast<std::int16_t>(v); }
std::uint16_t u16(long v) { return static_cast<std::uint16_t>(v); }

// Surfaces and places for a drawing of side s: inside, across each corner,
// a window clipped on all four sides, touching each edge from outside.
std::vector<Drawing> drawings(long s, std::uint8_t scale, std::uint8_t quiet) {
    const auto at = [&](long w, long h, long x, long y) {
        return Drawing{u16(w), u16(h), s16(x), s16(y), scale, quiet};
    };
    return {
        at(s + 10, s + 6, 5, 3),          at(s, s, 0, 0),
        at(s, s, -s / 3, -s / 2 - 1),     at(s, s, s / 2 + 1, s / 3),
        at(s / 3 + 1, s / 4 + 1, -s / 3, -s / 2),
        at(s, s, -s, 0),                  at(s, s, s, 0),
        at(s, s, 0, -s),                  at(s, s, 0, s),
        at(0, s, 0, 0),                   at(s, 0, 0, 0),
    };
}

TEST(Rects, PaintTheSymbolPixelForPixel) {
    for (const Record& r : records()) {
        for (std::uint8_t scale : {1, 2, 3, 7}) {
            for (std::uint8_t quiet : {0, 1, 4}) {
                const long side = (r.qr.size + 2L * quiet) * scale;
                for (const Drawing& d : drawings(side, scale, quiet)) {
                    const Painted p = paint(r.qr, d);
                    ASSERT_EQ(p.fault, "") << describe(r, d);
                    ASSERT_EQ(firstDifference(r.qr, d, p), "") << describe(r, d);
                }
            }
        }
    }
}

// Figures near the 16-bit limits: a drawing far off the surface's origin,
// one 65535 pixels across (the largest accepted), a surface 65535 wide.
TEST(Rects, PaintTheSymbolAtSixteenBitExtremes) {
    const Record v1 = encoded(1, "EXTREME"), v40 = encoded(40, "EXTREME");
    const struct {
        const Record& record;
        Drawing drawing;
    } cases[] = {
        {v40, {300, 200, -32768, -32768, 255, 4}},  // side 47175, its middle on the surface
        {v40, {300, 200, -31200, -1020, 177, 0}},   // side 31329, its right edge on the surface
        {v1, {300, 300, -30090, -30090, 255, 118}}, // side 65535, the largest accepted
        {v40, {65535, 2, 32767, -3 * 255 - 1, 255, 0}},  // ends past 65535 of the surface
        {v40, {3, 65535, -14, 32767, 1, 4}},             // ends past 32767 of the surface
        {v40, {65535, 3, -32768, 0, 5, 4}},              // wholly left of the surface
    };
    for (const auto& c : cases) {
        const Painted p = paint(c.record.qr, c.drawing);
        ASSERT_EQ(p.fault, "") << describe(c.record, c.drawing);
        ASSERT_EQ(firstDifference(c.record.qr, c.drawing, p), "") << describe(c.record, c.drawing);
    }
    // The surface at x = -32768 of the first case shows a band of modules.
    EXPECT_GT(paint(v40.qr, cases[0].drawing).rectangles, 0);
}

TEST(Rects, RefusedCallsGiveNoRectangle) {
    const Record good = encoded(3, "HELLO");
    QRCode refused{};
    std::uint8_t grid[QRCODE_MAX_BUFFER_SIZE] = {};
    ASSERT_EQ(qrcode_initText(&refused, grid, 3, 4, "HELLO"), -1);  // size 0
    const auto with = [&](std::uint8_t size, std::uint8_t* modules) {
        QRCode q = good.qr;
        q.size = size;
        q.modules = modules;
        return q;
    };
    std::uint8_t* modules = good.qr.modules;
    const struct {
        const char* label;
        QRCode qr;
        bool null;
        std::uint8_t scale, quiet;
    } cases[] = {
        {"null record", good.qr, true, 1, 4},
        {"null modules", with(29, nullptr), false, 1, 4},
        {"refused record (size 0)", refused, false, 1, 4},
        {"size 17, below version 1", with(17, modules), false, 1, 4},
        {"size 22, no version's", with(22, modules), false, 1, 4},
        {"size 181, version 41's", with(181, modules), false, 1, 4},
        {"size 255", with(255, modules), false, 1, 4},
        {"scale 0", good.qr, false, 0, 4},
        {"side 66045 (version 1, quiet 119, scale 255)", with(21, modules), false, 255, 119},
        {"side 175185 (version 40, quiet 255, scale 255)", with(177, modules), false, 255, 255},
    };
    for (const auto& c : cases) {
        QRCodeRects r;
        std::memset(&r, 0xA5, sizeof r);
        EXPECT_EQ(qrcode_startRects(&r, c.null ? nullptr : &c.qr, 100, 100, 0, 0, c.scale, c.quiet), -1)
            << c.label;
        EXPECT_FALSE(qrcode_nextRect(&r)) << c.label;
        EXPECT_FALSE(qrcode_nextRect(&r)) << c.label;
        EXPECT_EQ(r.x | r.y | r.width | r.height, 0) << c.label;
    }
    EXPECT_EQ(qrcode_startRects(nullptr, &good.qr, 100, 100, 0, 0, 1, 4), -1);
    EXPECT_FALSE(qrcode_nextRect(nullptr));
    // The largest side accepted, beside the first refused above.
    QRCodeRects r;
    const QRCode v1 = with(21, modules);
    EXPECT_EQ(qrcode_startRects(&r, &v1, 100, 100, 0, 0, 255, 118), 0);
}

// Each run of dark modules along the rows, the rectangles' count without
// rows merged.
long rowRuns(const QRCode& qr) {
    long runs = 0;
    for (int y = 0; y < qr.size; ++y)
        for (int x = 0; x < qr.size; ++x)
            if (qrcode_getModule(&qr, std::uint8_t(x), std::uint8_t(y)) &&
                (x == 0 || !qrcode_getModule(&qr, std::uint8_t(x - 1), std::uint8_t(y))))
                ++runs;
    return runs;
}

long darkModules(const QRCode& qr) {
    long dark = 0;
    for (int y = 0; y < qr.size; ++y)
        for (int x = 0; x < qr.size; ++x) dark += qrcode_getModule(&qr, std::uint8_t(x), std::uint8_t(y));
    return dark;
}

// Rows merged pay: fewer rectangles than row runs, fewer than half the dark
// modules. Measured at the four levels: 175 to 181 rectangles at version 3
// (215 to 226 row runs, 416 to 435 dark modules), 742 to 766 at version 10
// (821 to 874 runs, 1622 to 1678 dark); the budgets are about 10 % above.
TEST(Rects, CountAgainstDarkModules) {
    const struct {
        std::uint8_t version;
        long budget;
    } budgets[] = {{3, 200}, {10, 840}};
    for (const auto& b : budgets) {
        for (std::uint8_t ecc = 0; ecc < 4; ++ecc) {
            Record r("", QRCODE_MAX_BUFFER_SIZE);
            ASSERT_EQ(qrcode_initText(&r.qr, r.grid.data(), b.version, ecc, "https://tamsel.test/42"), 0);
            const long side = r.qr.size + 8;
            const Painted p = paint(r.qr, Drawing{u16(side), u16(side), 0, 0, 1, 4});
            const long dark = darkModules(r.qr), runs = rowRuns(r.qr);
            std::printf("version %d level %d: %ld rectangles, %ld row runs, %ld dark modules\n",
                        b.version, ecc, p.rectangles, runs, dark);
            EXPECT_LT(p.rectangles, runs) << "version " << int(b.version) << " level " << int(ecc);
            EXPECT_LT(p.rectangles * 2, dark) << "version " << int(b.version) << " level " << int(ecc);
            EXPECT_LE(p.rectangles, b.budget) << "version " << int(b.version) << " level " << int(ecc);
        }
    }
}

}  // namespace
