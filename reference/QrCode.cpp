// SPDX-License-Identifier: MIT
#include "QrCode.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <utility>

#include "BitBuffer.hpp"

namespace tessel {

namespace {

std::size_t idx(int i) {
    // A negative index becomes a huge one, which .at() refuses.
    return static_cast<std::size_t>(i);
}

// Side of a symbol, checked before the multiplication can overflow.
int sideOf(int version) {
    if (version < 1 || version > 40)
        throw "Value out of range";
    return version * 4 + 17;
}

bool getBit(long x, int i) {
    return ((x >> i) & 1) != 0;
}

}  // namespace

/*---- Levels and tables ----*/

const QrCode::Ecc QrCode::Ecc::LOW(0, 1);
const QrCode::Ecc QrCode::Ecc::MEDIUM(1, 0);
const QrCode::Ecc QrCode::Ecc::QUARTILE(2, 3);
const QrCode::Ecc QrCode::Ecc::HIGH(3, 2);

QrCode::Ecc::Ecc(int ordinal, int formatBits) : ordinal(ordinal), formatBits(formatBits) {}

// Error-correction codewords of all blocks together, by level and version.
const std::array<std::array<std::int16_t, 41>, 4> QrCode::NUM_ERROR_CORRECTION_CODEWORDS{{
    {{-1, 7, 10, 15, 20, 26, 36, 40, 48, 60, 72, 80, 96, 104, 120, 132, 144, 168, 180, 196,
      224, 224, 252, 270, 300, 312, 336, 360, 390, 420, 450, 480, 510, 540, 570, 570, 600,
      630, 660, 720, 750}},
    {{-1, 10, 16, 26, 36, 48, 64, 72, 88, 110, 130, 150, 176, 198, 216, 240, 280, 308, 338,
      364, 416, 442, 476, 504, 560, 588, 644, 700, 728, 784, 812, 868, 924, 980, 1036, 1064,
      1120, 1204, 1260, 1316, 1372}},
    {{-1, 13, 22, 36, 52, 72, 96, 108, 132, 160, 192, 224, 260, 288, 320, 360, 408, 448, 504,
      546, 600, 644, 690, 750, 810, 870, 952, 1020, 1050, 1140, 1200, 1290, 1350, 1440, 1530,
      1590, 1680, 1770, 1860, 1950, 2040}},
    {{-1, 17, 28, 44, 64, 88, 112, 130, 156, 192, 224, 264, 308, 352, 384, 432, 480, 532, 588,
      650, 700, 750, 816, 900, 960, 1050, 1110, 1200, 1260, 1350, 1440, 1530, 1620, 1710, 1800,
      1890, 1980, 2100, 2220, 2310, 2430}},
}};

const std::array<std::array<std::int8_t, 41>, 4> QrCode::NUM_ERROR_CORRECTION_BLOCKS{{
    {{-1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8, 8, 9, 9, 10, 12, 12, 12,
      13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25}},
    {{-1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21,
      23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49}},
    {{-1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20, 23, 23, 25, 27,
      29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68}},
    {{-1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25, 25, 34, 30, 32,
      35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81}},
}};

/*---- Factories ----*/

QrCode QrCode::encodeText(const char* text, int version, const Ecc& level) {
    const std::vector<QrSegment> segments = QrSegment::makeSegments(text);
    return encodeSegments(segments, level, version, version, -1, false);
}

QrCode QrCode::encodeBinary(const std::vector<std::uint8_t>& data, const Ecc& level) {
    const std::vector<QrSegment> segments{QrSegment::makeBytes(data)};
    return encodeSegments(segments, level, 1, 40, -1, true);
}

QrCode QrCode::encodeSegments(const std::vector<QrSegment>& segments, const Ecc& level,
                              int firstVersion, int lastVersion, int mask, bool boostLevel) {
    if (!(1 <= firstVersion && firstVersion <= lastVersion && lastVersion <= 40) || mask < -1 ||
        mask > 7)
        throw "Invalid value";

    // The smallest version in range that holds the data. A count too wide for
    // its field (-1) counts as too long: a later version may widen the field.
    int version = firstVersion;
    int used;
    for (;;) {
        const int capacity = getNumDataCodewords(version, level) * 8;
        used = QrSegment::getTotalBits(segments, version);
        if (used != -1 && used <= capacity)
            break;
        if (version >= lastVersion)
            throw "Data too long";
        version++;
    }

    // Raise the level as far as the data still fit at the chosen version.
    const Ecc* finalLevel = &level;
    if (boostLevel) {
        for (const Ecc* candidate : {&Ecc::MEDIUM, &Ecc::QUARTILE, &Ecc::HIGH}) {
            if (used <= getNumDataCodewords(version, *candidate) * 8)
                finalLevel = candidate;
        }
    }
    const int capacity = getNumDataCodewords(version, *finalLevel) * 8;

    BitBuffer bb;
    for (const QrSegment& seg : segments) {
        bb.appendBits(static_cast<std::uint32_t>(seg.mode.modeBits), 4);
        bb.appendBits(static_cast<std::uint32_t>(seg.numChars),
                      seg.mode.numCharCountBits(version));
        bb.appendData(seg);
    }

    bb.appendBits(0, std::min(4, capacity - bb.getBitLength()));
    bb.appendBits(0, (8 - bb.getBitLength() % 8) % 8);
    for (std::uint32_t pad = 0xEC; bb.getBitLength() < capacity; pad ^= 0xEC ^ 0x11)
        bb.appendBits(pad, 8);
    if (bb.getBitLength() % 8 != 0)
        throw "Assertion error";

    return QrCode(version, *finalLevel, bb.getBytes(), mask);
}

/*---- Capacities ----*/

int QrCode::getNumRawDataModules(int version) {
    if (version < 1 || version > 40)
        throw "Version number out of range";
    int result = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int numAlign = version / 7 + 2;
        result -= (25 * numAlign - 10) * numAlign - 55;
        if (version >= 7)
            result -= 36;
    }
    return result;
}

