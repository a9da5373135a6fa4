// SPDX-License-Identifier: MIT
// The examples of docs/DISPLAYS.md, compiled from the file itself (its cpp
// blocks, extracted by tests/compact/rects.cmake), run against stand-ins of
// Adafruit GFX, TFT_eSPI, U8g2 and LVGL 8 and 9 with the libraries'
// documented signatures. Each stand-in paints into a framebuffer, clipping
// as the libraries do; the picture must be the symbol, centred at the
// largest scale that fits, and every other pixel as it was; and zbar must
// read the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tamsel.h"
#ifdef QR_TEST_WITH_ZBAR
#include "zbar_reader.hpp"
#endif

namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEFu;

// A value a pixel. Fills clip to the screen, as every library's does.
struct Screen {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Screen(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, kUntouched) {}
    void fill(long x, long y, long w, long h, std::uint32_t value) {
        for (long py = std::max(y, 0L); py < std::min(y + h, long(height)); ++py)
            for (long px = std::max(x, 0L); px < std::min(x + w, long(width)); ++px)
                pixels[std::size_t(py) * width + std::size_t(px)] = value;
    }
};

}  // namespace

// The libraries' names, as the examples use them.
class Adafruit_GFX {
public:
    Adafruit_GFX(int16_t w, int16_t h) : screen(w, h) {}
    int16_t width() const { return static_cast<int16_t>(screen.width); }
    int16_t height() const { return static_cast<int16_t>(screen.height); }
    void fillRect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t color) { screen.fill(x, y, w, h, color); }
    Screen screen;
};

class TFT_eSPI {
public:
    TFT_eSPI(int16_t w, int16_t h) : screen(w, h) {}
    int16_t width() { return static_cast<int16_t>(screen.width); }
    int16_t height() { return static_cast<int16_t>(screen.height); }
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color) { screen.fill(x, y, w, h, color); }
    Screen screen;
};

typedef uint8_t u8g2_uint_t;  // without U8G2_16BIT
class U8G2 {
public:
    U8G2(u8g2_uint_t w, u8g2_uint_t h) : screen(w, h) {}
    u8g2_uint_t getDisplayWidth() { return static_cast<u8g2_uint_t>(screen.width); }
    u8g2_uint_t getDisplayHeight() { return static_cast<u8g2_uint_t>(screen.height); }
    void setDrawColor(uint8_t color) { drawColor = color; }
    void drawBox(u8g2_uint_t x, u8g2_uint_t y, u8g2_uint_t w, u8g2_uint_t h) { screen.fill(x, y, w, h, drawColor); }
    Screen screen;
    uint8_t drawColor = 1;
};

typedef int16_t lv_coord_t;  // LVGL 8
struct lv_color_t {
    uint32_t full;
};
lv_color_t lv_color_white() { return lv_color_t{0xFFFFFFu}; }
lv_color_t lv_color_black() { return lv_color_t{0x000000u}; }
struct lv_draw_rect_dsc_t {
    lv_color_t bg_color;
    uint8_t bg_opa;
    int32_t radius, border_width;
};
void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t* dsc) { *dsc = lv_draw_rect_dsc_t{lv_color_white(), 255, 0, 0}; }
struct lv_obj_t {
    Screen screen;
};
void lv_canvas_draw_rect(lv_obj_t* canvas, lv_coord_t x, lv_coord_t y, lv_coord_t w, lv_coord_t h,
                         const lv_draw_rect_dsc_t* dsc) {
    canvas->screen.fill(x, y, w, h, dsc->bg_color.full);
}
struct lv_area_t {  // LVGL 9: inclusive
    int32_t x1, y1, x2, y2;
};
struct lv_layer_t {
    lv_obj_t* canvas;
};
void lv_canvas_init_layer(lv_obj_t* canvas, lv_layer_t* layer) { layer->canvas = canvas; }
void lv_canvas_finish_layer(lv_obj_t*, lv_layer_t* layer) { layer->canvas = nullptr; }
void lv_draw_rect(lv_layer_t* layer, const lv_draw_rect_dsc_t* dsc, const lv_area_t* a) {
    ASSERT_NE(layer->canvas, nullptr) << "drawn outside lv_canvas_init_layer .. finish_layer";
    layer->canvas->screen.fill(a->x1, a->y1, a->x2 - a->x1 + 1, a->y2 - a->y1 + 1, dsc->bg_color.full);
}

#include "displays_examples.inc"

