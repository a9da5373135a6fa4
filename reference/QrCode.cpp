// SPDX-License-Identifier: MIT
#include "QrCode.hpp"

#include <algorithm>
#include <bitset>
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

using Grid = std::vector<std::vector<bool>>;

// Row y of a grid, checked once, by the container, for every column below
// size: the loops over it then index within the row directly.
template <class Row>
Row& checkedRow(std::vector<Row>& grid, int y, int size) {
    Row& row = grid.at(idx(y));
    static_cast<void>(row.at(idx(size - 1)));
    return row;
}

template <class Row>
const Row& checkedRow(const std::vector<Row>& grid, int y, int size) {
    const Row& row = grid.at(idx(y));
    static_cast<void>(row.at(idx(size - 1)));
    return row;
}

// Flips every module that is not a function module and that the pattern
// inverts. One loop per pattern, so the choice of pattern stays outside it.
template <class Pattern>
void flipData(Grid& modules, const Grid& functionModules, int size, Pattern inverts) {
    for (int y = 0; y < size; y++) {
        std::vector<bool>& row = checkedRow(modules, y, size);
        const std::vector<bool>& function = checkedRow(functionModules, y, size);
        for (int x = 0; x < size; x++) {
            if (inverts(x, y) && !function[idx(x)])
                row[idx(x)].flip();
        }
    }
}

// What the penalty rules count in a grid, rows and columns together.
struct PenaltyCounts {
    int fiveWindows = 0;  // windows of five equal modules in a line
    int runs = 0;         // runs of five or more equal modules
    int blocks = 0;       // 2x2 blocks of one colour, overlapping ones each
    int finders = 0;      // finder-like windows of eleven modules
    int dark = 0;         // dark modules
};

template <std::size_t W>
int countOf(const std::bitset<W>& bits) {
    return static_cast<int>(bits.count());
}

// Bits 0 to count - 1 set, for 1 <= count <= W.
template <std::size_t W>
std::bitset<W> lowBits(std::size_t count) {
    return ~std::bitset<W>() >> (W - count);
}