int QrCode::getNumDataCodewords(int version, const Ecc& level) {
    if (version < 1 || version > 40)
        throw "Version number out of range";
    return getNumRawDataModules(version) / 8 -
           NUM_ERROR_CORRECTION_CODEWORDS.at(idx(level.ordinal)).at(idx(version));
}

/*---- Construction ----*/

QrCode::QrCode(int version, const Ecc& level, const std::vector<std::uint8_t>& dataCodewords,
               int mask)
    : version(version), size(sideOf(version)), errorCorrectionLevel(level), mask(0) {
    if (mask < -1 || mask > 7)
        throw "Value out of range";
    const std::vector<bool> row(idx(size), false);
    modules.assign(idx(size), row);
    functionModules.assign(idx(size), row);

    drawFunctionPatterns();
    const std::vector<std::uint8_t> allCodewords = appendErrorCorrection(dataCodewords);
    drawCodewords(allCodewords);
    this->mask = handleConstructorMasking(mask);
}

QrCode::QrCode(const QrCode& qr, int mask)
    : version(qr.version), size(qr.size), errorCorrectionLevel(qr.errorCorrectionLevel),
      mask(0) {
    if (mask < -1 || mask > 7)
        throw "Mask value out of range";
    modules = qr.modules;
    functionModules = qr.functionModules;
    applyMask(qr.mask);  // back to the unmasked grid, qr's format bits still drawn
    this->mask = handleConstructorMasking(mask);
}

int QrCode::getModule(int x, int y) const {
    return (0 <= x && x < size && 0 <= y && y < size && modules.at(idx(y)).at(idx(x))) ? 1 : 0;
}

int QrCode::getMask() const {
    return mask;
}

/*---- Error correction ----*/

QrCode::ReedSolomonGenerator::ReedSolomonGenerator(int degree) {
    if (degree < 1 || degree > 255)
        throw "Degree out of range";
    coefficients.assign(idx(degree), 0);
    coefficients.at(idx(degree - 1)) = 1;

    // Multiply by (x - r^i) for i = 0 .. degree-1, r = 0x02; the leading term is dropped.
    std::uint8_t root = 1;
    for (int i = 0; i < degree; i++) {
        for (std::size_t j = 0; j < coefficients.size(); j++) {
            coefficients.at(j) = multiply(coefficients.at(j), root);
            if (j + 1 < coefficients.size())
                coefficients.at(j) ^= coefficients.at(j + 1);
        }
        root = multiply(root, 0x02);
    }
}

std::vector<std::uint8_t> QrCode::ReedSolomonGenerator::getRemainder(
    const std::vector<std::uint8_t>& data) const {
    std::vector<std::uint8_t> result(coefficients.size(), 0);
    for (const std::uint8_t b : data) {
        const std::uint8_t factor = static_cast<std::uint8_t>(b ^ result.at(0));
        result.erase(result.begin());
        result.push_back(0);
        for (std::size_t j = 0; j < result.size(); j++)
            result.at(j) ^= multiply(coefficients.at(j), factor);
    }
    return result;
}

