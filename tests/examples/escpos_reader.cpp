// SPDX-License-Identifier: MIT
// Reads back what a receipt printer would print from an ESC/POS byte stream
// of the commands the thermal example sends (ESC @, GS v 0 raster images in
// normal density, ESC d), stacks its raster bands into one image and has zbar
// decode it; prints the decoded bytes on standard output and the image's size
// on standard error ("raster 384 x 370"). Any other command fails.
//
//   escpos_reader DOTS < stream
//
// DOTS: the printer's width; every band must be exactly that wide.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "zbar_reader.hpp"

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "escpos_reader: " << why << "\n";
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: escpos_reader DOTS < stream");
    const int dots = std::atoi(argv[1]);
    const std::vector<unsigned char> s((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

    qrtest::GreyImage image;
    image.width = dots;
    std::size_t i = 0;
    bool reset = false, fed = false;
    auto need = [&](std::size_t n, const char* what) {
        if (s.size() - i < n) fail(std::string("stream ends inside ") + what);
    };
    while (i < s.size()) {
        if (fed) fail("bytes after the final feed");
        need(2, "a command");
        if (s[i] == 0x1B && s[i + 1] == '@') {
            if (i != 0) fail("ESC @ not at the start");
            reset = true;
            i += 2;
        } else if (s[i] == 0x1D && s[i + 1] == 'v') {
            need(8, "a GS v 0 header");
            if (s[i + 2] != '0' || s[i + 3] != 0) fail("GS v other than 0 in normal density");
            const int widthBytes = s[i + 4] | s[i + 5] << 8, rows = s[i + 6] | s[i + 7] << 8;
            if (widthBytes * 8 != dots) fail("a band " + std::to_string(widthBytes * 8) + " dots wide");
            if (rows == 0) fail("a band of no rows");
            i += 8;
            need(std::size_t(widthBytes) * rows, "a band's data");
            for (int r = 0; r < rows; ++r, ++image.height)
                for (int x = 0; x < dots; ++x, (x % 8 == 0 ? ++i : i))
                    image.pixels.push_back((s[i] & (0x80u >> (x % 8))) != 0 ? 0 : 255);  // set: burnt
        } else if (s[i] == 0x1B && s[i + 1] == 'd') {
            need(3, "ESC d");
            fed = true;
            i += 3;
        } else {
            fail("unknown command at byte " + std::to_string(i));
        }
    }
    if (!reset || !fed) fail("no ESC @ at the start or no ESC d at the end");
    std::cerr << "raster " << image.width << " x " << image.height << "\n";
    const qrtest::DecodeResult r = qrtest::decodeImage(image);
    if (!r.ok) fail(r.error);
    std::fwrite(r.data.data(), 1, r.data.size(), stdout);
    return 0;
}
