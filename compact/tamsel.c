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

/*
 * The penalty scores LANE_BITS lines of modules at once: bytes on cores
 * whose pointers are 16 bits, where wide shifts cost a step per bit and
 * flash is tightest, 32-bit words elsewhere. QRCODE_LANE_BITS (8, 16, 32 or
 * 64) overrides that; every width scores alike.
 */
#ifndef QRCODE_LANE_BITS
#if defined(UINTPTR_MAX) && UINTPTR_MAX > 0xFFFFu
#define QRCODE_LANE_BITS 32
#else
#define QRCODE_LANE_BITS 8
#endif
#endif
#define LANE_BITS QRCODE_LANE_BITS
#if LANE_BITS == 8
typedef uint8_t lane_t;
#elif LANE_BITS == 16
typedef uint16_t lane_t;
#elif LANE_BITS == 32
typedef uint32_t lane_t;
#elif LANE_BITS == 64
typedef uint64_t lane_t;
#else
#error "QRCODE_LANE_BITS must be 8, 16, 32 or 64"
#endif
#define LANE_ONES ((lane_t)~(lane_t)0)
#define LANE_NOT(x) ((lane_t)~(lane_t)(x))
/* One stream of penalty steps: the side rounded up to whole square blocks. */
#define STREAM_LANES(side) (((side) + LANE_BITS - 1) / LANE_BITS * LANE_BITS)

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

/* Appends the low `length` bits of value (0 to 16; no field of a symbol is
 * wider), most significant first. Bits are ORed into bytes still zero. */
