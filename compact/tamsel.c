/* SPDX-License-Identifier: MIT */
/*
 * Tamsel, a compact QR Code encoder for the versions QRCODE_MIN_VERSION to
 * QRCODE_MAX_VERSION (see tamsel.h).
 *
 * Everything works on memory the caller supplies or on this call's own
 * stack: no heap, no writable static data, so every function is reentrant.
 * Widths are explicit and every intermediate stays in range where int is
 * 16 bits, so the same source runs on 8-bit microcontrollers. It compiles
 * as C99 and as C++11.
 */
#include "tamsel.h"

#include <stdlib.h>
#include <string.h>

/* ---- Configuration ----------------------------------------------------------- */

#define NUM_VERSIONS (QRCODE_MAX_VERSION - QRCODE_MIN_VERSION + 1)
#define IN_RANGE(v) ((v) >= QRCODE_MIN_VERSION && (v) <= QRCODE_MAX_VERSION)

/* Modules left for data and error correction in version v, remainder bits
 * included: the whole grid less finders, separators, timing, alignment,
 * format and version information. A constant expression, so it sizes arrays. */
#define NUM_ALIGNMENT(v) ((v) / 7 + 2)
#define RAW_DATA_MODULES(v)                                                             \
    ((16L * (v) + 128) * (v) + 64 -                                                      \
     ((v) >= 2 ? (25L * NUM_ALIGNMENT(v) - 10) * NUM_ALIGNMENT(v) - 55 : 0) -            \
     ((v) >= 7 ? 36 : 0))

/* Stack arrays of one call, sized for the largest version of the range. */
#define DATA_BUFFER_BYTES ((RAW_DATA_MODULES(QRCODE_MAX_VERSION) + 7) / 8)
#define FUNCTION_GRID_BYTES QRCODE_MAX_BUFFER_SIZE
/* Largest per-block error-correction count over the levels of version v, and
 * over the range: exact for a one-version build, else the bound of all 30. */
#define ECC_PER_BLOCK_OF(v)                                                              \
    ((v) == 1 ? 17                                                                       \
     : (v) == 3 || (v) == 4 || (v) == 5 || (v) == 7 || (v) == 8 || (v) == 13 ? 26        \
     : (v) == 2 || (v) == 6 || (v) == 10 || (v) == 12 || (v) == 17 || (v) == 19 ? 28     \
     : 30)
#define MAX_ECC_PER_BLOCK \
    (QRCODE_MIN_VERSION == QRCODE_MAX_VERSION ? ECC_PER_BLOCK_OF(QRCODE_MAX_VERSION) : 30)

#define MODE_NUMERIC QRCODE_MODE_NUMERIC
#define MODE_ALPHANUMERIC QRCODE_MODE_ALPHANUMERIC
#define MODE_BYTE QRCODE_MODE_BYTE

#define PENALTY_N1 3
#define PENALTY_N2 3
#define PENALTY_N3 40
#define PENALTY_N4 10
#define LARGEST_PENALTY 2147483647L /* INT32_MAX needs extra macros on some C++ libcs */

/*
 * Error-correction codewords of all blocks together and the number of
 * blocks, each indexed by format code (MEDIUM 0, LOW 1, HIGH 2, QUARTILE 3),
 * never by level: ISO/IEC 18004 Table 9 for all 40 versions, of which a
 * build keeps the rows of its range alone (12 bytes a version).
 */
typedef struct VersionTable {
    uint16_t numErrorCorrectionCodewords[4];
    uint8_t numErrorCorrectionBlocks[4];
} VersionTable;