std::uint8_t QrCode::ReedSolomonGenerator::multiply(std::uint8_t x, std::uint8_t y) {
    // Russian-peasant multiplication, most significant bit of y first.
    int z = 0;
    for (int i = 7; i >= 0; i--) {
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        if (((y >> i) & 1) != 0)
            z ^= x;
    }
    if ((z >> 8) != 0)
        throw "Assertion error";
    return static_cast<std::uint8_t>(z);
}

std::vector<std::uint8_t> QrCode::appendErrorCorrection(
    const std::vector<std::uint8_t>& data) const {
    if (data.size() != idx(getNumDataCodewords(version, errorCorrectionLevel)))
        throw "Invalid argument";

    const int numBlocks =
        NUM_ERROR_CORRECTION_BLOCKS.at(idx(errorCorrectionLevel.ordinal)).at(idx(version));
    const int totalEcc =
        NUM_ERROR_CORRECTION_CODEWORDS.at(idx(errorCorrectionLevel.ordinal)).at(idx(version));
    if (totalEcc % numBlocks != 0)
        throw "Assertion error";
    const int blockEccLen = totalEcc / numBlocks;
    const int rawCodewords = getNumRawDataModules(version) / 8;
    const int shortBlockLen = rawCodewords / numBlocks;
    const int numShortBlocks = numBlocks - rawCodewords % numBlocks;

    // Split into blocks of equal length: short blocks carry a placeholder
    // byte where the long ones have their last data codeword.
    const ReedSolomonGenerator rs(blockEccLen);
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t k = 0;
    for (int i = 0; i < numBlocks; i++) {
        const int dataLen = shortBlockLen - blockEccLen + (i < numShortBlocks ? 0 : 1);
        std::vector<std::uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(k),
                                        data.begin() + static_cast<std::ptrdiff_t>(k + idx(dataLen)));
        k += idx(dataLen);
        const std::vector<std::uint8_t> ecc = rs.getRemainder(block);
        if (i < numShortBlocks)
            block.push_back(0);
        block.insert(block.end(), ecc.begin(), ecc.end());
        blocks.push_back(std::move(block));
    }

    // Column by column across the blocks, skipping the placeholders.
    std::vector<std::uint8_t> result;
    for (int c = 0; c <= shortBlockLen; c++) {
        for (int j = 0; j < numBlocks; j++) {
            if (c != shortBlockLen - blockEccLen || j >= numShortBlocks)
                result.push_back(blocks.at(idx(j)).at(idx(c)));
        }
    }
    if (result.size() != idx(rawCodewords))
        throw "Assertion error";
    return result;
}

/*---- Layout ----*/

void QrCode::setFunctionModule(int x, int y, bool dark) {
    modules.at(idx(y)).at(idx(x)) = dark;
    functionModules.at(idx(y)).at(idx(x)) = true;
}

void QrCode::drawFunctionPatterns() {
    for (int i = 0; i < size; i++) {
        setFunctionModule(6, i, i % 2 == 0);
        setFunctionModule(i, 6, i % 2 == 0);
    }

    drawFinderPattern(3, 3);
    drawFinderPattern(size - 4, 3);
    drawFinderPattern(3, size - 4);

    // The three corners that hold finder patterns get no alignment pattern.
    const std::vector<int> alignPos = getAlignmentPatternPositions(version);
    const int numAlign = static_cast<int>(alignPos.size());
    for (int i = 0; i < numAlign; i++) {
        for (int j = 0; j < numAlign; j++) {
            if ((i == 0 && j == 0) || (i == 0 && j == numAlign - 1) ||
                (i == numAlign - 1 && j == 0))
                continue;
            drawAlignmentPattern(alignPos.at(idx(i)), alignPos.at(idx(j)));
        }
    }

    drawFormatBits(0);  // placeholder: marks the format areas before the codewords go in
    drawVersion();
}

void QrCode::drawFinderPattern(int x, int y) {
    for (int dy = -4; dy <= 4; dy++) {
        for (int dx = -4; dx <= 4; dx++) {
            const int dist = std::max(std::abs(dx), std::abs(dy));
            const int xx = x + dx;
            const int yy = y + dy;
            if (0 <= xx && xx < size && 0 <= yy && yy < size)
                setFunctionModule(xx, yy, dist != 2 && dist != 4);
        }
    }
}

