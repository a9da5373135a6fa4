// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "QrCode.hpp"
#include "test_access.hpp"

using qrtest::thrownMessage;
using tessel::QrCode;
using Ecc = QrCode::Ecc;

namespace {

// "HELLO" at version 1, LOW: mask 2. zbarimg reads this picture as HELLO.
const char* const HELLO_V1[21] = {
    "#######..#..#.#######", "#.....#.#..#..#.....#", "#.###.#..#....#.###.#",
    "#.###.#.#..#..#.###.#", "#.###.#...###.#.###.#", "#.....#.###.#.#.....#",
    "#######.#.#.#.#######", "..........###........", "#####.####..##.#.#.#.",
    "#.#..#......#..#.####", "......#.####.#..##..#", ".#####.#..#....##....",
    ".##..##.####.#..#.#..", "........##.####..#.##", "#######.#.#.#.##..#.#",
    "#.....#..######..#..#", "#.###.#.#...#..#..#..", "#.###.#.#.#.#..#..#..",
    "#.###.#.#..#.#..#.#..", "#.....#.#.#....##.#.#", "#######.#..#.#..#.#..",
};

// Stops right after the viewBox origin, because the side length that follows depends on the
// border. The tests append it or compare this text as a prefix.
const char* const HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 ";

// The squares of the dark modules, in document order, as (x, y) from the path.
std::vector<std::pair<long, long>> squares(const std::string& svg) {
    // Walks the path data with pos on the 'M' of the next square. A document without a path gives
    // an empty list, which the callers notice by comparing sizes.
    std::vector<std::pair<long, long>> result;
    const std::string open = "<path d=\"";
    std::size_t pos = svg.find(open);
    if (pos == std::string::npos)
        return result;
    pos += open.size();
    const std::size_t end = svg.find('"', pos);
    while (pos < end) {
        std::size_t comma = 0;
        // stol reports how many characters it used, and the offsets build on that. For
        // "M2,2h1v1h-1z" comma is 1, so y starts at offset 3; next is 1, so the 8-character tail
        // starts at offset 4 and the square ends at 12.
        const long x = std::stol(svg.substr(pos + 1), &comma);
        std::size_t next = 0;
        const long y = std::stol(svg.substr(pos + 2 + comma), &next);
        EXPECT_EQ(svg.compare(pos + 2 + comma + next, 8, "h1v1h-1z"), 0);
        result.emplace_back(x, y);
        pos += 2 + comma + next + 8;
        // A space separates squares but does not follow the last one, so it is required only
        // before the closing quote is reached.
        if (pos < end) {
            EXPECT_EQ(svg[pos], ' ');
            pos++;
        }
    }
    return result;
}

TEST(SvgDocument, ExactTextOfASmallSymbol) {
    const QrCode qr = QrCode::encodeText("HELLO", 1, Ecc::LOW);
    // The picture holds for mask 2 only. Checking the mask first turns a changed choice into one
    // clear failure instead of a mismatch somewhere in the modules.
    ASSERT_EQ(qr.getMask(), 2);
    std::string path;
    // The expected path is built from the picture row by row, left to right, so the final
    // comparison also fixes the order of the squares.
    for (int y = 0; y < 21; y++) {
        for (int x = 0; x < 21; x++) {
            ASSERT_EQ(qr.getModule(x, y), HELLO_V1[y][x] == '#' ? 1 : 0) << x << "," << y;
            if (HELLO_V1[y][x] == '#') {
                if (!path.empty())
                    path += ' ';
                // The offset of 2 is the border passed to toSvgString below; the same border makes
                // the viewBox 21 + 2 * 2 = 25 wide.
                path += "M" + std::to_string(x + 2) + "," + std::to_string(y + 2) + "h1v1h-1z";
            }
        }
    }
    const std::string expected = std::string(HEAD) +
                                 "25 25\">\n"
                                 "\t<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\" "
                                 "stroke-width=\"0\"/>\n"
                                 "\t<path d=\"" +
                                 path +
                                 "\" fill=\"#000000\" stroke-width=\"0\"/>\n"
                                 "</svg>\n";
    EXPECT_EQ(qr.toSvgString(2), expected);
    // Checks the expected text built here against a literal, so a slip in the loop above cannot go
    // unnoticed.
    EXPECT_EQ(path.compare(0, 25, "M2,2h1v1h-1z M3,2h1v1h-1z"), 0);
}

TEST(SvgDocument, BorderOnlyShiftsTheSquaresAndWidensTheViewBox) {
    const QrCode qr = QrCode::encodeText("HELLO", 3, Ecc::QUARTILE);
    // getModule gives 1 for dark and 0 for light, so the sum is the number of squares the path
    // must contain.
    int dark = 0;
    for (int y = 0; y < qr.size; y++) {
        for (int x = 0; x < qr.size; x++)
            dark += qr.getModule(x, y);
    }
    const std::string plain = qr.toSvgString(0);
    const auto base = squares(plain);
    ASSERT_EQ(static_cast<int>(base.size()), dark);
    EXPECT_EQ(base.front(), std::make_pair(0L, 0L));  // a finder corner
    EXPECT_NE(plain.find("viewBox=\"0 0 29 29\">\n"), std::string::npos);

    struct Case {
        int border;
        const char* viewBox;
    };
    // The width is 29 + 2 * border. The last row is the largest border whose width still fits an
    // int: (2147483647 - 29) / 2 is 1073741809, and 29 + 2 * 1073741809 is exactly 2147483647.
    const Case cases[] = {{1, "0 0 31 31"},
                          {4, "0 0 37 37"},
                          {1000000, "0 0 2000029 2000029"},
                          {(INT_MAX - 29) / 2, "0 0 2147483647 2147483647"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        const std::string svg = qr.toSvgString(c.border);
        EXPECT_EQ(svg.compare(0, std::string(HEAD).size(), HEAD), 0);
        EXPECT_NE(svg.find(std::string("viewBox=\"") + c.viewBox + "\">\n"), std::string::npos);
        const auto shifted = squares(svg);
        // The sizes must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(shifted.size(), base.size());
        for (std::size_t i = 0; i < base.size(); i++) {
            ASSERT_EQ(shifted[i], std::make_pair(base[i].first + c.border, base[i].second + c.border));
        }
        // Six lines; only the rectangle and the path are indented, by one tab.
        EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
        EXPECT_NE(svg.find(">\n\t<rect width="), std::string::npos);
        EXPECT_NE(svg.find("/>\n\t<path d=\"M"), std::string::npos);
        EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n'), 6);
        EXPECT_EQ(std::count(svg.begin(), svg.end(), '\t'), 2);
    }
}

// The two messages tell the two limits apart. One step past the largest border gives 29 + 2 *
// 1073741810 = 2147483649, beyond INT_MAX, so it must be refused before the width is computed in
// an int. INT_MIN must be caught by its sign and INT_MAX by the width.
TEST(SvgDocument, BordersThatAreNegativeOrOverflowTheWidthAreRefused) {
    const QrCode qr = QrCode::encodeText("1234", 3, Ecc::LOW);
    EXPECT_EQ(thrownMessage([&] { qr.toSvgString(-1); }), "Border must be non-negative");
    EXPECT_EQ(thrownMessage([&] { qr.toSvgString(INT_MIN); }), "Border must be non-negative");
    EXPECT_EQ(thrownMessage([&] { qr.toSvgString((INT_MAX - 29) / 2 + 1); }),
              "Value out of range");
    EXPECT_EQ(thrownMessage([&] { qr.toSvgString(INT_MAX); }), "Value out of range");
}

}  // namespace
