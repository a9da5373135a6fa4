// SPDX-License-Identifier: MIT
#include "zbar_reader.hpp"

#include <zbar.h>

#include <memory>
#include <stdexcept>

namespace qrtest {

// zbar.h puts its C interface into namespace zbar when compiled as C++.
using namespace zbar;

GreyImage renderSymbol(int side, const ModulePredicate& isDark, int scale, int border) {
    if (side <= 0 || scale <= 0 || border < 0)
        throw std::invalid_argument("renderSymbol: side and scale must be positive, border not negative");
    GreyImage image;
    image.width = image.height = (side + 2 * border) * scale;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 255);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (!isDark(x, y))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                std::size_t row = static_cast<std::size_t>((y + border) * scale + dy) * image.width;
                for (int dx = 0; dx < scale; ++dx)
                    image.pixels[row + (x + border) * scale + dx] = 0;
            }
        }
    }
    return image;
}

GreyImage renderSymbol(int side, const std::vector<bool>& darkRowMajor, int scale, int border) {
    if (darkRowMajor.size() != static_cast<std::size_t>(side) * side)
        throw std::invalid_argument("renderSymbol: grid does not hold side * side modules");
    return renderSymbol(
        side, [&](int x, int y) { return darkRowMajor[static_cast<std::size_t>(y) * side + x]; },
        scale, border);
}

namespace {

struct ScannerDeleter {
    void operator()(zbar_image_scanner_t* s) const { zbar_image_scanner_destroy(s); }
};
struct ImageDeleter {
    void operator()(zbar_image_t* i) const { zbar_image_destroy(i); }
};

DecodeResult failure(std::string why) {
    DecodeResult r;
    r.error = std::move(why);
    return r;
}

DecodeResult decode(const GreyImage& image, bool binary) {
    std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbar_image_scanner_create());
    if (!scanner)
        return failure("zbar: cannot create an image scanner");
    // Only QR symbols. Binary: no text conversion, since by default zbar takes
    // the character set from an ECI designator or guesses one, and re-encodes
    // byte-mode data as UTF-8, which would hide the raw bytes.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    if (binary &&
        zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1) != 0)
        return failure("zbar: this zbar cannot return binary data (ZBAR_CFG_BINARY refused)");

    std::unique_ptr<zbar_image_t, ImageDeleter> zimage(zbar_image_create());
    if (!zimage)
        return failure("zbar: cannot create an image");
    zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width),
                        static_cast<unsigned>(image.height));
    // zbar only reads the pixels; no cleanup handler, the vector owns them.
    zbar_image_set_data(zimage.get(), image.pixels.data(), image.pixels.size(), nullptr);

    int found = zbar_scan_image(scanner.get(), zimage.get());
    if (found < 0)
        return failure("zbar: scan error");

    std::vector<const zbar_symbol_t*> symbols;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage.get()); s; s = zbar_symbol_next(s))
        symbols.push_back(s);
    if (symbols.empty())
        return failure("zbar found no QR symbol in the image");
    if (symbols.size() > 1)
        return failure("zbar found " + std::to_string(symbols.size()) +
                       " symbols in the image, expected exactly one");
    const zbar_symbol_t* symbol = symbols[0];
    if (zbar_symbol_get_type(symbol) != ZBAR_QRCODE)
        return failure(std::string("zbar found a symbol that is not a QR code: ") +
                       zbar_get_symbol_name(zbar_symbol_get_type(symbol)));

    // The image is drawn upright and unmirrored, so zbar must read it so. Its
    // decoder also accepts rotated and mirrored symbols, which would hide a grid
    // drawn transposed or turned. Its corner polygon starts at the top-left
    // finder and, for an unmirrored symbol, runs down the left side first.
    if (zbar_symbol_get_loc_size(symbol) != 4)
        return failure("zbar did not report the symbol's four corners");
    long winding = 0;
    for (unsigned i = 0; i < 4; ++i) {
        long x0 = zbar_symbol_get_loc_x(symbol, i), y0 = zbar_symbol_get_loc_y(symbol, i);
        long x1 = zbar_symbol_get_loc_x(symbol, (i + 1) % 4);
        long y1 = zbar_symbol_get_loc_y(symbol, (i + 1) % 4);
        winding += x0 * y1 - x1 * y0;
    }
    if (winding > 0)
        return failure("zbar read the symbol only mirrored: the grid is drawn transposed or flipped");
    if (zbar_symbol_get_orientation(symbol) != ZBAR_ORIENT_UP)
        return failure("zbar read the symbol only rotated: the finder patterns are not at "
                       "top-left, top-right and bottom-left");

    DecodeResult r;
    r.ok = true;
    const char* bytes = zbar_symbol_get_data(symbol);
    unsigned length = zbar_symbol_get_data_length(symbol);
    r.data.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                  reinterpret_cast<const std::uint8_t*>(bytes) + length);
    return r;
}

}  // namespace

DecodeResult decodeImage(const GreyImage& image) {
    return decode(image, true);
}

DecodeResult decodeImageAsText(const GreyImage& image) {
    return decode(image, false);
}

std::vector<std::vector<std::uint8_t>> decodeEverySymbol(const GreyImage& image, bool asText) {
    std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbar_image_scanner_create());
    std::unique_ptr<zbar_image_t, ImageDeleter> zimage(zbar_image_create());
    if (!scanner || !zimage)
        throw std::runtime_error("zbar: cannot create an image scanner");
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    if (!asText)
        zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width),
                        static_cast<unsigned>(image.height));
    zbar_image_set_data(zimage.get(), image.pixels.data(), image.pixels.size(), nullptr);
    if (zbar_scan_image(scanner.get(), zimage.get()) < 0)
        throw std::runtime_error("zbar: scan error");
    std::vector<std::vector<std::uint8_t>> found;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage.get()); s; s = zbar_symbol_next(s)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(zbar_symbol_get_data(s));
        found.emplace_back(bytes, bytes + zbar_symbol_get_data_length(s));
    }
    return found;
}

DecodeResult decodeSymbol(int side, const ModulePredicate& isDark, int scale, int border) {
    return decodeImage(renderSymbol(side, isDark, scale, border));
}

DecodeResult decodeSymbol(int side, const std::vector<bool>& darkRowMajor, int scale, int border) {
    return decodeImage(renderSymbol(side, darkRowMajor, scale, border));
}

}  // namespace qrtest