// Each row becomes a bit set of W >= size bits, bit x = module x, dark = 1,
// and each rule is counted on whole sets at once: bit x of an intermediate
// set stands for the window of modules that starts at column x, along the
// row or down the column. Shifting a row right by k brings module x + k to
// bit x; the row k places down holds module (x, y + k) at bit x.
template <std::size_t W>
PenaltyCounts countPenaltyFeatures(const Grid& modules, int size) {
    using Line = std::bitset<W>;
    const std::size_t n = idx(size);
    PenaltyCounts c;
    std::vector<Line> rows(n);
    for (std::size_t y = 0; y < n; y++) {
        const std::vector<bool>& row = checkedRow(modules, static_cast<int>(y), size);
        for (std::size_t base = 0; base < n; base += 64) {
            // 64 modules at a time, the first in bit 0.
            const std::size_t count = std::min<std::size_t>(64, n - base);
            unsigned long long word = 0;
            for (std::size_t k = 0; k < count; k++)
                word |= static_cast<unsigned long long>(row[base + k]) << k;
            rows[y] |= Line(word) << base;
        }
        c.dark += countOf(rows[y]);
    }
    // A window of a given length lies inside the symbol if it starts at 0 to n - length.
    const Line inside = lowBits<W>(n);
    const Line pairStarts = lowBits<W>(n - 1);
    const Line fiveStarts = lowBits<W>(n - 4);
    const Line elevenStarts = lowBits<W>(n - 10);

    // Finder-like windows of eleven: four light modules, then the core dark,
    // light, three dark, light, dark; or the core, then four light. The first
    // module tells the two apart, so no window is counted twice.
    const auto finders = [](const Line& lightFour, const Line& coreAfterFour, const Line& core,
                            const Line& lightFourAfterSeven) {
        return countOf((lightFour & coreAfterFour) | (core & lightFourAfterSeven));
    };

    // Rows. A run's first window of five is one whose predecessor is not one.
    for (const Line& r : rows) {
        const Line same = ~(r ^ (r >> 1));  // module x equals module x + 1
        const Line fives = same & (same >> 1) & (same >> 2) & (same >> 3) & fiveStarts;
        c.fiveWindows += countOf(fives);
        c.runs += countOf(fives & ~(fives << 1));

        const Line light = ~r;
        const Line core =
            r & (light >> 1) & (r >> 2) & (r >> 3) & (r >> 4) & (light >> 5) & (r >> 6);
        const Line lightFour = light & (light >> 1) & (light >> 2) & (light >> 3);
        c.finders +=
            finders(lightFour & elevenStarts, core >> 4, core & elevenStarts, lightFour >> 7);
    }

    // Columns, one row position of every column at a time.
    Line previousFives;  // no window starts above the first row
    for (std::size_t y = 0; y + 4 < n; y++) {
        Line fives = inside;
        for (std::size_t k = 0; k < 4; k++)
            fives &= ~(rows[y + k] ^ rows[y + k + 1]);
        c.fiveWindows += countOf(fives);
        c.runs += countOf(fives & ~previousFives);
        previousFives = fives;
    }
    const auto core = [&rows](std::size_t y) {
        return rows[y] & ~rows[y + 1] & rows[y + 2] & rows[y + 3] & rows[y + 4] & ~rows[y + 5] &
               rows[y + 6];
    };
    const auto lightFour = [&rows, &inside](std::size_t y) {
        return ~(rows[y] | rows[y + 1] | rows[y + 2] | rows[y + 3]) & inside;
    };
    for (std::size_t y = 0; y + 10 < n; y++)
        c.finders += finders(lightFour(y), core(y + 4), core(y), lightFour(y + 7));

    // 2x2 blocks: the module below, the one to the right and the one below that.
    for (std::size_t y = 0; y + 1 < n; y++) {
        const Line& r = rows[y];
        const Line sameBelow = ~(r ^ rows[y + 1]);  // module (x, y) equals (x, y + 1)
        c.blocks += countOf(sameBelow & (sameBelow >> 1) & ~(r ^ (r >> 1)) & pairStarts);
    }
    return c;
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

QrCode QrCode::encodeText(const char* text, int version, const Ecc& level, int mask) {
    const std::vector<QrSegment> segments = QrSegment::makeSegments(text);
    return encodeSegments(segments, level, version, version, mask, false);
}

QrCode QrCode::encodeBinary(const std::vector<std::uint8_t>& data, const Ecc& level, int mask) {
    const std::vector<QrSegment> segments{QrSegment::makeBytes(data)};
    return encodeSegments(segments, level, 1, 40, mask, true);
}

QrCode QrCode::encodeTextOptimally(const char* text, const Ecc& level, int firstVersion,
                                   int lastVersion, int mask) {
    if (!(1 <= firstVersion && firstVersion <= lastVersion && lastVersion <= 40) || mask < -1 ||
        mask > 7)
        throw "Invalid value";
    // The split changes only where the count widths do: versions 1-9, 10-26, 27-40.
    std::vector<QrSegment> segments;
    int splitGroup = -1;
    for (int version = firstVersion; version <= lastVersion; version++) {
        const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
        if (group != splitGroup) {
            segments = QrSegment::makeSegmentsOptimally(text, version);
            splitGroup = group;
        }
        const int used = QrSegment::getTotalBits(segments, version);
        if (used != -1 && used <= getNumDataCodewords(version, level) * 8)
            return encodeSegments(segments, level, version, version, mask, false);
    }
    throw "Data too long";
}

QrCode QrCode::encodeEci(long designator, const std::vector<std::uint8_t>& data,
                         const Ecc& level, int firstVersion, int lastVersion, int mask) {
    const std::vector<QrSegment> segments{QrSegment::makeEci(designator),
                                          QrSegment::makeBytes(data)};
    return encodeSegments(segments, level, firstVersion, lastVersion, mask, false);
}

namespace {

// The one mode of a structured-append message, as makeSegments would choose
// it for the whole of it: 0 numeric, 1 alphanumeric, 2 byte.
int messageMode(const std::vector<std::uint8_t>& data) {
    bool numeric = true;
    bool alphanumeric = true;
    for (std::uint8_t byte : data) {
        const char one[2] = {static_cast<char>(byte), '\0'};
        numeric = numeric && byte != 0 && QrSegment::isNumeric(one);
        alphanumeric = alphanumeric && byte != 0 && QrSegment::isAlphanumeric(one);
    }
    return numeric ? 0 : alphanumeric ? 1 : 2;
}

const QrSegment::Mode& modeNumbered(int mode) {
    return mode == 0 ? QrSegment::Mode::NUMERIC
                     : mode == 1 ? QrSegment::Mode::ALPHANUMERIC : QrSegment::Mode::BYTE;
}

// Characters of the mode that one symbol holds after its 20-bit header and
// the segment's mode and count: 3 digits in 10 bits (1 in 4, 2 in 7), 2
// characters in 11 (1 in 6), a byte in 8.
std::size_t charactersPerSymbol(int mode, int version, const QrCode::Ecc& level) {
    const int ccbits = modeNumbered(mode).numCharCountBits(version);
    const int bits = QrCode::getNumDataCodewords(version, level) * 8 - 20 - 4 - ccbits;
    if (bits <= 0)
        return 0;
    const std::size_t b = static_cast<std::size_t>(bits);
    std::size_t k = mode == 0   ? 3 * (b / 10) + (b % 10 >= 7 ? 2 : b % 10 >= 4 ? 1 : 0)
                    : mode == 1 ? 2 * (b / 11) + (b % 11 >= 6 ? 1 : 0)
                                : b / 8;
    // Within every version's capacity the count fits its field; keep it so.
    return std::min(k, (static_cast<std::size_t>(1) << ccbits) - 1);
}

}  // namespace

int QrCode::getStructuredAppendCount(const std::vector<std::uint8_t>& data, int version,
                                     const Ecc& level) {
    if (version < 1 || version > 40)
        throw "Version number out of range";
    const std::size_t k = charactersPerSymbol(messageMode(data), version, level);
    if (data.empty())
        return 1;
    if (k == 0 || (data.size() + k - 1) / k > 16)
        throw "Data too long";
    return static_cast<int>((data.size() + k - 1) / k);
}

std::pair<std::size_t, std::size_t> QrCode::getStructuredAppendPart(
    const std::vector<std::uint8_t>& data, int version, const Ecc& level, int index) {
    const int count = getStructuredAppendCount(data, version, level);
    if (index < 0 || index >= count)
        throw "Value out of range";
    const std::size_t k = charactersPerSymbol(messageMode(data), version, level);
    const std::size_t offset = k * static_cast<std::size_t>(index);
    return {offset, std::min(k, data.size() - offset)};
}

QrCode QrCode::encodeStructuredAppendPart(const std::vector<std::uint8_t>& data, int version,
                                          const Ecc& level, int index, int mask) {
    const int count = getStructuredAppendCount(data, version, level);
    const std::pair<std::size_t, std::size_t> part =
        getStructuredAppendPart(data, version, level, index);
    std::uint8_t parity = 0;
    for (std::uint8_t byte : data)
        parity ^= byte;
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(part.first);
    const std::vector<std::uint8_t> bytes(first, first + static_cast<std::ptrdiff_t>(part.second));
    const int mode = messageMode(data);
    const std::string chars(bytes.begin(), bytes.end());
    const std::vector<QrSegment> segments{
        QrSegment::makeStructuredAppend(index, count, parity),
        mode == 0   ? QrSegment::makeNumeric(chars.c_str())
        : mode == 1 ? QrSegment::makeAlphanumeric(chars.c_str())
                    : QrSegment::makeBytes(bytes)};
    return encodeSegments(segments, level, version, version, mask, false);
}

std::vector<QrCode> QrCode::encodeStructuredAppend(const std::vector<std::uint8_t>& data,
                                                   int version, const Ecc& level, int mask) {
    const int count = getStructuredAppendCount(data, version, level);
    std::vector<QrCode> symbols;
    symbols.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++)
        symbols.push_back(encodeStructuredAppendPart(data, version, level, i, mask));
    return symbols;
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
    // Each row built light, word by word: copying one light row costs more.
    modules.reserve(idx(size));
    functionModules.reserve(idx(size));
    for (int y = 0; y < size; y++) {
        modules.emplace_back(idx(size), false);
        functionModules.emplace_back(idx(size), false);
    }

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
        // j and j + 1 are tested against the size: the loop indexes directly.
        for (std::size_t j = 0; j < coefficients.size(); j++) {
            coefficients[j] = multiply(coefficients[j], root);
            if (j + 1 < coefficients.size())
                coefficients[j] ^= coefficients[j + 1];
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
        // Both hold degree entries: the loop indexes them directly.
        for (std::size_t j = 0; j < result.size(); j++)
            result[j] ^= multiply(coefficients[j], factor);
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

// Inline: every function module passes through here, and the format
// information ten times a symbol. Only this file calls it.
inline void QrCode::setFunctionModule(int x, int y, bool dark) {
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
    const auto flip = [this](auto inverts) { flipData(modules, functionModules, size, inverts); };
    switch (mask) {
        case 0: flip([](int x, int y) { return (x + y) % 2 == 0; }); break;
        case 1: flip([](int, int y) { return y % 2 == 0; }); break;
        case 2: flip([](int x, int) { return x % 3 == 0; }); break;
        case 3: flip([](int x, int y) { return (x + y) % 3 == 0; }); break;
        case 4: flip([](int x, int y) { return (x / 3 + y / 2) % 2 == 0; }); break;
        case 5: flip([](int x, int y) { return x * y % 2 + x * y % 3 == 0; }); break;
        case 6: flip([](int x, int y) { return (x * y % 2 + x * y % 3) % 2 == 0; }); break;
        case 7: flip([](int x, int y) { return ((x + y) % 2 + x * y % 3) % 2 == 0; }); break;
        default: throw "Assertion error";
    }
}

int QrCode::getPenaltyScore() const {
    // The fewest whole 64-bit words that hold a row (177 modules at most):
    // one up to version 11, two up to version 27, three beyond.
    const PenaltyCounts c = size <= 64    ? countPenaltyFeatures<64>(modules, size)
                            : size <= 128 ? countPenaltyFeatures<128>(modules, size)
                                          : countPenaltyFeatures<192>(modules, size);
    // A run of L >= 5 holds L - 4 windows of five: PENALTY_N1 + (L - 5) is one
    // for each window and PENALTY_N1 - 1 more for the run.
    int result = c.fiveWindows + (PENALTY_N1 - 1) * c.runs;
    result += PENALTY_N2 * c.blocks;
    result += PENALTY_N3 * c.finders;

    // Imbalance: every 5 % of dark share beyond 45 % to 55 %, or part of it.
    const int total = size * size;
    for (int k = 0; c.dark * 20 < (9 - k) * total || c.dark * 20 > (11 + k) * total; k++)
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