static const VersionTable VERSION_TABLE[NUM_VERSIONS] = {
#if IN_RANGE(1)
    {{  10,    7,   17,   13}, { 1,  1,  1,  1}},
#endif
#if IN_RANGE(2)
    {{  16,   10,   28,   22}, { 1,  1,  1,  1}},
#endif
#if IN_RANGE(3)
    {{  26,   15,   44,   36}, { 1,  1,  2,  2}},
#endif
#if IN_RANGE(4)
    {{  36,   20,   64,   52}, { 2,  1,  4,  2}},
#endif
#if IN_RANGE(5)
    {{  48,   26,   88,   72}, { 2,  1,  4,  4}},
#endif
#if IN_RANGE(6)
    {{  64,   36,  112,   96}, { 4,  2,  4,  4}},
#endif
#if IN_RANGE(7)
    {{  72,   40,  130,  108}, { 4,  2,  5,  6}},
#endif
#if IN_RANGE(8)
    {{  88,   48,  156,  132}, { 4,  2,  6,  6}},
#endif
#if IN_RANGE(9)
    {{ 110,   60,  192,  160}, { 5,  2,  8,  8}},
#endif
#if IN_RANGE(10)
    {{ 130,   72,  224,  192}, { 5,  4,  8,  8}},
#endif
#if IN_RANGE(11)
    {{ 150,   80,  264,  224}, { 5,  4, 11,  8}},
#endif
#if IN_RANGE(12)
    {{ 176,   96,  308,  260}, { 8,  4, 11, 10}},
#endif
#if IN_RANGE(13)
    {{ 198,  104,  352,  288}, { 9,  4, 16, 12}},
#endif
#if IN_RANGE(14)
    {{ 216,  120,  384,  320}, { 9,  4, 16, 16}},
#endif
#if IN_RANGE(15)
    {{ 240,  132,  432,  360}, {10,  6, 18, 12}},
#endif
#if IN_RANGE(16)
    {{ 280,  144,  480,  408}, {10,  6, 16, 17}},
#endif
#if IN_RANGE(17)
    {{ 308,  168,  532,  448}, {11,  6, 19, 16}},
#endif
#if IN_RANGE(18)
    {{ 338,  180,  588,  504}, {13,  6, 21, 18}},
#endif
#if IN_RANGE(19)
    {{ 364,  196,  650,  546}, {14,  7, 25, 21}},
#endif
#if IN_RANGE(20)
    {{ 416,  224,  700,  600}, {16,  8, 25, 20}},
#endif
#if IN_RANGE(21)
    {{ 442,  224,  750,  644}, {17,  8, 25, 23}},
#endif
#if IN_RANGE(22)
    {{ 476,  252,  816,  690}, {17,  9, 34, 23}},
#endif
#if IN_RANGE(23)
    {{ 504,  270,  900,  750}, {18,  9, 30, 25}},
#endif
#if IN_RANGE(24)
    {{ 560,  300,  960,  810}, {20, 10, 32, 27}},
#endif
#if IN_RANGE(25)
    {{ 588,  312, 1050,  870}, {21, 12, 35, 29}},
#endif
#if IN_RANGE(26)
    {{ 644,  336, 1110,  952}, {23, 12, 37, 34}},
#endif
#if IN_RANGE(27)
    {{ 700,  360, 1200, 1020}, {25, 12, 40, 34}},
#endif
#if IN_RANGE(28)
    {{ 728,  390, 1260, 1050}, {26, 13, 42, 35}},
#endif
#if IN_RANGE(29)
    {{ 784,  420, 1350, 1140}, {28, 14, 45, 38}},
#endif
#if IN_RANGE(30)
    {{ 812,  450, 1440, 1200}, {29, 15, 48, 40}},
#endif
#if IN_RANGE(31)
    {{ 868,  480, 1530, 1290}, {31, 16, 51, 43}},
#endif
#if IN_RANGE(32)
    {{ 924,  510, 1620, 1350}, {33, 17, 54, 45}},
#endif
#if IN_RANGE(33)
    {{ 980,  540, 1710, 1440}, {35, 18, 57, 48}},
#endif
#if IN_RANGE(34)
    {{1036,  570, 1800, 1530}, {37, 19, 60, 51}},
#endif
#if IN_RANGE(35)
    {{1064,  570, 1890, 1590}, {38, 19, 63, 53}},
#endif
#if IN_RANGE(36)
    {{1120,  600, 1980, 1680}, {40, 20, 66, 56}},
#endif
#if IN_RANGE(37)
    {{1204,  630, 2100, 1770}, {43, 21, 70, 59}},
#endif
#if IN_RANGE(38)
    {{1260,  660, 2220, 1860}, {45, 22, 74, 62}},
#endif
#if IN_RANGE(39)
    {{1316,  720, 2310, 1950}, {47, 24, 77, 65}},
#endif
#if IN_RANGE(40)
    {{1372,  750, 2430, 2040}, {49, 25, 81, 68}},
#endif
};

static const VersionTable *getVersionTable(uint8_t version) {
    return &VERSION_TABLE[version - QRCODE_MIN_VERSION];
}

/* RAW_DATA_MODULES at run time, in 16 bits (29648 at most). */
static uint16_t getNumRawDataModules(uint8_t version) {
    uint16_t v = version;
    uint16_t result = (uint16_t)((16u * v + 128u) * v + 64u);
    if (v >= 2) {
        uint16_t numAlign = (uint16_t)(v / 7u + 2u);
        result = (uint16_t)(result - ((25u * numAlign - 10u) * numAlign - 55u));
        if (v >= 7) {
            result = (uint16_t)(result - 36u);
        }
    }
    return result;
}

/* Data codewords the level leaves in the version. */
static uint16_t getNumDataCodewords(uint8_t version, uint8_t formatCode) {
    return (uint16_t)((getNumRawDataModules(version) >> 3) -
                      getVersionTable(version)->numErrorCorrectionCodewords[formatCode]);
}

/* ---- Bit bucket: a bit buffer or a square bit grid over borrowed bytes ------- */

typedef struct BitBucket {
    uint32_t bitsOrSide; /* bits written (buffer) or side in modules (grid) */
    uint16_t capacity;   /* bytes of the area */
    uint8_t *data;
} BitBucket;

static uint16_t bb_getBufferSizeBytes(uint32_t bits) {
    return (uint16_t)((bits + 7u) >> 3);
}

static uint16_t bb_getGridSizeBytes(uint8_t side) {
    return (uint16_t)(((uint32_t)side * side + 7u) / 8u);
}