namespace {

// The screen the examples must leave: the symbol centred at the largest
// scale whose drawing fits, found here by trial, or nothing when none fits.
std::string firstDifference(const Screen& s, const QRCode& qr, std::uint32_t dark, std::uint32_t light) {
    long scale = 0;
    while ((qr.size + 2L * QRCODE_QUIET_ZONE) * (scale + 1) <= std::min(s.width, s.height)) ++scale;
    const long side = (qr.size + 2L * QRCODE_QUIET_ZONE) * scale;
    const long x0 = (s.width - side) / 2, y0 = (s.height - side) / 2;
    for (long py = 0; py < s.height; ++py)
        for (long px = 0; px < s.width; ++px) {
            std::uint32_t want = kUntouched;
            if (scale > 0 && px >= x0 && py >= y0 && px < x0 + side && py < y0 + side) {
                const long mx = (px - x0) / scale - QRCODE_QUIET_ZONE, my = (py - y0) / scale - QRCODE_QUIET_ZONE;
                const bool isDark = mx >= 0 && my >= 0 && mx < qr.size && my < qr.size &&
                                    qrcode_getModule(&qr, std::uint8_t(mx), std::uint8_t(my));
                want = isDark ? dark : light;
            }
            if (s.pixels[std::size_t(py) * s.width + std::size_t(px)] != want)
                return "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ")";
        }
    return "";
}

struct Display {
    const char* library;
    int width, height;
};

// Displays of each family's usual sizes; version 10 does not fit 64 rows,
// and the examples must then leave the screen alone.
TEST(DisplaysExamples, DrawTheSymbolThroughEachLibrary) {
    const Display displays[] = {
        {"Adafruit GFX", 320, 240}, {"Adafruit GFX", 128, 64}, {"TFT_eSPI", 240, 135},
        {"TFT_eSPI", 480, 320},     {"U8g2", 128, 64},         {"U8g2", 128, 32},
        {"LVGL 8", 200, 150},       {"LVGL 9", 200, 150},      {"LVGL 9", 64, 64},
    };
    std::vector<std::uint8_t> grid(QRCODE_MAX_BUFFER_SIZE);
    for (std::uint8_t version : {1, 3, 10}) {
        QRCode qr;
        ASSERT_EQ(qrcode_initText(&qr, grid.data(), version, QRCODE_ECC_LOW, "HELLO WORLD"), 0);
        for (const Display& d : displays) {
            const std::string library = d.library;
            const std::string label = library + " " + std::to_string(d.width) + "x" +
                                      std::to_string(d.height) + ", version " + std::to_string(version);
            const auto w16 = static_cast<int16_t>(d.width), h16 = static_cast<int16_t>(d.height);
            std::string difference;
            if (library == "Adafruit GFX") {
                Adafruit_GFX display(w16, h16);
                drawQrCode(display, qr, 0x0000, 0xFFFF);
                difference = firstDifference(display.screen, qr, 0x0000, 0xFFFF);
            } else if (library == "TFT_eSPI") {
                TFT_eSPI tft(w16, h16);
                drawQrCode(tft, qr, 0x0000, 0xFFFF);
                difference = firstDifference(tft.screen, qr, 0x0000, 0xFFFF);
            } else if (library == "U8g2") {
                U8G2 u8g2(static_cast<u8g2_uint_t>(d.width), static_cast<u8g2_uint_t>(d.height));
                drawQrCode(u8g2, qr);
                difference = firstDifference(u8g2.screen, qr, 0, 1);
            } else {
                lv_obj_t canvas{Screen(d.width, d.height)};
                if (library == "LVGL 8")
                    draw_qr_code(&canvas, std::uint16_t(d.width), std::uint16_t(d.height), &qr);
                else
                    draw_qr_code_layer(&canvas, std::uint16_t(d.width), std::uint16_t(d.height), &qr);
                difference = firstDifference(canvas.screen, qr, 0x000000, 0xFFFFFF);
            }
            EXPECT_EQ(difference, "") << label;
        }
    }
}

#ifdef QR_TEST_WITH_ZBAR
// What zbar reads from a TFT screen the example drew, at versions from 1 to
// 20 and the scales that fit.
TEST(DisplaysExamples, ZbarReadsTheScreen) {
    const std::string text = "tamsel.test/displays";
    std::vector<std::uint8_t> grid(QRCODE_MAX_BUFFER_SIZE);
    for (std::uint8_t version : {2, 3, 7, 10, 20}) {
        QRCode qr;
        ASSERT_EQ(qrcode_initText(&qr, grid.data(), version, QRCODE_ECC_MEDIUM, text.c_str()), 0);
        TFT_eSPI tft(480, 320);
        drawQrCode(tft, qr, 0x0000, 0xFFFF);
        qrtest::GreyImage image;
        image.width = tft.screen.width;
        image.height = tft.screen.height;
        for (std::uint32_t p : tft.screen.pixels) image.pixels.push_back(p == 0x0000 ? 0 : 255);
        const qrtest::DecodeResult r = qrtest::decodeImage(image);
        EXPECT_TRUE(r.ok) << "version " << int(version) << ": " << r.error;
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), text) << "version " << int(version);
    }
}
#endif

}  // namespace