std::vector<int> QrCode::getAlignmentPatternPositions(int version) {
    if (version < 1 || version > 40)
        throw "Version number out of range";
    std::vector<int> result;
    if (version == 1)
        return result;
    const int numAlign = version / 7 + 2;
    // Version 32 is the one exception to the even-step formula.
    const int step =
        (version == 32) ? 26 : (version * 4 + numAlign * 2 + 1) / (numAlign * 2 - 2) * 2;
    for (int i = 0, pos = version * 4 + 10; i < numAlign - 1; i++, pos -= step)
        result.insert(result.begin(), pos);
    result.insert(result.begin(), 6);
    return result;
}

void QrCode::drawAlignmentPattern(int x, int y) {
    for (int dy = -2; dy <= 2; dy++) {
        for (int dx = -2; dx <= 2; dx++)
            setFunctionModule(x + dx, y + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
}

void QrCode::drawFormatBits(int mask) {
    // BCH(15,5) code of level and mask, then the fixed XOR mask.
    const int data = errorCorrectionLevel.formatBits << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; i++)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    if ((bits >> 15) != 0)
        throw "Assertion error";

    // First copy, around the top-left finder.
    for (int i = 0; i <= 5; i++)
        setFunctionModule(8, i, getBit(bits, i));
    setFunctionModule(8, 7, getBit(bits, 6));
    setFunctionModule(8, 8, getBit(bits, 7));
    setFunctionModule(7, 8, getBit(bits, 8));
    for (int i = 9; i < 15; i++)
        setFunctionModule(14 - i, 8, getBit(bits, i));

    // Second copy, split between the other two finders.
    for (int i = 0; i < 8; i++)
        setFunctionModule(size - 1 - i, 8, getBit(bits, i));
    for (int i = 8; i < 15; i++)
        setFunctionModule(8, size - 15 + i, getBit(bits, i));
    setFunctionModule(8, size - 8, true);  // the dark module
}

void QrCode::drawVersion() {
    if (version < 7)
        return;
    // BCH(18,6) code of the version.
    int rem = version;
    for (int i = 0; i < 12; i++)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const long bits = static_cast<long>(version) << 12 | rem;
    if ((bits >> 18) != 0)
        throw "Assertion error";

    for (int i = 0; i < 18; i++) {
        const bool bit = getBit(bits, i);
        const int a = size - 11 + i % 3;
        const int b = i / 3;
        setFunctionModule(a, b, bit);
        setFunctionModule(b, a, bit);
    }
}

void QrCode::drawCodewords(const std::vector<std::uint8_t>& allCodewords) {
    if (allCodewords.size() != idx(getNumRawDataModules(version) / 8))
        throw "Invalid argument";

    const std::size_t totalBits = allCodewords.size() * 8;
    std::size_t i = 0;
    // Column pairs from the right, skipping the vertical timing column.
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        for (int vert = 0; vert < size; vert++) {
            for (int j = 0; j < 2; j++) {
                const int x = right - j;
                const bool upward = ((right & 2) == 0) ^ (x < 6);
                const int y = upward ? size - 1 - vert : vert;
                if (!functionModules.at(idx(y)).at(idx(x)) && i < totalBits) {
                    modules.at(idx(y)).at(idx(x)) =
                        getBit(allCodewords.at(i >> 3), 7 - static_cast<int>(i & 7));
                    i++;
                }
                // The remainder modules past the last codeword stay light.
            }
        }
    }
    if (i != totalBits)
        throw "Assertion error";
}

/*---- Masking ----*/

void QrCode::applyMask(int mask) {
    if (mask < 0 || mask > 7)
        throw "Mask value out of range";
    for (int y = 0; y < size; y++) {
        std::vector<bool>& row = modules.at(idx(y));
        const std::vector<bool>& function = functionModules.at(idx(y));
        for (int x = 0; x < size; x++) {
            bool invert;
            switch (mask) {
                case 0: invert = (x + y) % 2 == 0; break;
                case 1: invert = y % 2 == 0; break;
                case 2: invert = x % 3 == 0; break;
                case 3: invert = (x + y) % 3 == 0; break;
                case 4: invert = (x / 3 + y / 2) % 2 == 0; break;
                case 5: invert = x * y % 2 + x * y % 3 == 0; break;
                case 6: invert = (x * y % 2 + x * y % 3) % 2 == 0; break;
                case 7: invert = ((x + y) % 2 + x * y % 3) % 2 == 0; break;
                default: throw "Assertion error";
            }
            const bool flip = invert && !function.at(idx(x));
            row.at(idx(x)) = row.at(idx(x)) != flip;
        }
    }
}