static void bb_initBuffer(BitBucket *bitBuffer, uint8_t *data, int32_t capacityBytes) {
    bitBuffer->bitsOrSide = 0;
    bitBuffer->capacity = (uint16_t)capacityBytes;
    bitBuffer->data = data;
    memset(data, 0, bitBuffer->capacity);
}

static void bb_initGrid(BitBucket *bitGrid, uint8_t *data, uint8_t side) {
    bitGrid->bitsOrSide = side;
    bitGrid->capacity = bb_getGridSizeBytes(side);
    bitGrid->data = data;
    memset(data, 0, bitGrid->capacity);
}

static void bb_appendBits(BitBucket *bitBuffer, uint32_t value, uint8_t length) {
    uint32_t offset = bitBuffer->bitsOrSide;
    int8_t i;
    for (i = (int8_t)(length - 1); i >= 0; i--, offset++) {
        uint8_t bit = (uint8_t)((value >> i) & 1u);
        uint8_t *byte = &bitBuffer->data[offset >> 3];
        *byte = (uint8_t)(*byte | (unsigned)bit << (7u - (offset & 7u)));
    }
    bitBuffer->bitsOrSide = offset;
}

/* y * side + x stays below 177 * 177 for every version, so 16 bits hold it
 * exactly; that keeps the per-module cost low on 8-bit cores. */
static uint16_t bb_offset(const BitBucket *bitGrid, uint8_t x, uint8_t y) {
    return (uint16_t)((uint16_t)y * (uint8_t)bitGrid->bitsOrSide + x);
}

/* 0x80 >> (offset & 7) in three constant shifts: a core without a barrel
 * shifter would otherwise loop once per bit position. */
static uint8_t bb_bitMask(uint16_t offset) {
    uint8_t mask = (offset & 4u) != 0 ? 0x08u : 0x80u;
    if ((offset & 2u) != 0) {
        mask = (uint8_t)(mask >> 2);
    }
    if ((offset & 1u) != 0) {
        mask = (uint8_t)(mask >> 1);
    }
    return mask;
}

static void bb_setBit(BitBucket *bitGrid, uint8_t x, uint8_t y, bool on) {
    uint16_t offset = bb_offset(bitGrid, x, y);
    uint8_t mask = bb_bitMask(offset);
    if (on) {
        bitGrid->data[offset >> 3] = (uint8_t)(bitGrid->data[offset >> 3] | mask);
    } else {
        bitGrid->data[offset >> 3] = (uint8_t)(bitGrid->data[offset >> 3] & ~(unsigned)mask);
    }
}

/* The module's bit is moved to the top by constant shifts, as in bb_bitMask. */
static bool bb_getBit(const BitBucket *bitGrid, uint8_t x, uint8_t y) {
    uint16_t offset = bb_offset(bitGrid, x, y);
    uint8_t byte = bitGrid->data[offset >> 3];
    if ((offset & 4u) != 0) {
        byte = (uint8_t)(byte << 4);
    }
    if ((offset & 2u) != 0) {
        byte = (uint8_t)(byte << 2);
    }
    if ((offset & 1u) != 0) {
        byte = (uint8_t)(byte << 1);
    }
    return (byte & 0x80u) != 0;
}

/* Writing back old XOR false changes nothing, so only a true invert touches
 * the byte, and then a flip in place is the same as read, XOR and write. */
static void bb_invertBit(BitBucket *bitGrid, uint8_t x, uint8_t y, bool invert) {
    if (invert) {
        uint16_t offset = bb_offset(bitGrid, x, y);
        bitGrid->data[offset >> 3] = (uint8_t)(bitGrid->data[offset >> 3] ^ bb_bitMask(offset));
    }
}

/* ---- Data encoding ------------------------------------------------------------- */

