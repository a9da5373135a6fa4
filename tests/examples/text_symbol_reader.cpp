// SPDX-License-Identifier: MIT
// Reads a symbol that an example printed as text back into a module grid,
// checks its 4-module quiet zone and has zbar decode it; prints the decoded
// bytes unchanged on standard output, and the symbol's side and its text on
// standard error ("side 29: ...").
//
//   text_symbol_reader FORMAT < printed-symbol
//
// FORMAT: blocks-light  UTF-8 half blocks, two rows a line, ink = light module
//         blocks-dark   the same, ink = dark module
//         pairs         one line a row, "##" dark and "  " light (trailing
//                       spaces may have been lost on the way)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "zbar_reader.hpp"

namespace {

constexpr int QUIET_ZONE = 4;

using Grid = std::vector<std::vector<bool>>;  // [y][x], true dark

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "text_symbol_reader: " << why << "\n";
    std::exit(1);
}

// One line of half blocks as two rows of modules; ink marks `inkIsDark`.
void readHalfBlocks(const std::string& line, bool inkIsDark, Grid& grid) {
    std::vector<bool> upper, lower;
    for (std::size_t i = 0; i < line.size();) {
        bool top, bottom;
        if (line[i] == ' ') {
            top = bottom = false;
            i += 1;
        } else if (line.compare(i, 2, "\xE2\x96") == 0 && i + 2 < line.size()) {
            switch (static_cast<unsigned char>(line[i + 2])) {
                case 0x80: top = true, bottom = false; break;   // U+2580 upper half
                case 0x84: top = false, bottom = true; break;   // U+2584 lower half
                case 0x88: top = bottom = true; break;          // U+2588 full block
                default: fail("not a half block in \"" + line + "\"");
            }
            i += 3;
        } else {
            fail("unexpected character in \"" + line + "\"");
        }
        upper.push_back(top == inkIsDark);
        lower.push_back(bottom == inkIsDark);
    }
    grid.push_back(upper);
    grid.push_back(lower);
}

void readPairs(const std::string& line, Grid& grid) {
    std::vector<bool> row;
    for (std::size_t i = 0; i < line.size(); i += 2) {
        std::string pair = line.substr(i, 2);
        if (pair == "##")
            row.push_back(true);
        else if (pair == "  " || pair == " ")
            row.push_back(false);
        else
            fail("unexpected module \"" + pair + "\" in \"" + line + "\"");
    }
    grid.push_back(row);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string format = argc == 2 ? argv[1] : "";
    if (format != "blocks-light" && format != "blocks-dark" && format != "pairs") {
        std::cerr << "usage: text_symbol_reader blocks-light|blocks-dark|pairs < symbol\n";
        return 2;
    }

    Grid grid;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (format == "pairs")
            readPairs(line, grid);
        else
            readHalfBlocks(line, format == "blocks-dark", grid);
    }

    std::size_t width = 0;
    for (const auto& row : grid)
        width = std::max(width, row.size());
    if (format == "pairs") {
        for (auto& row : grid)
            row.resize(width, false);  // light modules lost from a line's end
    } else {
        for (const auto& row : grid)
            if (row.size() != width)
                fail("the lines differ in length");
        // An odd number of rows leaves the last half line beyond the symbol.
        if (grid.size() == width + 1) {
            for (bool dark : grid.back())
                if (dark)
                    fail("dark modules below the last row");
            grid.pop_back();
        }
    }
    if (grid.size() != width || width <= 2 * QUIET_ZONE)
        fail("not a square grid with room for a quiet zone: " + std::to_string(width) +
             " columns, " + std::to_string(grid.size()) + " rows");

    // Exactly four light modules on each side: the ring inside them starts with
    // the dark corners of the three finder patterns.
    const int side = static_cast<int>(width);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool inZone = x < QUIET_ZONE || y < QUIET_ZONE || x >= side - QUIET_ZONE ||
                          y >= side - QUIET_ZONE;
            if (inZone && grid[y][x])
                fail("dark module in the quiet zone at (" + std::to_string(x) + ", " +
                     std::to_string(y) + ")");
        }
    const int inner = side - QUIET_ZONE - 1;
    if (!grid[QUIET_ZONE][QUIET_ZONE] || !grid[QUIET_ZONE][inner] || !grid[inner][QUIET_ZONE])
        fail("the quiet zone is wider than " + std::to_string(QUIET_ZONE) + " modules");

    // The grid as printed, quiet zone and all, with no border added.
    const qrtest::DecodeResult result =
        qrtest::decodeSymbol(side, [&](int x, int y) { return grid[y][x]; }, 4, 0);
    if (!result.ok)
        fail(result.error);
    std::fwrite(result.data.data(), 1, result.data.size(), stdout);
    // For the caller's log, and for a test that needs the side.
    std::cerr << "side " << side - 2 * QUIET_ZONE << ": \"" << qrtest::escapeBytes(result.data)
              << "\"\n";
    return 0;
}