int QrCode::getPenaltyScore() const {
    int result = 0;

    // Runs of five or more of one colour, in rows and then in columns.
    for (int y = 0; y < size; y++) {
        const std::vector<bool>& row = modules.at(idx(y));
        bool colour = row.at(0);
        int run = 1;
        for (int x = 1; x < size; x++) {
            if (row.at(idx(x)) != colour) {
                colour = row.at(idx(x));
                run = 1;
            } else {
                run++;
                if (run == 5)
                    result += PENALTY_N1;
                else if (run > 5)
                    result++;
            }
        }
    }
    for (int x = 0; x < size; x++) {
        bool colour = modules.at(0).at(idx(x));
        int run = 1;
        for (int y = 1; y < size; y++) {
            if (modules.at(idx(y)).at(idx(x)) != colour) {
                colour = modules.at(idx(y)).at(idx(x));
                run = 1;
            } else {
                run++;
                if (run == 5)
                    result += PENALTY_N1;
                else if (run > 5)
                    result++;
            }
        }
    }

    // 2x2 blocks of one colour, overlapping ones counted separately.
    for (int y = 0; y < size - 1; y++) {
        const std::vector<bool>& row = modules.at(idx(y));
        const std::vector<bool>& below = modules.at(idx(y + 1));
        for (int x = 0; x < size - 1; x++) {
            const bool colour = row.at(idx(x));
            if (colour == row.at(idx(x + 1)) && colour == below.at(idx(x)) &&
                colour == below.at(idx(x + 1)))
                result += PENALTY_N2;
        }
    }

    // 1:1:3:1:1 patterns with four light modules on one side, in the last
    // eleven modules of a row or column (the newest in bit 0).
    for (int y = 0; y < size; y++) {
        const std::vector<bool>& row = modules.at(idx(y));
        int window = 0;
        for (int x = 0; x < size; x++) {
            window = ((window << 1) & 0x7FF) | (row.at(idx(x)) ? 1 : 0);
            if (x >= 10 && (window == 0x05D || window == 0x5D0))
                result += PENALTY_N3;
        }
    }
    for (int x = 0; x < size; x++) {
        int window = 0;
        for (int y = 0; y < size; y++) {
            window = ((window << 1) & 0x7FF) | (modules.at(idx(y)).at(idx(x)) ? 1 : 0);
            if (y >= 10 && (window == 0x05D || window == 0x5D0))
                result += PENALTY_N3;
        }
    }

    // Imbalance: every 5 % of dark share beyond 45 % to 55 %, or part of it.
    int dark = 0;
    for (const std::vector<bool>& row : modules)
        dark += static_cast<int>(std::count(row.begin(), row.end(), true));
    const int total = size * size;
    for (int k = 0; dark * 20 < (9 - k) * total || dark * 20 > (11 + k) * total; k++)
        result += PENALTY_N4;
    return result;
}

int QrCode::handleConstructorMasking(int mask) {
    if (mask == -1) {
        // Strictly lower wins, so ties go to the lower mask number.
        int minPenalty = INT_MAX;
        for (int i = 0; i < 8; i++) {
            drawFormatBits(i);
            applyMask(i);
            const int penalty = getPenaltyScore();
            if (penalty < minPenalty) {
                mask = i;
                minPenalty = penalty;
            }
            applyMask(i);  // XOR: a second application undoes the first
        }
    }
    if (mask < 0 || mask > 7)
        throw "Assertion error";
    drawFormatBits(mask);
    applyMask(mask);
    return mask;
}

/*---- SVG ----*/

std::string QrCode::toSvgString(int border) const {
    if (border < 0)
        throw "Border must be non-negative";
    if (border > (INT_MAX - size) / 2)
        throw "Value out of range";
    const int width = size + border * 2;

    std::ostringstream sb;
    sb.imbue(std::locale::classic());  // plain digits whatever the global locale
    sb << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    sb << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
          "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
    sb << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " << width
       << " " << width << "\">\n";
    sb << "\t<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\" stroke-width=\"0\"/>\n";
    sb << "\t<path d=\"";
    // The margin never holds a dark module: only the symbol itself is scanned.
    bool head = true;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            if (getModule(x, y) == 1) {
                if (!head)
                    sb << " ";
                head = false;
                sb << "M" << (x + border) << "," << (y + border) << "h1v1h-1z";
            }
        }
    }
    sb << "\" fill=\"#000000\" stroke-width=\"0\"/>\n";
    sb << "</svg>\n";
    return sb.str();
}

}  // namespace tessel
