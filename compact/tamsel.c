// Compact QR Code encoder, built for the one fixed version 3 (29 x 29 modules).
//
// Everything here works on memory the caller supplies or on this call's own
// stack: no heap, no writable static data, so every function is reentrant.
// Widths are explicit and every intermediate stays in range where int is
// 16 bits, so the same source runs on 8-bit microcontrollers.

#include "tamsel.h"

#include <stdlib.h>
#include <string.h>

namespace {

// ---- Fixed-version configuration ---------------------------------------------

constexpr uint8_t FIXED_VERSION = QRCODE_FIXED_VERSION;
constexpr uint8_t FIXED_SIZE = FIXED_VERSION * 4 + 17;  // 29
constexpr uint16_t NUM_RAW_DATA_MODULES = 567;
constexpr uint8_t NUM_CODEWORDS = NUM_RAW_DATA_MODULES >> 3;  // 70, plus 7 remainder bits

// Both indexed by format code (MEDIUM 0, LOW 1, HIGH 2, QUARTILE 3), never by level.
constexpr uint16_t NUM_ERROR_CORRECTION_CODEWORDS[4] = {26, 15, 44, 36};
constexpr uint8_t NUM_ERROR_CORRECTION_BLOCKS[4] = {1, 1, 2, 2};

// Largest per-block error-correction count over the four levels: sizes the
// generator array at compile time.
constexpr uint8_t maxEccPerBlock(uint8_t code) {
    return code == 4 ? 0
           : (NUM_ERROR_CORRECTION_CODEWORDS[code] / NUM_ERROR_CORRECTION_BLOCKS[code] >
                      maxEccPerBlock(static_cast<uint8_t>(code + 1))
                  ? static_cast<uint8_t>(NUM_ERROR_CORRECTION_CODEWORDS[code] /
                                         NUM_ERROR_CORRECTION_BLOCKS[code])
                  : maxEccPerBlock(static_cast<uint8_t>(code + 1)));
}
constexpr uint8_t MAX_ECC_PER_BLOCK = maxEccPerBlock(0);  // 26

// One entry per alignment row and column of the fixed version.
constexpr uint8_t NUM_ALIGNMENT_POSITIONS = FIXED_VERSION / 7 + 2;  // 2

constexpr uint8_t MODE_NUMERIC = QRCODE_MODE_NUMERIC;
constexpr uint8_t MODE_ALPHANUMERIC = QRCODE_MODE_ALPHANUMERIC;
constexpr uint8_t MODE_BYTE = QRCODE_MODE_BYTE;

constexpr int32_t PENALTY_N1 = 3;
constexpr int32_t PENALTY_N2 = 3;
constexpr int32_t PENALTY_N3 = 40;
constexpr int32_t PENALTY_N4 = 10;
constexpr int32_t LARGEST_PENALTY = 2147483647;  // INT32_MAX needs extra macros on some C++ libcs

// ---- Bit bucket: a bit buffer or a square bit grid over borrowed bytes -------

struct BitBucket {
    uint32_t bitsOrSide;  // bits written (buffer) or side in modules (grid)
    uint16_t capacity;    // bytes of the area
    uint8_t *data;
};

constexpr uint16_t bb_getBufferSizeBytes(uint32_t bits) {
    return static_cast<uint16_t>((bits + 7) >> 3);
}

constexpr uint16_t bb_getGridSizeBytes(uint8_t side) {
    return static_cast<uint16_t>((static_cast<uint32_t>(side) * side + 7) / 8);
}

constexpr uint16_t DATA_BUFFER_BYTES = bb_getBufferSizeBytes(NUM_RAW_DATA_MODULES);  // 71
constexpr uint16_t FIXED_GRID_BYTES = bb_getGridSizeBytes(FIXED_SIZE);               // 106

void bb_initBuffer(BitBucket *bitBuffer, uint8_t *data, int32_t capacityBytes) {
    bitBuffer->bitsOrSide = 0;
    bitBuffer->capacity = static_cast<uint16_t>(capacityBytes);
    bitBuffer->data = data;
    memset(data, 0, bitBuffer->capacity);
}

void bb_initGrid(BitBucket *bitGrid, uint8_t *data, uint8_t side) {
    bitGrid->bitsOrSide = side;
    bitGrid->capacity = bb_getGridSizeBytes(side);
    bitGrid->data = data;
    memset(data, 0, bitGrid->capacity);
}

void bb_appendBits(BitBucket *bitBuffer, uint32_t value, uint8_t length) {
    uint32_t offset = bitBuffer->bitsOrSide;
    for (int8_t i = static_cast<int8_t>(length - 1); i >= 0; i--, offset++) {
        uint8_t bit = static_cast<uint8_t>((value >> i) & 1u);
        bitBuffer->data[offset >> 3] |= static_cast<uint8_t>(bit << (7 - (offset & 7)));
    }
    bitBuffer->bitsOrSide = offset;
}

// y * side + x never exceeds 254 * 255 + 255 for 8-bit operands, so 16 bits
// hold it exactly; that keeps the per-module cost low on 8-bit cores.
uint16_t bb_offset(const BitBucket *bitGrid, uint8_t x, uint8_t y) {
    return static_cast<uint16_t>(static_cast<uint16_t>(y) *
                                     static_cast<uint8_t>(bitGrid->bitsOrSide) +
                                 x);
}

// 0x80 >> (offset & 7) in three constant shifts: a core without a barrel
// shifter would otherwise loop once per bit position.
uint8_t bb_bitMask(uint16_t offset) {
    uint8_t mask = (offset & 4u) != 0 ? 0x08u : 0x80u;
    if ((offset & 2u) != 0) {
        mask = static_cast<uint8_t>(mask >> 2);
    }
    if ((offset & 1u) != 0) {
        mask = static_cast<uint8_t>(mask >> 1);
    }
    return mask;
}

void bb_setBit(BitBucket *bitGrid, uint8_t x, uint8_t y, bool on) {
    uint16_t offset = bb_offset(bitGrid, x, y);
    uint8_t mask = bb_bitMask(offset);
    if (on) {
        bitGrid->data[offset >> 3] |= mask;
    } else {
        bitGrid->data[offset >> 3] &= static_cast<uint8_t>(~mask);
    }
}

// The module's bit is moved to the top by constant shifts, as in bb_bitMask;
// written out here because this is the encoder's most frequent call.
bool bb_getBit(const BitBucket *bitGrid, uint8_t x, uint8_t y) {
    uint16_t offset = bb_offset(bitGrid, x, y);
    uint8_t byte = bitGrid->data[offset >> 3];
    if ((offset & 4u) != 0) {
        byte = static_cast<uint8_t>(byte << 4);
    }
    if ((offset & 2u) != 0) {
        byte = static_cast<uint8_t>(byte << 2);
    }
    if ((offset & 1u) != 0) {
        byte = static_cast<uint8_t>(byte << 1);
    }
    return (byte & 0x80u) != 0;
}

// Writing back old XOR false changes nothing, so only a true invert touches
// the byte, and then a flip in place is the same as read, XOR and write.
void bb_invertBit(BitBucket *bitGrid, uint8_t x, uint8_t y, bool invert) {
    if (invert) {
        uint16_t offset = bb_offset(bitGrid, x, y);
        bitGrid->data[offset >> 3] ^= bb_bitMask(offset);
    }
}

// ---- Data encoding -------------------------------------------------------------

int8_t getAlphanumeric(int8_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<int8_t>(c - 'A' + 10);
    }
    // Compared one by one: a switch over these codes becomes a lookup table,
    // which an AVR build keeps in RAM.
    if (c == ' ') return 36;
    if (c == '$') return 37;
    if (c == '%') return 38;
    if (c == '*') return 39;
    if (c == '+') return 40;
    if (c == '-') return 41;
    if (c == '.') return 42;
    if (c == '/') return 43;
    if (c == ':') return 44;
    return -1;
}