static int8_t getAlphanumeric(int8_t c) {
    if (c >= '0' && c <= '9') {
        return (int8_t)(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return (int8_t)(c - 'A' + 10);
    }
    /* Compared one by one: a switch over these codes becomes a lookup table,
     * which an AVR build keeps in RAM. */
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

/* Characters are compared as signed 8-bit values, so bytes 0x80 and above
 * are neither digits nor alphanumeric. */
static bool isNumeric(const uint8_t *text, uint16_t length) {
    while (length != 0) {
        int8_t c;
        length--;
        c = (int8_t)text[length];
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

static bool isAlphanumeric(const uint8_t *text, uint16_t length) {
    while (length != 0) {
        length--;
        if (getAlphanumeric((int8_t)text[length]) == -1) {
            return false;
        }
    }
    return true;
}

/* The first mode, in the order numeric, alphanumeric, byte, that holds every byte. */
static uint8_t getDataMode(const uint8_t *text, uint16_t length) {
    if (isNumeric(text, length)) {
        return MODE_NUMERIC;
    }
    if (isAlphanumeric(text, length)) {
        return MODE_ALPHANUMERIC;
    }
    return MODE_BYTE;
}

/* Character-count widths packed as nine 3-bit fields (width - 8, 7 meaning
 * 16), three per version group: 1 to 9, 10 to 26, 27 to 40. */
static int8_t getModeBits(uint8_t version, uint8_t mode) {
    uint8_t field = (uint8_t)(mode + (version <= 9 ? 0u : version <= 26 ? 3u : 6u));
    uint8_t width = (uint8_t)(((0x07BBB80AUL >> (3u * field)) & 7u) + 8u);
    if (width == 15) {
        width = 16;
    }
    return (int8_t)width;
}

/* Bits of mode indicator, count and data for a text of this length. */
static uint32_t getSegmentBits(uint8_t version, uint8_t mode, uint16_t length) {
    uint32_t bits = 4u + (uint8_t)getModeBits(version, mode);
    if (mode == MODE_NUMERIC) {
        uint8_t rest = (uint8_t)(length % 3u); /* 1 or 2 digits take 4 or 7 bits */
        bits += 10u * (uint32_t)(length / 3u) + (rest != 0 ? rest * 3u + 1u : 0u);
    } else if (mode == MODE_ALPHANUMERIC) {
        bits += 11u * (uint32_t)(length / 2u) + 6u * (uint32_t)(length % 2u);
    } else {
        bits += 8u * (uint32_t)length;
    }
    return bits;
}

/* Appends one segment for the whole text, in the first mode that holds every
 * byte. Refuses (-1, nothing appended) when the segment would exceed
 * capacityBits, so the data buffer is never written past. */
static int8_t encodeDataCodewords(BitBucket *dataCodewords, const uint8_t *text, uint16_t length,
                                  uint8_t version, uint32_t capacityBits) {
    uint8_t mode = getDataMode(text, length);
    uint16_t accumData = 0;
    uint8_t accumCount = 0;
    uint16_t i;
    if (getSegmentBits(version, mode, length) > capacityBits) {
        return -1;
    }

    bb_appendBits(dataCodewords, (uint32_t)1u << mode, 4);
    bb_appendBits(dataCodewords, length, (uint8_t)getModeBits(version, mode));

    if (mode == MODE_NUMERIC) {
        for (i = 0; i < length; i++) {
            accumData = (uint16_t)(accumData * 10u + (uint8_t)(text[i] - '0'));
            accumCount++;
            if (accumCount == 3) {
                bb_appendBits(dataCodewords, accumData, 10);
                accumData = 0;
                accumCount = 0;
            }
        }
        if (accumCount > 0) {
            bb_appendBits(dataCodewords, accumData, (uint8_t)(accumCount * 3u + 1u));
        }
    } else if (mode == MODE_ALPHANUMERIC) {
        for (i = 0; i < length; i++) {
            accumData = (uint16_t)(accumData * 45u +
                                   (uint8_t)getAlphanumeric((int8_t)text[i]));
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
        for (i = 0; i < length; i++) {
            bb_appendBits(dataCodewords, text[i], 8);
        }
    }
    return (int8_t)mode;
}

/* ---- Error correction: Reed-Solomon over GF(2^8) modulo 0x11D ----------------- */

/* The bits of y are taken from the top by shifting y itself, and the
 * reduction is a test of bit 8, so no step needs a variable shift or a
 * multiplication, both slow on 8-bit cores. */
static uint8_t rs_multiply(uint8_t x, uint8_t y) {
    uint16_t z = 0;
    uint8_t i;
    for (i = 0; i < 8; i++) {
        z = (uint16_t)(z << 1);
        if ((z & 0x100u) != 0) {
            z ^= 0x11Du;
        }
        if ((y & 0x80u) != 0) {
            z ^= x;
        }
        y = (uint8_t)(y << 1);
    }
    return (uint8_t)z;
}

/* Generator of the given degree, highest power first, leading 1 not stored. */
static void rs_init(uint8_t degree, uint8_t *coeff) {
    uint16_t root = 1;
    uint8_t i, j;
    memset(coeff, 0, degree);
    coeff[degree - 1] = 1;
    for (i = 0; i < degree; i++) {
        for (j = 0; j < degree; j++) {
            coeff[j] = rs_multiply(coeff[j], (uint8_t)root);
            if (j + 1 < degree) {
                coeff[j] = (uint8_t)(coeff[j] ^ coeff[j + 1]);
            }
        }
        root = (uint16_t)(((unsigned)root << 1) ^ ((root >> 7) * 0x11Du));
    }
}

/* Remainder written straight into its interleaved places result[k * stride],
 * which must be zero on entry. */
static void rs_getRemainder(uint8_t degree, const uint8_t *coeff, const uint8_t *data,
                            uint8_t length, uint8_t *result, uint8_t stride) {
    uint8_t i, j;
    for (i = 0; i < length; i++) {
        uint8_t factor = (uint8_t)(data[i] ^ result[0]);
        for (j = 1; j < degree; j++) {
            result[(uint16_t)(j - 1u) * stride] = result[(uint16_t)j * stride];
        }
        result[(uint16_t)(degree - 1u) * stride] = 0;
        for (j = 0; j < degree; j++) {
            uint8_t *place = &result[(uint16_t)j * stride];
            *place = (uint8_t)(*place ^ rs_multiply(coeff[j], factor));
        }
    }
}

/*
 * Splits the data codewords into the level's blocks (the short blocks
 * first, each long block one data codeword more), and rewrites the data
 * buffer as the whole codeword sequence: the data codewords interleaved
 * column by column, passing over the short blocks where they have none,
 * then the error-correction codewords interleaved likewise. scratch, at
 * least as many bytes as there are data codewords, receives a copy of the
 * blocks; the pipeline lends it the caller's grid buffer before it draws
 * there, so no second codeword-sized array is needed on the stack.
 */
static void performErrorCorrection(uint8_t version, uint8_t formatCode, BitBucket *data,
                                   uint8_t *scratch) {
    const VersionTable *table = getVersionTable(version);
    uint8_t numBlocks = table->numErrorCorrectionBlocks[formatCode];
    uint8_t eccPerBlock =
        (uint8_t)(table->numErrorCorrectionCodewords[formatCode] / numBlocks);
    uint16_t numRawModules = getNumRawDataModules(version);
    uint16_t numCodewords = (uint16_t)(numRawModules >> 3);
    uint8_t numShortBlocks = (uint8_t)(numBlocks - numCodewords % numBlocks);
    uint8_t shortDataLen = (uint8_t)(numCodewords / numBlocks - eccPerBlock);
    uint16_t numData = (uint16_t)(numCodewords - table->numErrorCorrectionCodewords[formatCode]);
    uint8_t generator[MAX_ECC_PER_BLOCK];
    uint8_t *out = data->data;
    uint16_t index = 0;
    uint16_t start;
    uint8_t i, blockNum;

    memcpy(scratch, out, numData);
    rs_init(eccPerBlock, generator);

    /* Column i of the data takes codeword i of every block that has one. */
    for (i = 0; i <= shortDataLen; i++) {
        for (blockNum = 0; blockNum < numBlocks; blockNum++) {
            if (i < shortDataLen || blockNum >= numShortBlocks) {
                start = (uint16_t)((uint16_t)blockNum * shortDataLen +
                                   (blockNum > numShortBlocks ? (unsigned)(blockNum - numShortBlocks) : 0u));
                out[index++] = scratch[start + i];
            }
        }
    }

    /* The error-correction places after the data are still zero from the
     * buffer's initialisation; each block's remainder lands at stride
     * numBlocks, between the other blocks' codewords. */
    start = 0;
    for (blockNum = 0; blockNum < numBlocks; blockNum++) {
        uint8_t length = (uint8_t)(shortDataLen + (blockNum >= numShortBlocks ? 1u : 0u));
        rs_getRemainder(eccPerBlock, generator, scratch + start, length, out + numData + blockNum,
                        numBlocks);
        start = (uint16_t)(start + length);
    }
    data->bitsOrSide = numRawModules;
}

/* ---- Symbol layout --------------------------------------------------------------- */

static int32_t max(int32_t a, int32_t b) {
    return b < a ? a : b;
}

static void setFunctionModule(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y,
                              bool on) {
    bb_setBit(modules, x, y, on);
    bb_setBit(isFunction, x, y, true);
}

/* 7 x 7 finder with its light separator ring, clipped to the grid. */
static void drawFinderPattern(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    int8_t dx, dy;
    for (dy = -4; dy <= 4; dy++) {
        for (dx = -4; dx <= 4; dx++) {
            int32_t dist = max(abs(dy), abs(dx));
            int16_t xx = (int16_t)(x + dx);
            int16_t yy = (int16_t)(y + dy);
            if (0 <= xx && xx < size && 0 <= yy && yy < size) {
                setFunctionModule(modules, isFunction, (uint8_t)xx, (uint8_t)yy,
                                  dist != 2 && dist != 4);
            }
        }
    }
}

static void drawAlignmentPattern(BitBucket *modules, BitBucket *isFunction, uint8_t x,
                                 uint8_t y) {
    int8_t dx, dy;
    for (dy = -2; dy <= 2; dy++) {
        for (dx = -2; dx <= 2; dx++) {
            setFunctionModule(modules, isFunction, (uint8_t)(x + dx), (uint8_t)(y + dy),
                              max(abs(dy), abs(dx)) != 1);
        }
    }
}

/* Both copies of the BCH(15,5) format word, plus the dark module. Writes all
 * 31 modules every time, so a later call fully replaces an earlier one. */
static void drawFormatBits(BitBucket *modules, BitBucket *isFunction, uint8_t formatCode,
                           uint8_t mask) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint16_t data = (uint16_t)((formatCode << 3) | mask);
    uint16_t rem = data;
    uint16_t bits;
    uint8_t i;
    for (i = 0; i < 10; i++) {
        rem = (uint16_t)(((unsigned)rem << 1) ^ ((rem >> 9) * 0x537u));
    }
    bits = (uint16_t)(((uint16_t)(data << 10) | rem) ^ 0x5412u);

    for (i = 0; i <= 5; i++) {
        setFunctionModule(modules, isFunction, 8, i, ((bits >> i) & 1u) != 0);
    }
    setFunctionModule(modules, isFunction, 8, 7, ((bits >> 6) & 1u) != 0);
    setFunctionModule(modules, isFunction, 8, 8, ((bits >> 7) & 1u) != 0);
    setFunctionModule(modules, isFunction, 7, 8, ((bits >> 8) & 1u) != 0);
    for (i = 9; i < 15; i++) {
        setFunctionModule(modules, isFunction, (uint8_t)(14u - i), 8, ((bits >> i) & 1u) != 0);
    }

    for (i = 0; i < 8; i++) {
        setFunctionModule(modules, isFunction, (uint8_t)(size - 1u - i), 8,
                          ((bits >> i) & 1u) != 0);
    }
    for (i = 8; i < 15; i++) {
        setFunctionModule(modules, isFunction, 8, (uint8_t)(size - 15u + i),
                          ((bits >> i) & 1u) != 0);
    }

    setFunctionModule(modules, isFunction, 8, (uint8_t)(size - 8u), true);
}

/* Version information, versions 7 and up: the BCH(18,6) code of the version
 * (generator 0x1F25) in two 6 x 3 blocks, above the bottom-left finder and
 * left of the top-right one. */
static void drawVersion(BitBucket *modules, BitBucket *isFunction, uint8_t version) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint32_t rem = version;
    uint32_t bits;
    uint8_t i;
    if (version < 7) {
        return;
    }
    for (i = 0; i < 12; i++) {
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25u);
    }
    bits = ((uint32_t)version << 12) | rem;
    for (i = 0; i < 18; i++) {
        bool bit = ((bits >> i) & 1u) != 0;
        uint8_t a = (uint8_t)(size - 11u + i % 3u);
        uint8_t b = (uint8_t)(i / 3u);
        setFunctionModule(modules, isFunction, a, b, bit);
        setFunctionModule(modules, isFunction, b, a, bit);
    }
}

static void drawFunctionPatterns(BitBucket *modules, BitBucket *isFunction, uint8_t version,
                                 uint8_t formatCode) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint8_t i, j;

    for (i = 0; i < size; i++) {
        setFunctionModule(modules, isFunction, 6, i, i % 2 == 0);
        setFunctionModule(modules, isFunction, i, 6, i % 2 == 0);
    }

    drawFinderPattern(modules, isFunction, 3, 3);
    drawFinderPattern(modules, isFunction, (uint8_t)(size - 4u), 3);
    drawFinderPattern(modules, isFunction, 3, (uint8_t)(size - 4u));

    /* Alignment centres: 6, then every step down from size - 7; none where a
     * finder is (the corners but the bottom-right one). */
    if (version > 1) {
        uint8_t alignCount = (uint8_t)(version / 7u + 2u);
        uint8_t step = version == 32
                           ? 26
                           : (uint8_t)((version * 4u + alignCount * 2u + 1u) /
                                       (2u * alignCount - 2u) * 2u);
        uint8_t last = (uint8_t)(alignCount - 1u);
        for (i = 0; i < alignCount; i++) {
            uint8_t x = i == 0 ? 6 : (uint8_t)(size - 7u - (unsigned)(last - i) * step);
            for (j = 0; j < alignCount; j++) {
                uint8_t y = j == 0 ? 6 : (uint8_t)(size - 7u - (unsigned)(last - j) * step);
                if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) {
                    continue; /* taken by a finder */
                }
                drawAlignmentPattern(modules, isFunction, x, y);
            }
        }
    }

    drawFormatBits(modules, isFunction, formatCode, 0);
    drawVersion(modules, isFunction, version);
}