static void bb_appendBits(BitBucket *bitBuffer, uint16_t value, uint8_t length) {
    uint16_t offset = (uint16_t)bitBuffer->bitsOrSide; /* a buffer holds at most 3706 bytes */
    uint8_t *data = bitBuffer->data;
    uint16_t probe = (uint16_t)(length == 0 ? 0u : 1u << (length - 1u));
    for (; probe != 0; probe = (uint16_t)(probe >> 1), offset++) {
        if ((value & probe) != 0) {
            data[offset >> 3] = (uint8_t)(data[offset >> 3] | bb_bitMask(offset));
        }
    }
    bitBuffer->bitsOrSide = offset;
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

/* Each mode packs groups of 3 - mode characters: numeric three digits in
 * 10 bits, alphanumeric two characters in 11, byte one byte in 8. A last
 * shorter group takes 4 or 7 bits (one or two digits) or 6 (one character). */
static uint8_t getGroupBits(uint8_t mode) {
    return mode == MODE_NUMERIC ? 10 : mode == MODE_ALPHANUMERIC ? 11 : 8;
}

static uint8_t getLastGroupBits(uint8_t mode, uint8_t count) {
    return (uint8_t)(mode == MODE_NUMERIC ? count * 3u + 1u : 6u);
}

/* Bits of mode indicator, count and data for a text of this length. */
static uint32_t getSegmentBits(uint8_t version, uint8_t mode, uint16_t length) {
    uint8_t groupSize = (uint8_t)(3u - mode);
    uint8_t rest = (uint8_t)(length % groupSize);
    return 4u + (uint8_t)getModeBits(version, mode) +
           (uint32_t)(length / groupSize) * getGroupBits(mode) +
           (rest != 0 ? getLastGroupBits(mode, rest) : 0u);
}

/* Appends one segment for the whole text, in the first mode that holds every
 * byte. Refuses (-1, nothing appended) when the segment would exceed
 * capacityBits, so the data buffer is never written past. */
static int8_t encodeDataCodewords(BitBucket *dataCodewords, const uint8_t *text, uint16_t length,
                                  uint8_t version, uint32_t capacityBits) {
    uint8_t mode = getDataMode(text, length);
    uint8_t groupSize = (uint8_t)(3u - mode);
    uint8_t radix = mode == MODE_NUMERIC ? 10 : 45; /* a byte is a group of its own */
    uint16_t accumData = 0;
    uint8_t accumCount = 0;
    uint16_t i;
    if (getSegmentBits(version, mode, length) > capacityBits) {
        return -1;
    }

    bb_appendBits(dataCodewords, (uint16_t)(1u << mode), 4);
    bb_appendBits(dataCodewords, length, (uint8_t)getModeBits(version, mode));
    for (i = 0; i < length; i++) {
        uint8_t c = text[i];
        uint8_t value = mode == MODE_NUMERIC        ? (uint8_t)(c - '0')
                        : mode == MODE_ALPHANUMERIC ? (uint8_t)getAlphanumeric((int8_t)c)
                                                    : c;
        accumData = (uint16_t)(accumData * radix + value);
        if (++accumCount == groupSize) {
            bb_appendBits(dataCodewords, accumData, getGroupBits(mode));
            accumData = 0;
            accumCount = 0;
        }
    }
    if (accumCount > 0) {
        bb_appendBits(dataCodewords, accumData, getLastGroupBits(mode, accumCount));
    }
    return (int8_t)mode;
}

/* ---- Error correction: Reed-Solomon over GF(2^8) modulo 0x11D ----------------- */

/* A field element's products with every 4-bit value n and with 16 n, built
 * once per factor on the stack: the product with any element y is then one
 * XOR of two entries, low[y & 15] ^ high[y >> 4], with no step per bit. */
typedef struct FieldMultiples {
    uint8_t low[16];
    uint8_t high[16];
} FieldMultiples;

static uint8_t rs_double(uint8_t x) {
    return (uint8_t)((unsigned)x << 1 ^ ((x & 0x80u) != 0 ? 0x1Du : 0u));
}

static void rs_multiples(FieldMultiples *f, uint8_t x) {
    uint8_t x16 = rs_double(rs_double(rs_double(rs_double(x))));
    uint8_t n;
    f->low[0] = 0;
    f->high[0] = 0;
    for (n = 1; n < 16; n++) {
        if ((n & 1u) != 0) {
            f->low[n] = (uint8_t)(f->low[n - 1u] ^ x);
            f->high[n] = (uint8_t)(f->high[n - 1u] ^ x16);
        } else {
            f->low[n] = rs_double(f->low[n >> 1]);
            f->high[n] = rs_double(f->high[n >> 1]);
        }
    }
}

static uint8_t rs_times(const FieldMultiples *f, uint8_t y) {
    return (uint8_t)(f->low[y & 15u] ^ f->high[y >> 4]);
}

/* Generator of the given degree, highest power first, leading 1 not stored.
 * Each pass multiplies the product so far by (x - root). */
static void rs_init(uint8_t degree, uint8_t *coeff) {
    uint8_t root = 1;
    uint8_t i, j;
    memset(coeff, 0, degree);
    coeff[degree - 1] = 1;
    for (i = 0; i < degree; i++) {
        FieldMultiples f;
        rs_multiples(&f, root);
        for (j = 0; j < degree; j++) {
            coeff[j] = (uint8_t)(rs_times(&f, coeff[j]) ^ (j + 1u < degree ? coeff[j + 1] : 0u));
        }
        root = rs_double(root);
    }
}

/* Remainder written straight into its interleaved places result[k * stride],
 * which must be zero on entry. */
static void rs_getRemainder(uint8_t degree, const uint8_t *coeff, const uint8_t *data,
                            uint8_t length, uint8_t *result, uint8_t stride) {
    uint8_t i, j;
    for (i = 0; i < length; i++) {
        FieldMultiples f;
        uint8_t *place = result;
        rs_multiples(&f, (uint8_t)(data[i] ^ result[0]));
        for (j = 0; j < degree; j++, place += stride) {
            *place = (uint8_t)((j + 1u < degree ? place[stride] : 0u) ^ rs_times(&f, coeff[j]));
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
        start = i;
        for (blockNum = 0; blockNum < numBlocks; blockNum++) {
            bool isLong = blockNum >= numShortBlocks;
            if (i < shortDataLen || isLong) {
                out[index++] = scratch[start];
            }
            start = (uint16_t)(start + shortDataLen + (isLong ? 1u : 0u));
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

static int16_t max(int16_t a, int16_t b) {
    return b < a ? a : b;
}

/* Both grids have the same side, so one offset and mask serve both. */
static void setFunctionModule(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y,
                              bool on) {
    uint16_t offset = bb_offset(modules, x, y);
    uint8_t mask = bb_bitMask(offset);
    uint8_t *module = &modules->data[offset >> 3];
    *module = (uint8_t)(on ? *module | mask : *module & ~(unsigned)mask);
    isFunction->data[offset >> 3] = (uint8_t)(isFunction->data[offset >> 3] | mask);
}

/* Square rings around (x, y) out to the given radius, dark but for the
 * rings whose bit is set in lightRings, clipped to the grid: a coordinate
 * left of or above it wraps to 252 or more in 8 bits. */
static void drawRings(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y,
                      int8_t radius, uint8_t lightRings) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    int8_t dx, dy;
    for (dy = (int8_t)-radius; dy <= radius; dy++) {
        for (dx = (int8_t)-radius; dx <= radius; dx++) {
            int16_t dist = max((int16_t)abs(dy), (int16_t)abs(dx));
            uint8_t xx = (uint8_t)(x + dx);
            uint8_t yy = (uint8_t)(y + dy);
            if (xx < size && yy < size) {
                bool dark = (((unsigned)lightRings >> dist) & 1u) == 0;
                setFunctionModule(modules, isFunction, xx, yy, dark);
            }
        }
    }
}

/* 7 x 7 finder (dark core, light ring, dark ring) with its light separator. */
static void drawFinderPattern(BitBucket *modules, BitBucket *isFunction, uint8_t x, uint8_t y) {
    drawRings(modules, isFunction, x, y, 4, 1u << 2 | 1u << 4);
}

/* 5 x 5: dark centre, light ring, dark ring; never near an edge. */
static void drawAlignmentPattern(BitBucket *modules, BitBucket *isFunction, uint8_t x,
                                 uint8_t y) {
    drawRings(modules, isFunction, x, y, 2, 1u << 1);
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

    /* Bit i around the top-left finder (down column 8 past the timing row,
     * then left along row 8 past the timing column), and again below the
     * top-right finder (bits 0 to 7) and beside the bottom-left one. */
    for (i = 0; i < 15; i++) {
        bool bit = ((bits >> i) & 1u) != 0;
        bool low = i < 8;
        setFunctionModule(modules, isFunction, (uint8_t)(low ? 8u : i == 8 ? 7u : 14u - i),
                          (uint8_t)(!low ? 8u : i < 6 ? i : i + 1u), bit);
        setFunctionModule(modules, isFunction, (uint8_t)(low ? size - 1u - i : 8u),
                          (uint8_t)(low ? 8u : size - 15u + i), bit);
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
    /* At most 29648 bits: 16 bits count them, which 8-bit cores do faster. */
    uint16_t bitLength = (uint16_t)(codewords->bitsOrSide < 0xFFFFu ? codewords->bitsOrSide : 0xFFFFu);
    const uint8_t *data = codewords->data;
    uint8_t *grid = modules->data;
    const uint8_t *function = isFunction->data;
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint16_t i = 0;
    uint8_t byte = 0;
    int16_t right;

    for (right = (int16_t)(size - 1); right >= 1; right = (int16_t)(right - 2)) {
        uint8_t vert, j;
        bool upward;
        if (right == 6) {
            right = 5; /* the vertical timing column is never part of a pair */
        }
        /* Left of the timing column the pairs are odd-aligned: the direction flips. */
        upward = ((right & 2) == 0) ^ (right < 6);
        for (vert = 0; vert < size; vert++) {
            uint8_t y = upward ? (uint8_t)(size - 1u - vert) : vert;
            uint16_t offset = (uint16_t)((uint16_t)y * size + (uint16_t)right);
            for (j = 0; j < 2; j++, offset--) {
                uint16_t index = (uint16_t)(offset >> 3);
                uint8_t mask = bb_bitMask(offset);
                if ((function[index] & mask) == 0 && i < bitLength) {
                    if ((i & 7u) == 0) {
                        byte = data[i >> 3];
                    }
                    grid[index] = (uint8_t)((grid[index] & ~(unsigned)mask) |
                                            (mask & (0u - ((unsigned)byte >> 7))));
                    byte = (uint8_t)(byte << 1);
                    i++;
                }
            }
        }
    }
}

/* ---- Masking and penalty --------------------------------------------------------- */

/*
 * Where mask m inverts modules 0 to 5 of row y, as six bits (bit 5 for
 * x = 0): every mask repeats with period 6 along a row, and from row to row
 * with y mod 6 (y mod 4 for mask 4), so each is a choice among a few
 * constants, worked out from its condition. Masks 8 and above invert nothing.
 */
static uint8_t maskRowBits(uint8_t mask, uint8_t y, uint8_t yMod3) {
    bool odd = (y & 1u) != 0;
    switch (mask) {
        case 0: return odd ? 0x15 : 0x2A; /* (x + y) mod 2 = 0 */
        case 1: return odd ? 0x00 : 0x3F; /* y mod 2 = 0 */
        case 2: return 0x24;              /* x mod 3 = 0 */
        case 3: return yMod3 == 0 ? 0x24 : yMod3 == 1 ? 0x09 : 0x12; /* (x + y) mod 3 = 0 */
        case 4: return (y & 2u) != 0 ? 0x07 : 0x38; /* (x / 3 + y / 2) mod 2 = 0 */
        case 5: /* (x y) mod 2 + (x y) mod 3 = 0 */
            return yMod3 == 0 ? (odd ? 0x2A : 0x3F) : (odd ? 0x20 : 0x24);
        case 6: /* ((x y) mod 2 + (x y) mod 3) mod 2 = 0 */
            return yMod3 == 0 ? (odd ? 0x2A : 0x3F) : yMod3 == 1 ? (odd ? 0x38 : 0x2D)
                                                                : (odd ? 0x23 : 0x36);
        case 7: /* ((x + y) mod 2 + (x y) mod 3) mod 2 = 0 */
            return yMod3 == 0 ? (odd ? 0x15 : 0x2A) : yMod3 == 1 ? (odd ? 0x07 : 0x38)
                                                                : (odd ? 0x1C : 0x23);
        default: return 0;
    }
}

/*
 * Takes mask `from` off and puts mask `to` on, in one pass: every module not
 * marked in the function grid is flipped where exactly one of the two masks
 * inverts it. Both repeat every 12 rows, so the flips of rows 0 to 11 are
 * worked out first. The grid is walked a byte (eight modules) at a time; a
 * row's flips are a 24-bit register (x mod 6, four times over) rotated a
 * byte per byte, and where a row ends inside a byte the next row's register
 * starts where that byte leaves it.
 */
static void changeMask(BitBucket *modules, const BitBucket *isFunction, uint8_t from, uint8_t to) {
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint8_t *grid = modules->data;
    const uint8_t *function = isFunction->data;
    uint16_t count = modules->capacity;
    uint8_t rowFlips[12];
    uint8_t y = 0, phase = 0; /* phase: y mod 12 */
    uint8_t left = 0;         /* modules of row y not yet covered */
    uint8_t r0 = 0, r1 = 0, r2 = 0; /* the row's flips, next module in bit 7 of r0 */
    uint8_t yMod3 = 0;
    uint16_t k;
    for (y = 0; y < 12; y++) {
        rowFlips[y] = (uint8_t)(maskRowBits(from, y, yMod3) ^ maskRowBits(to, y, yMod3));
        if (++yMod3 == 3) {
            yMod3 = 0;
        }
    }
    y = 0;
    for (k = 0; k < count; k++) {
        uint8_t pattern;
        if (left >= 8) {
            pattern = r0;
            r0 = r1;
            r1 = r2;
            r2 = pattern;
            left = (uint8_t)(left - 8u);
        } else {
            /* The tail of this row is at the top of r0; the next row starts
             * in the byte's low bits and goes on from x = 8 - left, where
             * its 6-bit pattern is rotated to. */
            uint8_t head = (uint8_t)(8u - left), bits, turn;
            pattern = (uint8_t)(r0 & (0xFFu << head));
            if (k != 0) {
                if (++y == size) {
                    grid[k] = (uint8_t)(grid[k] ^ (pattern & ~(unsigned)function[k]));
                    break; /* the bits after the last module stay */
                }
                if (++phase == 12) {
                    phase = 0;
                }
            }
            bits = rowFlips[phase];
            pattern = (uint8_t)(pattern | (unsigned)(bits << 2 | bits >> 4) >> left);
            turn = (uint8_t)(head < 6 ? head : head - 6u);
            bits = (uint8_t)(((unsigned)bits << turn | (unsigned)bits >> (6u - turn)) & 0x3Fu);
            r0 = (uint8_t)(bits << 2 | bits >> 4);
            r1 = (uint8_t)(bits << 4 | bits >> 2);
            r2 = (uint8_t)(bits << 6 | bits);
            left = (uint8_t)(size - head);
        }
        grid[k] = (uint8_t)(grid[k] ^ (pattern & ~(unsigned)function[k]));
    }
}

/* XOR is its own inverse: a second call with the same mask restores the grid. */
static void applyMask(BitBucket *modules, BitBucket *isFunction, uint8_t mask) {
    changeMask(modules, isFunction, 8, mask);
}

#if LANE_BITS == 8
static uint8_t popcountLane(uint8_t v) {
    v = (uint8_t)(v - (((unsigned)v >> 1) & 0x55u));
    v = (uint8_t)((v & 0x33u) + (((unsigned)v >> 2) & 0x33u));
    return (uint8_t)((v + ((unsigned)v >> 4)) & 0x0Fu);
}
#else
static uint8_t popcountLane(lane_t v) {
    v = (lane_t)(v - ((v >> 1) & LANE_ONES / 3u));
    v = (lane_t)((v & LANE_ONES / 5u) + ((v >> 2) & LANE_ONES / 5u));
    v = (lane_t)((v + (v >> 4)) & LANE_ONES / 17u);
    return (uint8_t)((lane_t)(v * (LANE_ONES / 255u)) >> (LANE_BITS - 8));
}
#endif

/* LANE_BITS modules of a grid from bit `shift` (0 to 7) of byte `index` on,
 * the first in the lane's top bit; bytes past the grid read as 0. */
#if LANE_BITS == 8
/* Both bytes are shifted by a multiplication with 1 << shift, which an 8-bit
 * core with a multiplier does at once. */
static lane_t bb_getLane(const BitBucket *bitGrid, uint16_t index, uint8_t shift) {
    uint8_t factor = (shift & 4u) != 0 ? 0x10u : 0x01u;
    uint8_t next = (uint16_t)(index + 1u) < bitGrid->capacity ? bitGrid->data[index + 1u] : 0u;
    if ((shift & 2u) != 0) {
        factor = (uint8_t)(factor << 2);
    }
    if ((shift & 1u) != 0) {
        factor = (uint8_t)(factor << 1);
    }
    return (uint8_t)((unsigned)bitGrid->data[index] * factor | (unsigned)next * factor >> 8);
}
#else
static lane_t bb_getLane(const BitBucket *bitGrid, uint16_t index, uint8_t shift) {
    const uint8_t *data = bitGrid->data + index;
    uint8_t bytes = LANE_BITS / 8 + 1; /* the lane's bytes and the next */
    lane_t lane = 0;
    uint8_t k, next;
    if ((uint16_t)(index + bytes) > bitGrid->capacity) {
        bytes = (uint8_t)(bitGrid->capacity - index);
    }
    if (bytes == LANE_BITS / 8 + 1) { /* inside the grid, as almost always: no check a byte */
        for (k = 0; k < LANE_BITS / 8; k++) {
            lane = (lane_t)((lane_t)(lane << 8) | data[k]);
        }
        next = data[k];
    } else {
        for (k = 0; k < LANE_BITS / 8; k++) {
            lane = (lane_t)((lane_t)(lane << 8) | (lane_t)(k < bytes ? data[k] : 0u));
        }
        next = 0;
    }
    return (lane_t)(lane << shift | (lane_t)((unsigned)next >> (8u - shift)));
}
#endif

/*
 * Runs and finder-like windows along LANE_BITS lines of modules at once:
 * steps[t] holds module t of every line, the first line in the top bit; live
 * marks the lines that exist. A window of five equal modules scores 1, and
 * each run that has one scores PENALTY_N1 - 1 more, which is PENALTY_N1 +
 * (L - 5) for a run of length L.
 */
static int32_t scoreLines(const lane_t *steps, uint8_t count, lane_t live) {
    uint16_t runPoints = 0; /* at most PENALTY_N1 a module */
    uint16_t finders = 0;   /* at most one a module */
    lane_t inRun = 0;       /* lines in a run of five or more at the step before */
    lane_t same1 = 0, same2 = 0, same3 = 0; /* lines equal to the module before, 1 to 3 steps back */
    uint8_t t;
    for (t = 1; t < count; t++) {
        const lane_t *b = steps + t; /* b[0] this step, b[-k] k steps back */
        lane_t same = LANE_NOT(b[0] ^ b[-1]);
        /* Five equal modules need four equalities; before step 4 the
         * history still holds the zeros it started with. */
        lane_t run = (lane_t)(same & same1 & same2 & same3 & live);
        if (run != 0) {
            runPoints = (uint16_t)(runPoints + popcountLane(run) +
                                   (PENALTY_N1 - 1u) * popcountLane((lane_t)(run & LANE_NOT(inRun))));
        }
        inRun = run;
        same3 = same2;
        same2 = same1;
        same1 = same;
        if (t >= 10) {
            /* 0000 1011101 and 1011101 0000 share dark, light, dark at 6, 5 and
             * 4 steps back and light at 1 and 9 steps back. */
            lane_t shared = (lane_t)(b[-6] & LANE_NOT(b[-5]) & b[-4] & LANE_NOT(b[-1] | b[-9]) & live);
            if (shared != 0) {
                /* The two differ at b[0], so no line has both. */
                lane_t lightFirst = (lane_t)(shared & b[0] & b[-2] & b[-3] &
                                             LANE_NOT(b[-7] | b[-8] | b[-10]));
                lane_t lightLast = (lane_t)(shared & b[-7] & b[-8] & b[-10] &
                                            LANE_NOT(b[0] | b[-2] | b[-3]));
                finders = (uint16_t)(finders + popcountLane((lane_t)(lightFirst | lightLast)));
            }
        }
    }
    return (int32_t)runPoints + PENALTY_N3 * (int32_t)finders;
}

/* The lines of a group that lie inside a side: all, or the first few. */
static lane_t liveLines(uint8_t first, uint8_t size) {
    uint8_t remaining = (uint8_t)(size - first);
    return (lane_t)(remaining >= LANE_BITS ? LANE_ONES : LANE_ONES << (LANE_BITS - remaining));
}

/* Transposes a square block of LANE_BITS lanes in place (the top bit of
 * lane 0 is the corner) by swapping ever smaller sub-blocks: halves, then
 * quarters, down to single bits. */
#if LANE_BITS == 8
static void transposeLanes(uint8_t *a) {
    uint8_t i, t;
    for (i = 0; i < 4; i++) {
        t = (uint8_t)(((unsigned)a[i] ^ (unsigned)a[i + 4] >> 4) & 0x0Fu);
        a[i] = (uint8_t)(a[i] ^ t);
        a[i + 4] = (uint8_t)(a[i + 4] ^ (unsigned)t << 4);
    }
    for (i = 0; i < 8; i = (uint8_t)(i + (i & 1u ? 3u : 1u))) { /* 0, 1, 4, 5 */
        t = (uint8_t)(((unsigned)a[i] ^ (unsigned)a[i + 2] >> 2) & 0x33u);
        a[i] = (uint8_t)(a[i] ^ t);
        a[i + 2] = (uint8_t)(a[i + 2] ^ (unsigned)t << 2);
    }
    for (i = 0; i < 8; i = (uint8_t)(i + 2u)) {
        t = (uint8_t)(((unsigned)a[i] ^ (unsigned)a[i + 1] >> 1) & 0x55u);
        a[i] = (uint8_t)(a[i] ^ t);
        a[i + 1] = (uint8_t)(a[i + 1] ^ (unsigned)t << 1);
    }
}
#else
static void transposeLanes(lane_t *a) {
    uint8_t width = LANE_BITS / 2;
    lane_t low = (lane_t)(LANE_ONES >> width); /* the low half of every 2 width bits */
    while (width != 0) {
        uint8_t base, i;
        for (base = 0; base < LANE_BITS; base = (uint8_t)(base + 2u * width)) {
            for (i = base; i < base + width; i++) {
                lane_t t = (lane_t)((a[i] ^ a[i + width] >> width) & low);
                a[i] = (lane_t)(a[i] ^ t);
                a[i + width] = (lane_t)(a[i + width] ^ t << width);
            }
        }
        width = (uint8_t)(width >> 1);
        low = (lane_t)(low ^ low << width);
    }
}
#endif

/*
 * The penalty of the whole grid. Columns are read a lane at a time, a lane
 * of each row per step, which also gives the 2 x 2 squares; rows a lane at a
 * time through square transposes. scratch holds one stream of steps,
 * STREAM_LANES(side) lanes.
 */
static int32_t getPenaltyScore(BitBucket *modules, lane_t *scratch) {
    int32_t result = 0;
    uint8_t size = (uint8_t)modules->bitsOrSide;
    uint16_t black = 0;
    uint16_t total, k;
    uint8_t group, y;

    for (group = 0; group < size; group = (uint8_t)(group + LANE_BITS)) {
        lane_t live = liveLines(group, size);
        lane_t liveSquares = group == 0 ? (lane_t)(live & LANE_ONES >> 1) : live;
        lane_t sameAbove = 0;
        uint16_t index = (uint16_t)(group >> 3); /* where row y's part of the group starts */
        uint8_t shift = 0;
        uint16_t squares = 0;
        for (y = 0; y < size; y++) {
            /* The group's modules of row y, and each one's left neighbour:
             * the last of the group before is still in scratch. */
            lane_t b = bb_getLane(modules, index, shift);
            lane_t carry = group != 0 ? (lane_t)(scratch[y] & 1u) : (lane_t)0;
            lane_t left = (lane_t)(b >> 1 | (lane_t)(carry << (LANE_BITS - 1)));
            lane_t same = LANE_NOT(b ^ left);
            if (y > 0) {
                lane_t square = (lane_t)(same & sameAbove & LANE_NOT(b ^ scratch[y - 1]) & liveSquares);
                if (square != 0) {
                    squares = (uint16_t)(squares + popcountLane(square));
                }
            }
            scratch[y] = b;
            sameAbove = same;
            shift = (uint8_t)(shift + (size & 7u));
            index = (uint16_t)(index + ((unsigned)size >> 3) + ((unsigned)shift >> 3));
            shift &= 7u;
        }
        result += PENALTY_N2 * (int32_t)squares + scoreLines(scratch, size, live);
    }

    /* Row i of the group goes to lane i of every block of LANE_BITS steps,
     * so that each block, transposed, holds its columns of the group's rows. */
    for (group = 0; group < size; group = (uint8_t)(group + LANE_BITS)) {
        uint8_t i, column;
        if (QRCODE_SIZE(QRCODE_MIN_VERSION) <= LANE_BITS && size <= LANE_BITS) {
            /* A side of one lane: the rows are in scratch from the columns' pass. */
            for (i = size; i < LANE_BITS; i++) {
                scratch[i] = 0;
            }
        } else {
            for (i = 0; i < LANE_BITS; i++) {
                uint8_t row = (uint8_t)(group + i);
                uint16_t offset = (uint16_t)((uint16_t)row * size);
                uint16_t index = (uint16_t)(offset >> 3);
                for (column = 0; column < size; column = (uint8_t)(column + LANE_BITS),
                    index = (uint16_t)(index + LANE_BITS / 8)) {
                    scratch[column + i] =
                        row < size ? bb_getLane(modules, index, (uint8_t)(offset & 7u)) : (lane_t)0;
                }
            }
        }
        for (column = 0; column < size; column = (uint8_t)(column + LANE_BITS)) {
            transposeLanes(scratch + column);
        }
        result += scoreLines(scratch, size, liveLines(group, size));
    }

    /* The bits after the last module are zero. */
    for (k = 0; k < modules->capacity; k = (uint16_t)(k + LANE_BITS / 8)) {
#if LANE_BITS == 8
        black = (uint16_t)(black + popcountLane(modules->data[k]));
#else
        black = (uint16_t)(black + popcountLane(bb_getLane(modules, k, 0)));
#endif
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

#if QRCODE_MIN_VERSION != QRCODE_MAX_VERSION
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
#endif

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
    /* The codeword buffer, dead once the codewords are placed, holds the
     * penalty's streams. */
    union {
        uint8_t codewords[DATA_BUFFER_BYTES];
        lane_t streams[STREAM_LANES(QRCODE_SIZE(QRCODE_MAX_VERSION))];
    } work;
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
#if QRCODE_MIN_VERSION == QRCODE_MAX_VERSION
    /* The one version: every stage folds to its constants, and data that
     * does not fit it is refused by the data encoding below. */
    if (version != QRCODE_VERSION_AUTO && version != QRCODE_MIN_VERSION) {
        return refuse(qrcode);
    }
    version = QRCODE_MIN_VERSION;
#else
    if (version == QRCODE_VERSION_AUTO) {
        version = chooseVersion(formatCode, data, length);
        if (version == 0) {
            return refuse(qrcode);
        }
    } else if (version < QRCODE_MIN_VERSION || version > QRCODE_MAX_VERSION) {
        return refuse(qrcode);
    }
#endif
    capacityBits = (uint32_t)getNumDataCodewords(version, formatCode) * 8u;

    bb_initBuffer(&codewords, work.codewords, bb_getBufferSizeBytes(getNumRawDataModules(version)));
    mode = encodeDataCodewords(&codewords, data, length, version, capacityBits);
    if (mode < 0) {
        return refuse(qrcode);
    }
    qrcode->version = version; /* the one chosen, for version 0 */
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

    /* Each trial is scored with its own format information drawn; a mask is
     * taken off as the next goes on, and ties keep the lower mask number. */
    mask = 0;
    minPenalty = LARGEST_PENALTY;
    for (i = 0; i < 8; i++) {
        int32_t penalty;
        drawFormatBits(&modulesGrid, &isFunctionGrid, formatCode, i);
        if (i == 0) {
            applyMask(&modulesGrid, &isFunctionGrid, i);
        } else {
            changeMask(&modulesGrid, &isFunctionGrid, (uint8_t)(i - 1u), i);
        }
        penalty = getPenaltyScore(&modulesGrid, work.streams);
        if (penalty < minPenalty) {
            mask = i;
            minPenalty = penalty;
        }
    }
    qrcode->mask = mask;

    drawFormatBits(&modulesGrid, &isFunctionGrid, formatCode, mask);
    changeMask(&modulesGrid, &isFunctionGrid, 7, mask);
    return 0;
}

bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y) {
    uint16_t offset;
    if (x >= qrcode->size || y >= qrcode->size) {
        return false;
    }
    offset = (uint16_t)((uint16_t)y * qrcode->size + x);
    return (qrcode->modules[offset >> 3] & bb_bitMask(offset)) != 0;
}

/* ---- Drawing ---------------------------------------------------------------------- */

/*
 * A drawing is painted a row of pixels at a time, a module at a time: a row
 * layout takes a module's pixels a whole byte at once where they cover one;
 * a page layout takes them one byte a column, for all the rows of a page that
 * show the same row of modules. Every figure is 16-bit: no drawing is wider
 * than 65535 pixels, and clipping never forms position + side.
 */

/* The part of a drawing that falls on a surface; each array holds x, then y. */
typedef struct PixelArea {
    const uint8_t *modules;
    uint16_t first[2];  /* its first pixel on the surface */
    uint16_t count[2];  /* its pixels on the surface */
    uint16_t module[2]; /* the module at the first pixel, from the quiet zone's corner */
    uint8_t phase[2];   /* pixels of that module before the first */
    uint8_t size, quiet, scale;
} PixelArea;

/* n / d, and n % d in *remainder, for d up to 32768, by shift and subtract:
 * a Cortex-M0 has no divide instruction, and this is smaller than the C
 * library's routine. */
static uint16_t px_divide(uint16_t n, uint16_t d, uint16_t *remainder) {
    uint16_t r = 0;
    uint8_t i;
    for (i = 0; i < 16u; i++) {
        r = (uint16_t)((r << 1) | (n >> 15));
        n = (uint16_t)(n << 1);
        if (r >= d) {
            r = (uint16_t)(r - d);
            n |= 1u;
        }
    }
    *remainder = r;
    return n;
}

/* Side in pixels of the drawing, or 0 when it is refused. */
static uint16_t px_drawnSide(const QRCode *qrcode, uint8_t scale, uint8_t quiet) {
    uint8_t size;
    uint32_t side;
    if (qrcode == NULL || qrcode->modules == NULL || scale == 0) {
        return 0;
    }
    size = qrcode->size;
    side = (uint32_t)(size + 2u * quiet) * scale;
    if (size < QRCODE_SIZE(1) || size > QRCODE_SIZE(40) || (size & 3u) != 1u ||
        side > QRCODE_MAX_DRAWN_SIDE) {
        return 0;
    }
    return (uint16_t)side;
}

/* Bytes that hold `bits` bits, without overflow at 65535. */
static uint16_t px_bytes(uint16_t bits) {
    return (uint16_t)((bits >> 3) + ((bits & 7u) != 0u ? 1u : 0u));
}

/*
 * Checks a call on a surface of `lines` rows (or pages) of lineBytes bytes
 * and works out the part of the drawing on it. Returns -1 to refuse the
 * call, 0 when nothing falls on the surface, 1 to draw the area.
 */
static int8_t px_plan(PixelArea *area, const QRCode *qrcode, const QRCodeSurface *surface,
                      uint16_t lines, uint16_t lineBytes, int16_t x, int16_t y, uint8_t scale,
                      uint8_t quiet) {
    uint16_t side = px_drawnSide(qrcode, scale, quiet);
    uint8_t axis;
    if (side == 0 || surface->pixels == NULL || surface->dark > 1u ||
        surface->stride < lineBytes) {
        return -1;
    }
    /* (lines - 1) * stride + lineBytes - 1 must fit a size_t: only a 16-bit
     * one can fall short. */
    if (sizeof(size_t) < 4 && lines > 1u &&
        (size_t)(lines - 1u) > ((size_t)-1 - lineBytes) / surface->stride) {
        return -1;
    }
    area->modules = qrcode->modules;
    area->size = qrcode->size;
    area->quiet = quiet;
    area->scale = scale;
    for (axis = 0; axis < 2u; axis++) {
        int16_t at = axis == 0 ? x : y;
        uint16_t length = axis == 0 ? surface->width : surface->height;
        uint16_t start = (uint16_t)at;
        uint16_t skip = 0;
        uint16_t visible = side;
        uint16_t phase = 0;
        if (at < 0) {
            /* 0 - at is at most 32768. */
            skip = (uint16_t)(0u - start);
            if (skip >= side) {
                return 0;
            }
            visible = (uint16_t)(side - skip);
            start = 0;
        }
        if (start >= length) {
            return 0;
        }
        length = (uint16_t)(length - start);
        area->first[axis] = start;
        area->count[axis] = length < visible ? length : visible;
        /* Nothing to divide in the usual case, the drawing's edge on the surface. */
        area->module[axis] = skip == 0 ? 0u : px_divide(skip, scale, &phase);
        area->phase[axis] = (uint8_t)phase;
    }
    return 1;
}

/*
 * Paints the area's width of pixels of row `row` of modules: with pageBits
 * 0, into a row of bits from bit `mask` of *out on, left to right; else into
 * bits pageBits of one byte a column.
 */
static void px_paint(const PixelArea *area, uint16_t row, uint8_t *out, uint8_t mask,
                     uint8_t pageBits, uint8_t darkBit) {
    const uint8_t *module = area->modules;
    uint8_t moduleMask = 0;
    uint8_t size = area->size;
    uint16_t column = (uint16_t)(area->module[0] - area->quiet); /* wraps left of the symbol */
    uint16_t left = area->count[0];
    uint8_t n = (uint8_t)(area->scale - area->phase[0]);
    row = (uint16_t)(row - area->quiet);
    if (row < size) {
        /* The symbol's module at the area's left edge, or past the row's end. */
        uint16_t bit = (uint16_t)(row * size + (column < size ? column : column < 0x8000u ? size : 0u));
        module += bit >> 3;
        moduleMask = (uint8_t)(0x80u >> (bit & 7u));
    }
    for (;;) {
        uint8_t fill = 0x00u;
        if (moduleMask != 0 && column < size) {
            if ((*module & moduleMask) != 0) {
                fill = 0xFFu;
            }
            moduleMask = (uint8_t)(moduleMask >> 1);
            if (moduleMask == 0) {
                moduleMask = 0x80u;
                module++;
            }
        }
        if (darkBit == 0) {
            fill = (uint8_t)~fill;
        }
        if (n > left) {
            n = (uint8_t)left;
        }
        left = (uint16_t)(left - n);
        if (pageBits != 0) {
            for (; n != 0; n--, out++) {
                *out = (uint8_t)((*out & ~pageBits) | (fill & pageBits));
            }
        } else {
            while (n != 0) {
                if (mask == 0x80u && n >= 8u) {
                    *out++ = fill;
                    n = (uint8_t)(n - 8u);
                } else {
                    *out = (uint8_t)((*out & ~mask) | (fill & mask));
                    n--;
                    mask = (uint8_t)(mask >> 1);
                    if (mask == 0) {
                        mask = 0x80u;
                        out++;
                    }
                }
            }
        }
        if (left == 0) {
            return;
        }
        column++;
        n = area->scale;
    }
}

/* qrcode_drawRows and qrcode_drawPages: the area painted row by row, or
 * page by page in groups of rows that show one row of modules. */
static int8_t px_draw(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                      uint8_t scale, uint8_t quiet, bool pages) {
    PixelArea area;
    uint8_t *out;
    uint16_t rows, row;
    uint8_t phase, bit, mask = 0;
    int8_t plan;
    if (surface == NULL) {
        return -1;
    }
    plan = pages ? px_plan(&area, qrcode, surface, px_bytes(surface->height), surface->width, x, y,
                           scale, quiet)
                 : px_plan(&area, qrcode, surface, surface->height, px_bytes(surface->width), x,
                           y, scale, quiet);
    if (plan <= 0) {
        return plan;
    }
    bit = (uint8_t)(area.first[1] & 7u);
    if (pages) {
        out = surface->pixels + (size_t)(area.first[1] >> 3) * surface->stride + area.first[0];
    } else {
        out = surface->pixels + (size_t)area.first[1] * surface->stride + (area.first[0] >> 3);
        mask = (uint8_t)(0x80u >> (area.first[0] & 7u));
    }
    row = area.module[1];
    phase = area.phase[1];
    for (rows = area.count[1];;) {
        uint8_t n = 1;
        uint8_t pageBits = 0;
        if (pages) {
            n = (uint8_t)(8u - bit);
            if (n > scale - phase) {
                n = (uint8_t)(scale - phase);
            }
            if (n > rows) {
                n = (uint8_t)rows;
            }
            pageBits = (uint8_t)((0xFFu >> (8u - n)) << bit);
            bit = (uint8_t)(bit + n);
        }
        px_paint(&area, row, out, mask, pageBits, surface->dark);
        rows = (uint16_t)(rows - n);
        if (rows == 0) {
            return 0;
        }
        phase = (uint8_t)(phase + n);
        if (phase == scale) {
            phase = 0;
            row++;
        }
        if (!pages || bit == 8u) {
            bit = 0;
            out += surface->stride;
        }
    }
}

int8_t qrcode_drawRows(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                       uint8_t scale, uint8_t quiet) {
    return px_draw(qrcode, surface, x, y, scale, quiet, false);
}

int8_t qrcode_drawPages(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                        uint8_t scale, uint8_t quiet) {
    return px_draw(qrcode, surface, x, y, scale, quiet, true);
}

int8_t qrcode_getPixelRow(const QRCode *qrcode, uint8_t *line, uint16_t lineBytes, uint16_t y,
                          uint8_t scale, uint8_t quiet, uint8_t dark) {
    PixelArea area;
    QRCodeSurface surface;
    uint16_t phase;
    uint16_t side = px_drawnSide(qrcode, scale, quiet);
    surface.pixels = line;
    surface.width = side;
    surface.height = 1;
    surface.stride = lineBytes;
    surface.dark = dark;
    if (y >= side || px_plan(&area, qrcode, &surface, 1, px_bytes(side), 0, 0, scale, quiet) <= 0) {
        return -1;
    }
    /* The padding bits of the last byte light; the row's pixels go over them. */
    line[(side - 1u) >> 3] = (uint8_t)(dark != 0u ? 0x00u : 0xFFu);
    px_paint(&area, px_divide(y, scale, &phase), line, 0x80u, 0, dark);
    return 0;
}

uint8_t qrcode_getScaleToFit(const QRCode *qrcode, uint16_t width, uint16_t height, uint8_t quiet) {
    uint16_t fit, unused;
    if (px_drawnSide(qrcode, 1, 0) == 0) {
        return 0;
    }
    fit = px_divide(width < height ? width : height, (uint16_t)(qrcode->size + 2u * quiet), &unused);
    return (uint8_t)(fit > 255u ? 255u : fit);
}