// Characters are compared as signed 8-bit values, so bytes 0x80 and above
// are neither digits nor alphanumeric.
bool isNumeric(const uint8_t *text, uint16_t length) {
    while (length != 0) {
        length--;
        int8_t c = static_cast<int8_t>(text[length]);
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool isAlphanumeric(const uint8_t *text, uint16_t length) {
    while (length != 0) {
        length--;
        if (getAlphanumeric(static_cast<int8_t>(text[length])) == -1) {
            return false;
        }
    }
    return true;
}

// Character-count widths packed as nine 3-bit fields (width - 8, 7 meaning 16);
// built for version 3, only the group for versions 1 to 9 is ever read.
int8_t getModeBits(uint8_t version, uint8_t mode) {
    (void)version;
    uint8_t width = static_cast<uint8_t>(((0x07BBB80AUL >> (3u * mode)) & 7u) + 8u);
    if (width == 15) {
        width = 16;
    }
    return static_cast<int8_t>(width);
}

// Bits of mode indicator, count and data for a text of this length.
uint32_t getSegmentBits(uint8_t mode, uint16_t length) {
    uint32_t bits = 4u + static_cast<uint8_t>(getModeBits(FIXED_VERSION, mode));
    if (mode == MODE_NUMERIC) {
        uint8_t rest = static_cast<uint8_t>(length % 3);  // 1 or 2 digits take 4 or 7 bits
        bits += 10u * static_cast<uint32_t>(length / 3) + (rest != 0 ? rest * 3u + 1u : 0u);
    } else if (mode == MODE_ALPHANUMERIC) {
        bits += 11u * static_cast<uint32_t>(length / 2) + 6u * (length % 2);
    } else {
        bits += 8u * static_cast<uint32_t>(length);
    }
    return bits;
}

// Appends one segment for the whole text, in the first mode that holds every
// byte. Refuses (-1, nothing appended) when the segment would exceed
// capacityBits, so the data buffer is never written past.
int8_t encodeDataCodewords(BitBucket *dataCodewords, const uint8_t *text, uint16_t length,
                           uint8_t version, uint16_t capacityBits) {
    uint8_t mode = MODE_BYTE;
    if (isNumeric(text, length)) {
        mode = MODE_NUMERIC;
    } else if (isAlphanumeric(text, length)) {
        mode = MODE_ALPHANUMERIC;
    }
    if (getSegmentBits(mode, length) > capacityBits) {
        return -1;
    }

    bb_appendBits(dataCodewords, static_cast<uint32_t>(1u) << mode, 4);
    bb_appendBits(dataCodewords, length, static_cast<uint8_t>(getModeBits(version, mode)));

    if (mode == MODE_NUMERIC) {
        uint16_t accumData = 0;
        uint8_t accumCount = 0;
        for (uint16_t i = 0; i < length; i++) {
            accumData = static_cast<uint16_t>(accumData * 10u + (text[i] - '0'));
            accumCount++;
            if (accumCount == 3) {
                bb_appendBits(dataCodewords, accumData, 10);
                accumData = 0;
                accumCount = 0;
            }
        }
        if (accumCount > 0) {
            bb_appendBits(dataCodewords, accumData, static_cast<uint8_t>(accumCount * 3 + 1));
        }
    } else if (mode == MODE_ALPHANUMERIC) {
        uint16_t accumData = 0;
        uint8_t accumCount = 0;
        for (uint16_t i = 0; i < length; i++) {
            accumData = static_cast<uint16_t>(accumData * 45u +
                                              getAlphanumeric(static_cast<int8_t>(text[i])));
            accumCount++;
            if (accumCount == 2) {
                bb_appendBits(dataCodewords, accumData, 11);
                accumData = 0;
                accumCount = 0;
            }
        }
        if (accumCount > 0) {
            bb_appendBits(dataCodewords, accumData, 6);
        }
    } else {
        for (uint16_t i = 0; i < length; i++) {
            bb_appendBits(dataCodewords, text[i], 8);
        }
    }
    return static_cast<int8_t>(mode);
}

// ---- Error correction: Reed-Solomon over GF(2^8) modulo 0x11D -----------------

// The bits of y are taken from the top by shifting y itself, and z >> 7 is
// 0 or 1 (z stays below 256), so no step needs a variable shift or a
// multiplication, both slow on 8-bit cores.
uint8_t rs_multiply(uint8_t x, uint8_t y) {
    uint16_t z = 0;
    for (uint8_t i = 0; i < 8; i++) {
        z = static_cast<uint16_t>(z << 1);
        if ((z & 0x100u) != 0) {
            z ^= 0x11Du;
        }
        if ((y & 0x80u) != 0) {
            z ^= x;
        }
        y = static_cast<uint8_t>(y << 1);
    }
    return static_cast<uint8_t>(z);
}

// Generator of the given degree, highest power first, leading 1 not stored.
void rs_init(uint8_t degree, uint8_t *coeff) {
    memset(coeff, 0, degree);
    coeff[degree - 1] = 1;
    uint16_t root = 1;
    for (uint8_t i = 0; i < degree; i++) {
        for (uint8_t j = 0; j < degree; j++) {
            coeff[j] = rs_multiply(coeff[j], static_cast<uint8_t>(root));
            if (j + 1 < degree) {
                coeff[j] ^= coeff[j + 1];
            }
        }
        root = static_cast<uint16_t>((root << 1) ^ ((root >> 7) * 0x11Du));
    }
}

// Remainder written straight into its interleaved places result[k * stride],
// which must be zero on entry.
void rs_getRemainder(uint8_t degree, const uint8_t *coeff, const uint8_t *data, uint8_t length,
                     uint8_t *result, uint8_t stride) {
    for (uint8_t i = 0; i < length; i++) {
        uint8_t factor = static_cast<uint8_t>(data[i] ^ result[0]);
        for (uint8_t j = 1; j < degree; j++) {
            result[static_cast<uint16_t>(j - 1) * stride] = result[static_cast<uint16_t>(j) * stride];
        }
        result[static_cast<uint16_t>(degree - 1) * stride] = 0;
        for (uint8_t j = 0; j < degree; j++) {
            result[static_cast<uint16_t>(j) * stride] ^= rs_multiply(coeff[j], factor);
        }
    }
}

void performErrorCorrection(uint8_t version, uint8_t formatCode, BitBucket *data) {
    (void)version;
    uint8_t numBlocks = NUM_ERROR_CORRECTION_BLOCKS[formatCode];
    uint8_t eccPerBlock =
        static_cast<uint8_t>(NUM_ERROR_CORRECTION_CODEWORDS[formatCode] / numBlocks);
    uint8_t dataPerBlock = static_cast<uint8_t>(NUM_CODEWORDS / numBlocks - eccPerBlock);

    uint8_t result[DATA_BUFFER_BYTES];
    memset(result, 0, sizeof result);

    uint8_t generator[MAX_ECC_PER_BLOCK];
    rs_init(eccPerBlock, generator);

    uint16_t index = 0;
    for (uint8_t i = 0; i < dataPerBlock; i++) {
        for (uint8_t blockNum = 0; blockNum < numBlocks; blockNum++) {
            result[index++] = data->data[static_cast<uint16_t>(blockNum) * dataPerBlock + i];
        }
    }
    for (uint8_t blockNum = 0; blockNum < numBlocks; blockNum++) {
        rs_getRemainder(eccPerBlock, generator,
                        data->data + static_cast<uint16_t>(blockNum) * dataPerBlock, dataPerBlock,
                        result + index + blockNum, numBlocks);
    }

    memcpy(data->data, result, sizeof result);
    data->bitsOrSide = NUM_RAW_DATA_MODULES;
}

// ---- Symbol layout --------------------------------------------------------------

int32_t max(int32_t a, int32_t b) {
    return b < a ? a : b;
}

void setFunctionModule(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y,
                       bool on) {
    bb_setBit(modules, x, y, on);
    bb_setBit(isFunction, x, y, true);
}

// 7 x 7 finder with its light separator ring, clipped to the grid.
void drawFinderPattern(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y) {
    uint8_t size = static_cast<uint8_t>(modules->bitsOrSide);
    for (int8_t dy = -4; dy <= 4; dy++) {
        for (int8_t dx = -4; dx <= 4; dx++) {
            int32_t dist = max(abs(dy), abs(dx));
            int16_t xx = static_cast<int16_t>(x + dx);
            int16_t yy = static_cast<int16_t>(y + dy);
            if (0 <= xx && xx < size && 0 <= yy && yy < size) {
                setFunctionModule(modules, isFunction, static_cast<uint8_t>(xx),
                                  static_cast<uint8_t>(yy), dist != 2 && dist != 4);
            }
        }
    }
}

void drawAlignmentPattern(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y) {
    for (int8_t dy = -2; dy <= 2; dy++) {
        for (int8_t dx = -2; dx <= 2; dx++) {
            setFunctionModule(modules, isFunction, static_cast<uint8_t>(x + dx),
                              static_cast<uint8_t>(y + dy), max(abs(dy), abs(dx)) != 1);
        }
    }
}

// Both copies of the BCH(15,5) format word, plus the dark module. Writes all
// 31 modules every time, so a later call fully replaces an earlier one.
void drawFormatBits(BitBucket *modules, BitBucket *isFunction, uint8_t formatCode, uint8_t mask) {
    uint8_t size = static_cast<uint8_t>(modules->bitsOrSide);
    uint16_t data = static_cast<uint16_t>((formatCode << 3) | mask);
    uint16_t rem = data;
    for (uint8_t i = 0; i < 10; i++) {
        rem = static_cast<uint16_t>((rem << 1) ^ ((rem >> 9) * 0x537u));
    }
    uint16_t bits = static_cast<uint16_t>(((data << 10) | rem) ^ 0x5412u);

    for (uint8_t i = 0; i <= 5; i++) {
        setFunctionModule(modules, isFunction, 8, i, ((bits >> i) & 1u) != 0);
    }
    setFunctionModule(modules, isFunction, 8, 7, ((bits >> 6) & 1u) != 0);
    setFunctionModule(modules, isFunction, 8, 8, ((bits >> 7) & 1u) != 0);
    setFunctionModule(modules, isFunction, 7, 8, ((bits >> 8) & 1u) != 0);
    for (uint8_t i = 9; i < 15; i++) {
        setFunctionModule(modules, isFunction, static_cast<uint8_t>(14 - i), 8,
                          ((bits >> i) & 1u) != 0);
    }

    for (uint8_t i = 0; i < 8; i++) {
        setFunctionModule(modules, isFunction, static_cast<uint8_t>(size - 1 - i), 8,
                          ((bits >> i) & 1u) != 0);
    }
    for (uint8_t i = 8; i < 15; i++) {
        setFunctionModule(modules, isFunction, 8, static_cast<uint8_t>(size - 15 + i),
                          ((bits >> i) & 1u) != 0);
    }

    setFunctionModule(modules, isFunction, 8, static_cast<uint8_t>(size - 8), true);
}

// Version information exists only from version 7 on; the fixed version has none.
void drawVersion(BitBucket *modules, BitBucket *isFunction, uint8_t version) {
    (void)modules;
    (void)isFunction;
    (void)version;
}

void drawFunctionPatterns(BitBucket *modules, BitBucket *isFunction, uint8_t version,
                          uint8_t formatCode) {
    uint8_t size = static_cast<uint8_t>(modules->bitsOrSide);

    for (uint8_t i = 0; i < size; i++) {
        setFunctionModule(modules, isFunction, 6, i, i % 2 == 0);
        setFunctionModule(modules, isFunction, i, 6, i % 2 == 0);
    }

    drawFinderPattern(modules, isFunction, 3, 3);
    drawFinderPattern(modules, isFunction, static_cast<uint8_t>(size - 4), 3);
    drawFinderPattern(modules, isFunction, 3, static_cast<uint8_t>(size - 4));

    if (version > 1) {
        uint8_t alignCount = static_cast<uint8_t>(version / 7 + 2);
        uint8_t step = version == 32
                           ? 26
                           : static_cast<uint8_t>((version * 4u + alignCount * 2u + 1u) /
                                                  (2u * alignCount - 2u) * 2u);
        // Sized for the fixed version, the only version this pipeline draws.
        uint8_t alignPosition[NUM_ALIGNMENT_POSITIONS];
        alignPosition[0] = 6;
        uint8_t pos = static_cast<uint8_t>(version * 4u + 17u - 7u);
        for (uint8_t i = static_cast<uint8_t>(alignCount - 1); i >= 1; i--) {
            alignPosition[i] = pos;
            pos = static_cast<uint8_t>(pos - step);
        }
        for (uint8_t i = 0; i < alignCount; i++) {
            for (uint8_t j = 0; j < alignCount; j++) {
                if ((i == 0 && j == 0) || (i == 0 && j == alignCount - 1) ||
                    (i == alignCount - 1 && j == 0)) {
                    continue;  // taken by a finder
                }
                drawAlignmentPattern(modules, isFunction, alignPosition[i], alignPosition[j]);
            }
        }
    }

    drawFormatBits(modules, isFunction, formatCode, 0);
    drawVersion(modules, isFunction, version);
}

// Zigzag placement over column pairs from the right, skipping function modules.
void drawCodewords(BitBucket *modules, BitBucket *isFunction, BitBucket *codewords) {
    uint32_t bitLength = codewords->bitsOrSide;
    uint8_t *data = codewords->data;
    uint8_t size = static_cast<uint8_t>(modules->bitsOrSide);
    uint32_t i = 0;

    for (int16_t right = static_cast<int16_t>(size - 1); right >= 1; right -= 2) {
        if (right == 6) {
            right = 5;  // the vertical timing column is never part of a pair
        }
        for (uint8_t vert = 0; vert < size; vert++) {
            for (uint8_t j = 0; j < 2; j++) {
                uint8_t x = static_cast<uint8_t>(right - j);
                bool upward = ((right & 2) == 0) ^ (x < 6);
                uint8_t y = upward ? static_cast<uint8_t>(size - 1 - vert) : vert;
                if (!bb_getBit(isFunction, x, y) && i < bitLength) {
                    bb_setBit(modules, x, y, ((data[i >> 3] >> (7 - (i & 7))) & 1u) != 0);
                    i++;
                }
            }
        }
    }
}

// ---- Masking and penalty ---------------------------------------------------------

// (x * y) mod 3 from x mod 3 and y mod 3.
uint8_t productMod3(uint8_t xMod3, uint8_t yMod3) {
    uint8_t product = static_cast<uint8_t>(xMod3 * yMod3);  // 0, 1, 2 or 4
    return product == 4 ? 1 : product;
}

// XOR is its own inverse: a second call with the same mask restores the grid.
//
// Per module this is the encoder's hottest loop (17 calls per symbol), so it
// avoids what 8-bit cores do slowly: the function grid is read in row-major
// order by moving a one-bit mask (both grids have the same side), and the
// conditions use x and y modulo 3 and the parity of x / 3 kept as counters
// instead of dividing, with (x * y) mod 3 = (x mod 3) * (y mod 3) mod 3.
void applyMask(BitBucket *modules, BitBucket *isFunction, uint8_t mask) {
    uint8_t size = static_cast<uint8_t>(modules->bitsOrSide);
    const uint8_t *function = isFunction->data;
    uint16_t index = 0;
    uint8_t bit = 0x80;
    uint8_t yMod3 = 0;
    for (uint8_t y = 0; y < size; y++) {
        uint8_t xMod3 = 0;
        uint8_t xThirdOdd = 0;  // (x / 3) mod 2
        for (uint8_t x = 0; x < size; x++) {
            if ((function[index] & bit) == 0) {
                bool invert;
                switch (mask) {
                    case 0: invert = ((x ^ y) & 1u) == 0; break;
                    case 1: invert = (y & 1u) == 0; break;
                    case 2: invert = xMod3 == 0; break;
                    case 3: invert = xMod3 + yMod3 == 0 || xMod3 + yMod3 == 3; break;
                    case 4: invert = (xThirdOdd ^ ((y >> 1) & 1u)) == 0; break;
                    case 5: invert = (x & y & 1u) == 0 && (xMod3 == 0 || yMod3 == 0); break;
                    case 6: invert = (((x & y) + productMod3(xMod3, yMod3)) & 1u) == 0; break;
                    case 7: invert = (((x ^ y) + productMod3(xMod3, yMod3)) & 1u) == 0; break;
                    default: invert = false; break;
                }
                bb_invertBit(modules, x, y, invert);
            }
            bit = static_cast<uint8_t>(bit >> 1);
            if (bit == 0) {
                bit = 0x80;
                index++;
            }
            if (++xMod3 == 3) {
                xMod3 = 0;
                xThirdOdd ^= 1u;
            }
        }
        if (++yMod3 == 3) {
            yMod3 = 0;
        }
    }
}

int32_t getPenaltyScore(BitBucket *modules) {
    int32_t result = 0;
    uint8_t size = static_cast<uint8_t>(modules->bitsOrSide);

    // Two passes, rows then columns, each applying every rule that looks
    // along its direction: an 8-bit core then walks the grid twice per score,
    // with few enough live values to keep them in registers. Rows are read by
    // moving a one-bit mask (index, bit) instead of addressing each module
    // anew, and the row above by a second mask one row behind. The sum is the
    // same in any order.
    const uint8_t *data = modules->data;
    uint16_t index = 0;
    uint8_t bit = 0x80;
    uint16_t upperIndex = 0;
    uint8_t upperBit = 0x80;
    uint16_t black = 0;
    for (uint8_t y = 0; y < size; y++) {
        bool runColor = false;
        uint8_t runLength = 0;
        uint16_t window = 0;
        bool colorL = false;
        bool colorUL = false;
        for (uint8_t x = 0; x < size; x++) {
            bool color = (data[index] & bit) != 0;
            bit = static_cast<uint8_t>(bit >> 1);
            if (bit == 0) {
                bit = 0x80;
                index++;
            }

            // Runs of five or more of one colour: 3, and 1 per extra module.
            if (x == 0 || color != runColor) {
                runColor = color;
                runLength = 1;
            } else if (++runLength == 5) {
                result += PENALTY_N1;
            } else if (runLength > 5) {
                result++;
            }

            // 2 x 2 squares, each counted at its bottom-right module, whose
            // left and upper-left modules are the previous step's.
            if (y > 0) {
                bool colorUR = (data[upperIndex] & upperBit) != 0;
                upperBit = static_cast<uint8_t>(upperBit >> 1);
                if (upperBit == 0) {
                    upperBit = 0x80;
                    upperIndex++;
                }
                if (x > 0 && color == colorUL && color == colorUR && color == colorL) {
                    result += PENALTY_N2;
                }
                colorUL = colorUR;
            }
            colorL = color;

            // Finder-like windows of eleven modules, the newest in bit 0.
            window = static_cast<uint16_t>(((window << 1) & 0x7FFu) | (color ? 1u : 0u));
            if (x >= 10 && (window == 0x05D || window == 0x5D0)) {
                result += PENALTY_N3;
            }

            if (color) {
                black++;
            }
        }
    }
    // Columns: runs and finder-like windows down each column.
    for (uint8_t x = 0; x < size; x++) {
        bool runColor = false;
        uint8_t runLength = 0;
        uint16_t window = 0;
        for (uint8_t y = 0; y < size; y++) {
            bool color = bb_getBit(modules, x, y);
            if (y == 0 || color != runColor) {
                runColor = color;
                runLength = 1;
            } else if (++runLength == 5) {
                result += PENALTY_N1;
            } else if (runLength > 5) {
                result++;
            }
            window = static_cast<uint16_t>(((window << 1) & 0x7FFu) | (color ? 1u : 0u));
            if (y >= 10 && (window == 0x05D || window == 0x5D0)) {
                result += PENALTY_N3;
            }
        }
    }

    // Balance: 10 points per 5 % step outside 45 % to 55 % dark. Compared in
    // 32 bits, since 20 * total overflows 16 bits for large sides.
    uint16_t total = static_cast<uint16_t>(static_cast<uint16_t>(size) * size);
    for (uint16_t k = 0; static_cast<uint32_t>(black) * 20u < static_cast<uint32_t>(9u - k) * total ||
                         static_cast<uint32_t>(black) * 20u > static_cast<uint32_t>(11u + k) * total;
         k++) {
        result += PENALTY_N4;
    }
    return result;
}

// The four fields every call records, on success and on refusal alike.
void storeHeader(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc) {
    qrcode->version = version;
    qrcode->size = static_cast<uint8_t>(version * 4u + 17u);
    qrcode->ecc = ecc;
    qrcode->modules = modules;
}

}  // namespace

// ---- Public interface -----------------------------------------------------------

uint16_t qrcode_getBufferSize(uint8_t version) {
    return bb_getGridSizeBytes(static_cast<uint8_t>(version * 4u + 17u));
}

int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data) {
    size_t length = strlen(data);
    // A length beyond 16 bits would be encoded as a shorter text; refuse it.
    // Shifting twice by 8 stays defined (and warning-free) where size_t is 16 bits.
    if (((length >> 8) >> 8) != 0) {
        storeHeader(qrcode, modules, version, ecc);
        return -1;
    }
    return qrcode_initBytes(qrcode, modules, version, ecc, reinterpret_cast<const uint8_t *>(data),
                            static_cast<uint16_t>(length));
}