/* Zigzag placement over column pairs from the right, skipping function modules. */
static void drawCodewords(BitBucket *modules, BitBucket *isFunction, BitBucket *codewords) {
    uint32_t bitLength = codewords->bitsOrSide;
    const uint8_t *data = codewords->data;
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint32_t i = 0;
    int16_t right;

    for (right = (int16_t)(size - 1); right >= 1; right = (int16_t)(right - 2)) {
        uint8_t vert, j;
        if (right == 6) {
            right = 5; /* the vertical timing column is never part of a pair */
        }
        for (vert = 0; vert < size; vert++) {
            for (j = 0; j < 2; j++) {
                uint8_t x = (uint8_t)(right - j);
                bool upward = ((right & 2) == 0) ^ (x < 6);
                uint8_t y = upward ? (uint8_t)(size - 1u - vert) : vert;
                if (!bb_getBit(isFunction, x, y) && i < bitLength) {
                    bb_setBit(modules, x, y, (((unsigned)data[i >> 3] >> (7u - (i & 7u))) & 1u) != 0);
                    i++;
                }
            }
        }
    }
}

/* ---- Masking and penalty --------------------------------------------------------- */

/* (x * y) mod 3 from x mod 3 and y mod 3. */
static uint8_t productMod3(uint8_t xMod3, uint8_t yMod3) {
    uint8_t product = (uint8_t)(xMod3 * yMod3); /* 0, 1, 2 or 4 */
    return product == 4 ? 1 : product;
}

