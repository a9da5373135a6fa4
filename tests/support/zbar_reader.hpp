// SPDX-License-Identifier: MIT
// Test oracle: draws a symbol grid as a grey image and reads it back with zbar.
// Knows nothing of either encoder: a symbol is just a side and a dark predicate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sample_texts.hpp"  // escapeBytes, for failure messages

namespace qrtest {

// True where the module at column x, row y (0 <= x, y < side) is dark.
using ModulePredicate = std::function<bool(int x, int y)>;

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row after row; 0 dark, 255 light
};

struct DecodeResult {
    bool ok = false;
    std::string error;               // why decoding failed, when !ok
    std::vector<std::uint8_t> data;  // the symbol's bytes exactly, when ok
};

// The symbol with a light border of `border` modules, `scale` pixels a module.
GreyImage renderSymbol(int side, const ModulePredicate& isDark, int scale = 3, int border = 4);
GreyImage renderSymbol(int side, const std::vector<bool>& darkRowMajor, int scale = 3,
                       int border = 4);

// Exactly one QR symbol must be found; its bytes come back unconverted.
DecodeResult decodeImage(const GreyImage& image);
// The same, read as zbar shows text by default: in the character set that an
// ECI designator names, or that zbar guesses without one, converted to UTF-8.
DecodeResult decodeImageAsText(const GreyImage& image);

// Every QR symbol zbar finds, in the order it reports them, as text
// (asText) or raw bytes; no test of orientation. zbar joins the parts of a
// structured-append set that it finds complete into one symbol.
std::vector<std::vector<std::uint8_t>> decodeEverySymbol(const GreyImage& image, bool asText);

DecodeResult decodeSymbol(int side, const ModulePredicate& isDark, int scale = 3,
                          int border = 4);
DecodeResult decodeSymbol(int side, const std::vector<bool>& darkRowMajor, int scale = 3,
                          int border = 4);

}  // namespace qrtest
