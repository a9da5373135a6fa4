// SPDX-License-Identifier: MIT
// zbar reads back what the drawing functions draw: framebuffers of both
// layouts, turned into images by the layouts' own addressing, and symbols
// assembled from rows emitted one at a time, at versions 1 to 40.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tamsel.h"
#include "zbar_reader.hpp"

namespace {

// Encoded in place: the record points into its own grid buffer.
struct Symbol {
    QRCode qr{};
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(QRCODE_MAX_BUFFER_SIZE);
    std::string text;

    explicit Symbol(std::uint8_t version) : text("HTTPS://T.CO/V" + std::to_string(version)) {
        // The text fits version 1 at MEDIUM.
        EXPECT_EQ(qrcode_initText(&qr, grid.data(), version, QRCODE_ECC_MEDIUM, text.c_str()), 0);
    }
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
};

std::string decoded(const qrtest::GreyImage& image) {
    const qrtest::DecodeResult r = qrtest::decodeImage(image);
    return r.ok ? std::string(r.data.begin(), r.data.end()) : "(" + r.error + ")";
}

// Three pixels a module (two at version 40), drawn at an odd offset into a
// larger surface cleared to light, with either bit value for dark.
TEST(DrawDecode, FramebuffersOfBothLayouts) {
    for (std::uint8_t version : {1, 3, 7, 14, 25, 40}) {
        const Symbol s(version);
        const std::uint8_t scale = version == 40 ? 2 : 3;
        const int side = (s.qr.size + 2 * QRCODE_QUIET_ZONE) * scale;
        const std::uint16_t width = static_cast<std::uint16_t>(side + 21);
        const std::uint16_t height = static_cast<std::uint16_t>(side + 13);
        for (bool pages : {false, true}) {
            for (std::uint8_t dark : {1, 0}) {
                const std::uint16_t stride =
                    static_cast<std::uint16_t>(pages ? width : (width + 7) / 8 + 1);
                const std::size_t lines = pages ? (height + 7) / 8 : height;
                std::vector<std::uint8_t> frame(lines * stride, dark ? 0x00 : 0xFF);
                const QRCodeSurface surface{frame.data(), width, height, stride, dark, 0};
                const int8_t result =
                    pages ? qrcode_drawPages(&s.qr, &surface, 11, 5, scale, QRCODE_QUIET_ZONE)
                          : qrcode_drawRows(&s.qr, &surface, 11, 5, scale, QRCODE_QUIET_ZONE);
                ASSERT_EQ(result, 0);

                qrtest::GreyImage image;
                image.width = width;
                image.height = height;
                image.pixels.resize(std::size_t(width) * height);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const std::uint8_t byte = pages ? frame[std::size_t(y / 8) * stride + x]
                                                        : frame[std::size_t(y) * stride + x / 8];
                        const bool bit = (byte & (pages ? 1u << (y % 8) : 0x80u >> (x % 8))) != 0;
                        image.pixels[std::size_t(y) * width + x] = bit == (dark != 0) ? 0 : 255;
                    }
                }
                EXPECT_EQ(decoded(image), s.text)
                    << "version " << int(version) << ", " << (pages ? "pages" : "rows") << ", dark "
                    << int(dark);
            }
        }
    }
}

TEST(DrawDecode, RowsEmittedOneAtATime) {
    for (std::uint8_t version : {1, 3, 10, 40}) {
        const Symbol s(version);
        for (std::uint8_t scale : {2, 3}) {
            const int side = (s.qr.size + 2 * QRCODE_QUIET_ZONE) * scale;
            std::vector<std::uint8_t> line(QRCODE_ROW_BYTES(s.qr.size, scale, QRCODE_QUIET_ZONE));
            qrtest::GreyImage image;
            image.width = image.height = side;
            for (int y = 0; y < side; ++y) {
                ASSERT_EQ(qrcode_getPixelRow(&s.qr, line.data(), static_cast<std::uint16_t>(line.size()),
                                             static_cast<std::uint16_t>(y), scale, QRCODE_QUIET_ZONE, 1),
                          0);
                for (int x = 0; x < side; ++x)
                    image.pixels.push_back((line[x / 8] & (0x80u >> (x % 8))) != 0 ? 0 : 255);
            }
            EXPECT_EQ(decoded(image), s.text) << "version " << int(version) << ", scale " << int(scale);
        }
    }
}

}  // namespace