/*
 * XOR is its own inverse: a second call with the same mask restores the grid.
 *
 * Per module this is the encoder's hottest loop (17 calls per symbol), so it
 * avoids what 8-bit cores do slowly: the function grid is read in row-major
 * order by moving a one-bit mask (both grids have the same side), and the
 * conditions use x and y modulo 3 and the parity of x / 3 kept as counters
 * instead of dividing, with (x * y) mod 3 = (x mod 3) * (y mod 3) mod 3.
 */
static void applyMask(BitBucket *modules, BitBucket *isFunction, uint8_t mask) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    const uint8_t *function = isFunction->data;
    uint16_t index = 0;
    uint8_t bit = 0x80;
    uint8_t yMod3 = 0;
    uint8_t x, y;
    for (y = 0; y < size; y++) {
        uint8_t xMod3 = 0;
        uint8_t xThirdOdd = 0; /* (x / 3) mod 2 */
        for (x = 0; x < size; x++) {
            if ((function[index] & bit) == 0) {
                bool invert;
                switch (mask) {
                    case 0: invert = ((x ^ y) & 1u) == 0; break;
                    case 1: invert = (y & 1u) == 0; break;
                    case 2: invert = xMod3 == 0; break;
                    case 3: invert = xMod3 + yMod3 == 0 || xMod3 + yMod3 == 3; break;
                    case 4: invert = (xThirdOdd ^ (((unsigned)y >> 1) & 1u)) == 0; break;
                    case 5: invert = ((unsigned)x & y & 1u) == 0 && (xMod3 == 0 || yMod3 == 0); break;
                    case 6: invert = ((((unsigned)x & y) + productMod3(xMod3, yMod3)) & 1u) == 0; break;
                    case 7: invert = ((((unsigned)x ^ y) + productMod3(xMod3, yMod3)) & 1u) == 0; break;
                    default: invert = false; break;
                }
                bb_invertBit(modules, x, y, invert);
            }
            bit = (uint8_t)(bit >> 1);
            if (bit == 0) {
                bit = 0x80;
                index++;
            }
            if (++xMod3 == 3) {
                xMod3 = 0;
                xThirdOdd = (uint8_t)(xThirdOdd ^ 1u);
            }
        }
        if (++yMod3 == 3) {
            yMod3 = 0;
        }
    }
}