int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length) {
    storeHeader(qrcode, modules, version, ecc);
    // Tables, capacity and layout are those of the fixed version alone, and the
    // grid buffer holds one fixed-version symbol: refuse anything else.
    if (version != FIXED_VERSION || ecc > 3) {
        return -1;
    }
    uint8_t size = qrcode->size;
    uint8_t formatCode = static_cast<uint8_t>((0xB1u >> (2u * ecc)) & 3u);
    uint16_t dataCapacity =
        static_cast<uint16_t>(NUM_CODEWORDS - NUM_ERROR_CORRECTION_CODEWORDS[formatCode]);
    uint32_t capacityBits = static_cast<uint32_t>(dataCapacity) * 8u;

    uint8_t codewordBytes[DATA_BUFFER_BYTES];
    BitBucket codewords;
    bb_initBuffer(&codewords, codewordBytes, static_cast<int32_t>(sizeof codewordBytes));

    int8_t mode = encodeDataCodewords(&codewords, data, length, FIXED_VERSION,
                                      static_cast<uint16_t>(capacityBits));
    if (mode < 0) {
        return -1;
    }
    qrcode->mode = static_cast<uint8_t>(mode);

    uint32_t padding = capacityBits - codewords.bitsOrSide;
    if (padding > 4) {
        padding = 4;
    }
    bb_appendBits(&codewords, 0, static_cast<uint8_t>(padding));
    bb_appendBits(&codewords, 0, static_cast<uint8_t>((8u - (codewords.bitsOrSide & 7u)) & 7u));
    for (uint8_t padByte = 0xEC; codewords.bitsOrSide < capacityBits; padByte ^= 0xFD) {
        bb_appendBits(&codewords, padByte, 8);
    }

    BitBucket modulesGrid;
    bb_initGrid(&modulesGrid, modules, size);

    uint8_t isFunctionGridBytes[FIXED_GRID_BYTES];
    BitBucket isFunctionGrid;
    bb_initGrid(&isFunctionGrid, isFunctionGridBytes, size);

    drawFunctionPatterns(&modulesGrid, &isFunctionGrid, FIXED_VERSION, formatCode);
    performErrorCorrection(FIXED_VERSION, formatCode, &codewords);
    drawCodewords(&modulesGrid, &isFunctionGrid, &codewords);

    // Each trial is scored with its own format information drawn, and undone
    // in place; ties keep the lower mask number.
    uint8_t mask = 0;
    int32_t minPenalty = LARGEST_PENALTY;
    for (uint8_t i = 0; i < 8; i++) {
        drawFormatBits(&modulesGrid, &isFunctionGrid, formatCode, i);
        applyMask(&modulesGrid, &isFunctionGrid, i);
        int32_t penalty = getPenaltyScore(&modulesGrid);
        if (penalty < minPenalty) {
            mask = i;
            minPenalty = penalty;
        }
        applyMask(&modulesGrid, &isFunctionGrid, i);
    }
    qrcode->mask = mask;

    drawFormatBits(&modulesGrid, &isFunctionGrid, formatCode, mask);
    applyMask(&modulesGrid, &isFunctionGrid, mask);
    return 0;
}

bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y) {
    if (x >= qrcode->size || y >= qrcode->size) {
        return false;
    }
    BitBucket modulesGrid;
    modulesGrid.bitsOrSide = qrcode->size;
    modulesGrid.capacity = bb_getGridSizeBytes(qrcode->size);
    modulesGrid.data = qrcode->modules;
    return bb_getBit(&modulesGrid, x, y);
}