static int32_t getPenaltyScore(BitBucket *modules) {
    int32_t result = 0;
    uint8_t size = (uint8_t)modules->bitsOrSide;

    /* Two passes, rows then columns, each applying every rule that looks
     * along its direction: an 8-bit core then walks the grid twice per score,
     * with few enough live values to keep them in registers. Rows are read by
     * moving a one-bit mask (index, bit) instead of addressing each module
     * anew, and the row above by a second mask one row behind. The sum is the
     * same in any order. */
    const uint8_t *data = modules->data;
    uint16_t index = 0;
    uint8_t bit = 0x80;
    uint16_t upperIndex = 0;
    uint8_t upperBit = 0x80;
    uint16_t black = 0;
    uint16_t total, k;
    uint8_t x, y;
    for (y = 0; y < size; y++) {
        bool runColor = false;
        uint8_t runLength = 0;
        uint16_t window = 0;
        bool colorL = false;
        bool colorUL = false;
        for (x = 0; x < size; x++) {
            bool color = (data[index] & bit) != 0;
            bit = (uint8_t)(bit >> 1);
            if (bit == 0) {
                bit = 0x80;
                index++;
            }

            /* Runs of five or more of one colour: 3, and 1 per extra module. */
            if (x == 0 || color != runColor) {
                runColor = color;
                runLength = 1;
            } else if (++runLength == 5) {
                result += PENALTY_N1;
            } else if (runLength > 5) {
                result++;
            }

            /* 2 x 2 squares, each counted at its bottom-right module, whose
             * left and upper-left modules are the previous step's. */
            if (y > 0) {
                bool colorUR = (data[upperIndex] & upperBit) != 0;
                upperBit = (uint8_t)(upperBit >> 1);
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

            /* Finder-like windows of eleven modules, the newest in bit 0. */
            window = (uint16_t)(((uint16_t)(window << 1) & 0x7FFu) | (color ? 1u : 0u));
            if (x >= 10 && (window == 0x05D || window == 0x5D0)) {
                result += PENALTY_N3;
            }

            if (color) {
                black++;
            }
        }
    }
    /* Columns: runs and finder-like windows down each column. */
    for (x = 0; x < size; x++) {
        bool runColor = false;
        uint8_t runLength = 0;
        uint16_t window = 0;
        for (y = 0; y < size; y++) {
            bool color = bb_getBit(modules, x, y);
            if (y == 0 || color != runColor) {
                runColor = color;
                runLength = 1;
            } else if (++runLength == 5) {
                result += PENALTY_N1;
            } else if (runLength > 5) {
                result++;
            }
            window = (uint16_t)(((uint16_t)(window << 1) & 0x7FFu) | (color ? 1u : 0u));
            if (y >= 10 && (window == 0x05D || window == 0x5D0)) {
                result += PENALTY_N3;
            }
        }
    }

    /* Balance: 10 points per 5 % step outside 45 % to 55 % dark. Compared in
     * 32 bits, since 20 * total overflows 16 bits for large sides. */
    total = (uint16_t)((uint16_t)size * size);
    for (k = 0; (uint32_t)black * 20u < (uint32_t)(9u - k) * total ||
                (uint32_t)black * 20u > (uint32_t)(11u + k) * total;
         k++) {
        result += PENALTY_N4;
    }
    return result;
}

/* ---- Pipeline ---------------------------------------------------------------------- */

/* Every refusal leaves the grid buffer untouched and the record with size 0,
 * so a caller that reads modules anyway reads none. */
static int8_t refuse(QRCode *qrcode) {
    qrcode->size = 0;
    return -1;
}

/* The smallest version of the range whose capacity at the level holds the
 * data, or 0 when none does. */
static uint8_t chooseVersion(uint8_t formatCode, const uint8_t *data, uint16_t length) {
    uint8_t mode = getDataMode(data, length);
    uint8_t version;
    for (version = QRCODE_MIN_VERSION; version <= QRCODE_MAX_VERSION; version++) {
        if (getSegmentBits(version, mode, length) <=
            (uint32_t)getNumDataCodewords(version, formatCode) * 8u) {
            return version;
        }
    }
    return 0;
}

uint16_t qrcode_getBufferSize(uint8_t version) {
    return bb_getGridSizeBytes((uint8_t)(version * 4u + 17u));
}

int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data) {
    size_t length = strlen(data);
    /* A length beyond 16 bits would be encoded as a shorter text; refuse it.
     * Shifting twice by 8 stays defined (and warning-free) where size_t is 16 bits. */
    if (((length >> 8) >> 8) != 0) {
        qrcode->version = version;
        qrcode->ecc = ecc;
        qrcode->modules = modules;
        return refuse(qrcode);
    }
    return qrcode_initBytes(qrcode, modules, version, ecc, (const uint8_t *)data,
                            (uint16_t)length);
}

int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length) {
    uint8_t formatCode;
    uint32_t capacityBits;
    uint8_t codewordBytes[DATA_BUFFER_BYTES];
    uint8_t isFunctionGridBytes[FUNCTION_GRID_BYTES];
    BitBucket codewords, modulesGrid, isFunctionGrid;
    uint8_t padByte, mask, i;
    int32_t minPenalty;
    int8_t mode;

    qrcode->version = version;
    qrcode->ecc = ecc;
    qrcode->modules = modules;
    if (ecc > 3) {
        return refuse(qrcode);
    }
    formatCode = (uint8_t)((0xB1u >> (2u * ecc)) & 3u);
    if (version == QRCODE_VERSION_AUTO) {
        version = chooseVersion(formatCode, data, length);
        if (version == 0) {
            return refuse(qrcode);
        }
        qrcode->version = version;
    } else if (version < QRCODE_MIN_VERSION || version > QRCODE_MAX_VERSION) {
        return refuse(qrcode);
    }
    capacityBits = (uint32_t)getNumDataCodewords(version, formatCode) * 8u;

    bb_initBuffer(&codewords, codewordBytes, bb_getBufferSizeBytes(getNumRawDataModules(version)));
    mode = encodeDataCodewords(&codewords, data, length, version, capacityBits);
    if (mode < 0) {
        return refuse(qrcode);
    }
    qrcode->size = (uint8_t)(version * 4u + 17u);
    qrcode->mode = (uint8_t)mode;

    /* Terminator of up to four zero bits, zero bits to the byte boundary,
     * then the pad bytes 0xEC and 0x11 in turn up to the capacity. */
    {
        uint32_t padding = capacityBits - codewords.bitsOrSide;
        if (padding > 4) {
            padding = 4;
        }
        bb_appendBits(&codewords, 0, (uint8_t)padding);
    }
    bb_appendBits(&codewords, 0, (uint8_t)((8u - (codewords.bitsOrSide & 7u)) & 7u));
    for (padByte = 0xEC; codewords.bitsOrSide < capacityBits; padByte = (uint8_t)(padByte ^ 0xFDu)) {
        bb_appendBits(&codewords, padByte, 8);
    }

    /* The caller's grid buffer is free until the grid is drawn there, so it
     * holds the blocks while the codewords are interleaved. */
    performErrorCorrection(version, formatCode, &codewords, modules);

    bb_initGrid(&modulesGrid, modules, qrcode->size);
    bb_initGrid(&isFunctionGrid, isFunctionGridBytes, qrcode->size);
    drawFunctionPatterns(&modulesGrid, &isFunctionGrid, version, formatCode);
    drawCodewords(&modulesGrid, &isFunctionGrid, &codewords);

    /* Each trial is scored with its own format information drawn, and undone
     * in place; ties keep the lower mask number. */
    mask = 0;
    minPenalty = LARGEST_PENALTY;
    for (i = 0; i < 8; i++) {
        int32_t penalty;
        drawFormatBits(&modulesGrid, &isFunctionGrid, formatCode, i);
        applyMask(&modulesGrid, &isFunctionGrid, i);
        penalty = getPenaltyScore(&modulesGrid);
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
    BitBucket modulesGrid;
    if (x >= qrcode->size || y >= qrcode->size) {
        return false;
    }
    modulesGrid.bitsOrSide = qrcode->size;
    modulesGrid.capacity = bb_getGridSizeBytes(qrcode->size);
    modulesGrid.data = qrcode->modules;
    return bb_getBit(&modulesGrid, x, y);
}
