/* SPDX-License-Identifier: MIT */
/*
 * Tamsel, a compact QR Code encoder for the versions QRCODE_MIN_VERSION to
 * QRCODE_MAX_VERSION (see tamsel.h).
 *
 * Everything works on memory the caller supplies or on this call's own
 * stack: no heap, no writable static data, so every function is reentrant.
 * The caller's grid buffer is the only memory that grows with the version;
 * it holds the codewords, then the placed symbol, then the trial masks
 * (DESIGN.md beside this file says how, stage by stage, and what bounds the
 * stack). Widths are explicit and every intermediate stays in range where
 * int is 16 bits, so the same source runs on 8-bit microcontrollers. It
 * compiles as C99 and as C++11.
 */
#include "tamsel.h"

#include <stdlib.h>
#include <string.h>

/* ---- Configuration ----------------------------------------------------------- */

#define IN_RANGE(v) ((v) >= QRCODE_MIN_VERSION && (v) <= QRCODE_MAX_VERSION)

/* Tables stay in program memory: the AVR would copy plain const data to RAM at start-up. */
#if defined(__AVR__)
#include <avr/pgmspace.h>
#define QR_TABLE PROGMEM
#define QR_READ_BYTE(p) pgm_read_byte(p)
#else
#define QR_TABLE
#define QR_READ_BYTE(p) (*(p))
#endif

/* Bytes of a line (row or column) of the largest side: the unit the stack arrays are sized in. */
#define LINE_BYTES ((QRCODE_SIZE(QRCODE_MAX_VERSION) + 7) / 8)

/* ISO/IEC 18004 Table 9, a row a version: each block's error-correction codewords, then the
 * blocks, each indexed by format code (MEDIUM 0, LOW 1, HIGH 2, QUARTILE 3), never by level.
 * ROW(d, version, ...) passes d through, so that the compile-time questions below read the rows. */
/* clang-format off */
#define VERSIONS_1_TO_10(ROW, d) \
    ROW(d,  1, 10,  7, 17, 13,  1,  1,  1,  1) \
    ROW(d,  2, 16, 10, 28, 22,  1,  1,  1,  1) \
    ROW(d,  3, 26, 15, 22, 18,  1,  1,  2,  2) \
    ROW(d,  4, 18, 20, 16, 26,  2,  1,  4,  2) \
    ROW(d,  5, 24, 26, 22, 18,  2,  1,  4,  4) \
    ROW(d,  6, 16, 18, 28, 24,  4,  2,  4,  4) \
    ROW(d,  7, 18, 20, 26, 18,  4,  2,  5,  6) \
    ROW(d,  8, 22, 24, 26, 22,  4,  2,  6,  6) \
    ROW(d,  9, 22, 30, 24, 20,  5,  2,  8,  8) \
    ROW(d, 10, 26, 18, 28, 24,  5,  4,  8,  8)
#define VERSIONS_11_TO_20(ROW, d) \
    ROW(d, 11, 30, 20, 24, 28,  5,  4, 11,  8) \
    ROW(d, 12, 22, 24, 28, 26,  8,  4, 11, 10) \
    ROW(d, 13, 22, 26, 22, 24,  9,  4, 16, 12) \
    ROW(d, 14, 24, 30, 24, 20,  9,  4, 16, 16) \
    ROW(d, 15, 24, 22, 24, 30, 10,  6, 18, 12) \
    ROW(d, 16, 28, 24, 30, 24, 10,  6, 16, 17) \
    ROW(d, 17, 28, 28, 28, 28, 11,  6, 19, 16) \
    ROW(d, 18, 26, 30, 28, 28, 13,  6, 21, 18) \
    ROW(d, 19, 26, 28, 26, 26, 14,  7, 25, 21) \
    ROW(d, 20, 26, 28, 28, 30, 16,  8, 25, 20)
#define VERSIONS_21_TO_30(ROW, d) \
    ROW(d, 21, 26, 28, 30, 28, 17,  8, 25, 23) \
    ROW(d, 22, 28, 28, 24, 30, 17,  9, 34, 23) \
    ROW(d, 23, 28, 30, 30, 30, 18,  9, 30, 25) \
    ROW(d, 24, 28, 30, 30, 30, 20, 10, 32, 27) \
    ROW(d, 25, 28, 26, 30, 30, 21, 12, 35, 29) \
    ROW(d, 26, 28, 28, 30, 28, 23, 12, 37, 34) \
    ROW(d, 27, 28, 30, 30, 30, 25, 12, 40, 34) \
    ROW(d, 28, 28, 30, 30, 30, 26, 13, 42, 35) \
    ROW(d, 29, 28, 30, 30, 30, 28, 14, 45, 38) \
    ROW(d, 30, 28, 30, 30, 30, 29, 15, 48, 40)
#define VERSIONS_31_TO_40(ROW, d) \
    ROW(d, 31, 28, 30, 30, 30, 31, 16, 51, 43) \
    ROW(d, 32, 28, 30, 30, 30, 33, 17, 54, 45) \
    ROW(d, 33, 28, 30, 30, 30, 35, 18, 57, 48) \
    ROW(d, 34, 28, 30, 30, 30, 37, 19, 60, 51) \
    ROW(d, 35, 28, 30, 30, 30, 38, 19, 63, 53) \
    ROW(d, 36, 28, 30, 30, 30, 40, 20, 66, 56) \
    ROW(d, 37, 28, 30, 30, 30, 43, 21, 70, 59) \
    ROW(d, 38, 28, 30, 30, 30, 45, 22, 74, 62) \
    ROW(d, 39, 28, 30, 30, 30, 47, 24, 77, 65) \
    ROW(d, 40, 28, 30, 30, 30, 49, 25, 81, 68)
#define VERSION_ROWS(ROW, d) \
    VERSIONS_1_TO_10(ROW, d) VERSIONS_11_TO_20(ROW, d) \
    VERSIONS_21_TO_30(ROW, d) VERSIONS_31_TO_40(ROW, d)
#define MAX2(a, b) (((a) > (b)) * (a) + ((a) <= (b)) * (b)) /* no branch: a and b may be one */
#define ARG8(k, a, b, c, e, f, g, h, i) \
    ((k) == 0 ? (a) : (k) == 1 ? (b) : (k) == 2 ? (c) : (k) == 3 ? (e) \
     : (k) == 4 ? (f) : (k) == 5 ? (g) : (k) == 6 ? (h) : (i))
/* clang-format on */
#define FIELD_OF_MIN(k, v, ...) +((v) == QRCODE_MIN_VERSION ? ARG8(k, __VA_ARGS__) : 0)
#define LARGEST_BLOCK(d, v, m, l, h, q, ...) +((v) == (d) ? MAX2(MAX2(m, l), MAX2(h, q)) : 0)
#define USES_BLOCK(d, v, m, l, h, q, ...) \
    || (IN_RANGE(v) && ((m) == (d) || (l) == (d) || (h) == (d) || (q) == (d)))
#define ECC_PER_BLOCK_OF(v) (0 VERSION_ROWS(LARGEST_BLOCK, v))
#define USES_DEGREE(n) (0 VERSION_ROWS(USES_BLOCK, n))
/* The remainder's bound: exact for a one-version build, else that of all 40. */
#define MAX_ECC_PER_BLOCK \
    (QRCODE_MIN_VERSION == QRCODE_MAX_VERSION ? ECC_PER_BLOCK_OF(QRCODE_MAX_VERSION) : 30)

/* The form of the stages that have two (tamsel.h lists the profiles); symbols never differ. */
#if defined(QRCODE_LANE_BITS) || defined(QRCODE_WIDE_CORE) || defined(QRCODE_SMALL)
#error \
    "QRCODE_LANE_BITS, QRCODE_WIDE_CORE and QRCODE_SMALL are no longer settings: set QRCODE_PROFILE"
#endif
#ifndef QRCODE_PROFILE
/* Every SDCC port is an 8-bit core, the 8051 too, whose 3-byte generic pointers are 32 bits. */
#if defined(__SDCC) || (defined(UINTPTR_MAX) && UINTPTR_MAX <= 0xFFFFu)
#define QRCODE_PROFILE QRCODE_PROFILE_8BIT
#elif defined(UINTPTR_MAX) && UINTPTR_MAX > 0xFFFFFFFFu
#define QRCODE_PROFILE QRCODE_PROFILE_HOST
#else
#define QRCODE_PROFILE QRCODE_PROFILE_PORTABLE
#endif
#endif

#if defined(__GNUC__)
#define NOINLINE __attribute__((noinline))
#define ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define NOINLINE
#define ALWAYS_INLINE inline
#endif

/* LANE_BITS: the lines the penalty reads at once. STAGE_FRAME: the stages with the largest stack
 * arrays keep their own frames, so the deepest chain holds one at a time (largest on the host;
 * elsewhere inlined is smaller). SHARED_HELPER: small helpers stay calls, for flash. COUNT_INLINE:
 * a lane's bit count written out where used (a call in the portable profile, for flash).
 * COLUMN_FRAME: the column scorer's own frame (inlined on an 8-bit core, its loop loses registers
 * to the penalty's). */
#if QRCODE_PROFILE == QRCODE_PROFILE_PORTABLE
#define PROFILE_IS_8BIT 0
#define PROFILE_IS_HOST 0
#define LANE_BITS 32
typedef uint32_t lane_t;
#define STAGE_FRAME
#define SHARED_HELPER NOINLINE
#define COUNT_INLINE NOINLINE
#define COLUMN_FRAME
#elif QRCODE_PROFILE == QRCODE_PROFILE_8BIT
#define PROFILE_IS_8BIT 1
#define PROFILE_IS_HOST 0
#define LANE_BITS 8
typedef uint8_t lane_t;
#define STAGE_FRAME
#define SHARED_HELPER NOINLINE
#define COUNT_INLINE ALWAYS_INLINE
#define COLUMN_FRAME NOINLINE
#elif QRCODE_PROFILE == QRCODE_PROFILE_HOST
#define PROFILE_IS_8BIT 0
#define PROFILE_IS_HOST 1
#define LANE_BITS 64
typedef uint64_t lane_t;
#define STAGE_FRAME NOINLINE
#define SHARED_HELPER
#define COUNT_INLINE ALWAYS_INLINE
#define COLUMN_FRAME
#else
#error "QRCODE_PROFILE must be QRCODE_PROFILE_PORTABLE, QRCODE_PROFILE_8BIT or QRCODE_PROFILE_HOST"
#endif
#define PROFILE_IS_PORTABLE (!PROFILE_IS_8BIT && !PROFILE_IS_HOST)
#define LANE_ONES ((lane_t) ~(lane_t)0)
#define LANE_NOT(x) ((lane_t) ~(lane_t)(x))

#define MODE_NUMERIC QRCODE_MODE_NUMERIC
#define MODE_ALPHANUMERIC QRCODE_MODE_ALPHANUMERIC
#define MODE_BYTE QRCODE_MODE_BYTE

/* The mask of a grid that carries none: changeMask from it applies a mask, to it takes one off. */
#define NO_MASK 8u

#define PENALTY_N1 3
#define PENALTY_N2 3
#define PENALTY_N3 40
#define PENALTY_N4 10
/* Penalties are counts, unsigned: a version-40 symbol scores below 2^20. */
#define LARGEST_PENALTY ((uint32_t)0xFFFFFFFFUL)

/* A one-version build keeps its version's row, a range build the tens of rows that hold it. */
#if QRCODE_MIN_VERSION == QRCODE_MAX_VERSION
#define FIRST_ROW QRCODE_MIN_VERSION
static const uint8_t QR_TABLE VERSION_TABLE[1][8] = {
    {VERSION_ROWS(FIELD_OF_MIN, 0), VERSION_ROWS(FIELD_OF_MIN, 1), VERSION_ROWS(FIELD_OF_MIN, 2),
     VERSION_ROWS(FIELD_OF_MIN, 3), VERSION_ROWS(FIELD_OF_MIN, 4), VERSION_ROWS(FIELD_OF_MIN, 5),
     VERSION_ROWS(FIELD_OF_MIN, 6), VERSION_ROWS(FIELD_OF_MIN, 7)}};
#else
#define FIRST_ROW ((QRCODE_MIN_VERSION - 1) / 10 * 10 + 1)
#define ROW_BYTES(d, v, ...) {__VA_ARGS__},
/* clang-format off */
static const uint8_t QR_TABLE VERSION_TABLE[][8] = {
#if QRCODE_MIN_VERSION <= 10
    VERSIONS_1_TO_10(ROW_BYTES, 0)
#endif
#if QRCODE_MIN_VERSION <= 20 && QRCODE_MAX_VERSION > 10
    VERSIONS_11_TO_20(ROW_BYTES, 0)
#endif
#if QRCODE_MIN_VERSION <= 30 && QRCODE_MAX_VERSION > 20
    VERSIONS_21_TO_30(ROW_BYTES, 0)
#endif
#if QRCODE_MAX_VERSION > 30
    VERSIONS_31_TO_40(ROW_BYTES, 0)
#endif
};
/* clang-format on */
#endif

static uint8_t getEccPerBlock(uint8_t version, uint8_t formatCode) {
    return QR_READ_BYTE(&VERSION_TABLE[version - FIRST_ROW][formatCode]);
}

static uint8_t getNumErrorCorrectionBlocks(uint8_t version, uint8_t formatCode) {
    return QR_READ_BYTE(&VERSION_TABLE[version - FIRST_ROW][4u + formatCode]);
}

/* Alignment centres along each axis. */
static uint8_t getAlignmentCount(uint8_t version) {
    return (uint8_t)(version == 1 ? 0u : version / 7u + 2u);
}

/* Modules left for data and error correction, remainder bits included: the grid less finders,
 * separators, timing, alignment, format and version information; 29648 at most, 16 bits. */
static uint16_t getNumRawDataModules(uint8_t version) {
    uint16_t v = version;
    uint16_t numAlign = getAlignmentCount(version);
    uint16_t result = (uint16_t)((16u * v + 128u) * v + 64u);
    if (numAlign != 0) {
        result = (uint16_t)(result - ((25u * numAlign - 10u) * numAlign - 55u));
    }
    if (v >= 7) {
        result = (uint16_t)(result - 36u);
    }
    return result;
}

static uint16_t getNumDataCodewords(uint8_t version, uint8_t formatCode) {
    return (uint16_t)((getNumRawDataModules(version) >> 3) -
                      (uint16_t)getEccPerBlock(version, formatCode) *
                          getNumErrorCorrectionBlocks(version, formatCode));
}

/* ---- Geometry: where the function modules of a version lie ------------------------ */

/* The spacing of the alignment centres after the first: 26 at version 32,
 * else the even step that ends them at side - 7. */
#define ALIGN_STEP_FOR(v, n) ((v) == 32 ? 26u : ((v)*4u + (n)*2u + 1u) / ((n)*2u - 2u) * 2u)
#define MAX_ALIGN_COUNT 7u /* versions 35 to 40 */

#if QRCODE_MIN_VERSION == QRCODE_MAX_VERSION
/* A one-version build knows its geometry at compile time, so every stage
 * folds it to constants. */
#define SIDE_OF(g) ((uint8_t)QRCODE_SIZE(QRCODE_MIN_VERSION))
#define VERSION_OF(g) ((uint8_t)QRCODE_MIN_VERSION)
#define ALIGN_COUNT_OF(g) ((uint8_t)(QRCODE_MIN_VERSION == 1 ? 0 : QRCODE_MIN_VERSION / 7 + 2))
#define BYTES_OF(grid) ((uint16_t)QRCODE_BUFFER_SIZE(QRCODE_MIN_VERSION))
#define ALIGN_POS_OF(g, i)                                               \
    ((uint8_t)((i) == 0 ? 6u                                             \
                        : SIDE_OF(g) - 7u -                              \
                              (unsigned)(ALIGN_COUNT_OF(g) - 1u - (i)) * \
                                  ALIGN_STEP_FOR(QRCODE_MIN_VERSION, ALIGN_COUNT_OF(g))))
#else
#define SIDE_OF(g) ((g)->side)
#define VERSION_OF(g) ((g)->version)
#define ALIGN_COUNT_OF(g) ((g)->alignCount)
#define BYTES_OF(grid) ((grid)->bytes)
#define ALIGN_POS_OF(g, i) ((g)->alignPos[i])
#endif

typedef struct Geometry {
    uint8_t version;
    uint8_t side;
    uint8_t alignCount;                /* alignment centres along each axis */
    uint8_t alignPos[MAX_ALIGN_COUNT]; /* their coordinates, 6 first */
} Geometry;

/* Alignment centres: 6, then every step down from side - 7. */
static void getGeometry(Geometry *g, uint8_t version) {
    uint8_t count = getAlignmentCount(version);
    uint8_t step = (uint8_t)ALIGN_STEP_FOR(version, count); /* 0 for none */
    uint8_t i, pos;
    g->version = version;
    g->side = (uint8_t)QRCODE_SIZE(version);
    g->alignCount = count;
#if QRCODE_MIN_VERSION < QRCODE_MAX_VERSION
    /* Those past the count too, though none is read: gcc's -O3 cannot see
     * that. A one-version build reads none (its centres are constants). */
    (void)memset(g->alignPos, 0, sizeof g->alignPos);
#endif
    pos = (uint8_t)(g->side - 7u);
    for (i = (uint8_t)(count - 1u); i != 0 && i < MAX_ALIGN_COUNT; i--) {
        g->alignPos[i] = pos;
        pos = (uint8_t)(pos - step);
    }
    g->alignPos[0] = 6;
}

/* Whether alignment pattern (i, j) is drawn: a finder takes three corners. */
static bool hasAlignment(const Geometry *g, uint8_t i, uint8_t j) {
    uint8_t last = (uint8_t)(ALIGN_COUNT_OF(g) - 1u);
    (void)g; /* unread in a one-version build */
    return !((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0));
}

/* 0xFF >> k, from a table: an 8-bit core shifts by a variable a bit a step. */
static const uint8_t QR_TABLE SPAN_HEADS[9] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F,
                                               0x07, 0x03, 0x01, 0x00};

/* Sets bits from to to (inclusive, 9 at most) of a line, bit x in byte
 * x >> 3 under 0x80 >> (x & 7). */
static void markSpan(uint8_t *line, uint8_t from, uint8_t to) {
    uint8_t *byte = line + (uint8_t)((from & 0xF8u) >> 3);
    uint8_t head = QR_READ_BYTE(&SPAN_HEADS[from & 7u]);
    uint8_t tail = (uint8_t)~QR_READ_BYTE(&SPAN_HEADS[(to & 7u) + 1u]);
    if ((uint8_t)((to ^ from) & 0xF8u) == 0) { /* one byte */
        *byte = (uint8_t)(*byte | (head & tail));
    } else {
        *byte = (uint8_t)(*byte | head);
        byte[1] = (uint8_t)(byte[1] | tail);
    }
}

/*
 * What decides the function modules of line n, as bits: the timing line
 * (all function modules), the finder bands at the top and bottom, the two
 * version blocks, and an alignment band: the first, the last or one
 * between, which lose different patterns to the finders.
 */
#define LINE_TIMING 1u
#define LINE_TOP 2u
#define LINE_BOTTOM 4u
#define LINE_VERSION_RIGHT 8u
#define LINE_VERSION_LEFT 16u
#define LINE_ALIGN_FIRST 32u
#define LINE_ALIGN_LAST 64u
#define LINE_ALIGN_MIDDLE (LINE_ALIGN_FIRST | LINE_ALIGN_LAST)
#define NO_KIND 0xFFu /* no line's kind: before the first line is read */

static uint8_t getLineKind(const Geometry *g, uint8_t n) {
    uint8_t side = SIDE_OF(g);
    uint8_t kind = 0;
    uint8_t j;
    (void)g; /* unread in a one-version build */
    if (n == 6) {
        return LINE_TIMING;
    }
    if (n <= 8) {
        kind = LINE_TOP;
    } else if (n >= side - 8u) {
        kind = LINE_BOTTOM;
    }
    if (QRCODE_MAX_VERSION >= 7 && VERSION_OF(g) >= 7) {
        if (n <= 5) {
            kind = (uint8_t)(kind | LINE_VERSION_RIGHT);
        } else if (n >= side - 11u && n <= side - 9u) {
            kind = (uint8_t)(kind | LINE_VERSION_LEFT);
        }
    }
    for (j = 0; j != ALIGN_COUNT_OF(g) && j < MAX_ALIGN_COUNT; j++) {
        if (n + 2u >= ALIGN_POS_OF(g, j) && n <= ALIGN_POS_OF(g, j) + 2u) {
            kind = (uint8_t)(kind | (j == 0                        ? LINE_ALIGN_FIRST
                                     : j + 1u == ALIGN_COUNT_OF(g) ? LINE_ALIGN_LAST
                                                                   : LINE_ALIGN_MIDDLE));
            break;
        }
    }
    return kind;
}

/*
 * The function modules of a row of the kind, a bit each, bits past the side
 * set too. Every function pattern is symmetric about the diagonal, so this
 * is also the column of that number, top to bottom: no second grid is
 * needed to map them.
 */
static void getFunctionLineOfKind(const Geometry *g, uint8_t kind, uint8_t *line) {
    uint8_t side = SIDE_OF(g);
    uint8_t bytes = (uint8_t)((side + 7u) >> 3);
    uint8_t i;
    (void)g; /* unread in a one-version build */
    if (kind == LINE_TIMING) {
        (void)memset(line, 0xFF, bytes);
        return;
    }
    (void)memset(line, 0, bytes);
    /* Columns 0 to 8 (the side is 21 at least): finder, separator and format,
     * or the timing column alone. */
    if ((kind & (LINE_TOP | LINE_BOTTOM)) != 0) {
        line[0] = 0xFFu;
        line[1] = 0x80u;
    } else {
        line[0] = 0x02u;
    }
    line[bytes - 1u] = (uint8_t)(0xFFu >> (side & 7u)); /* past the side; side is odd */
    if ((kind & LINE_TOP) != 0) {
        markSpan(line, (uint8_t)(side - 8u), (uint8_t)(side - 1u));
    }
    if (QRCODE_MAX_VERSION >= 7 && (kind & LINE_VERSION_RIGHT) != 0) {
        markSpan(line, (uint8_t)(side - 11u), (uint8_t)(side - 9u));
    }
    if (QRCODE_MAX_VERSION >= 7 && (kind & LINE_VERSION_LEFT) != 0) {
        markSpan(line, 0, 5);
    }
    if ((kind & LINE_ALIGN_MIDDLE) != 0 && ALIGN_COUNT_OF(g) != 0) {
        /* The finders take the first pattern of the first and the last band,
         * and the last pattern of the first band. */
        uint8_t first = (kind & LINE_ALIGN_MIDDLE) == LINE_ALIGN_MIDDLE ? 0 : 1;
        uint8_t end =
            (uint8_t)((kind & LINE_ALIGN_MIDDLE) == LINE_ALIGN_FIRST ? ALIGN_COUNT_OF(g) - 1u
                                                                     : ALIGN_COUNT_OF(g));
        for (i = first; i < end; i++) {
            markSpan(line, (uint8_t)(ALIGN_POS_OF(g, i) - 2u), (uint8_t)(ALIGN_POS_OF(g, i) + 2u));
        }
    }
}

/* The lesser of end and cut, if cut lies after n. */
static uint8_t kindCut(uint8_t n, uint8_t end, uint8_t cut) {
    return cut > n && cut < end ? cut : end;
}

/* The first line after n where a band of getLineKind starts or ends, or the
 * side: the lines before it share n's function modules, so a stage that
 * walks lines works a line out again only there. */
static uint8_t getKindEnd(const Geometry *g, uint8_t n) {
    uint8_t side = SIDE_OF(g);
    uint8_t end =
        kindCut(n, kindCut(n, kindCut(n, kindCut(n, side, 6u), 7u), 9u), (uint8_t)(side - 8u));
    uint8_t j;
    (void)g; /* unread in a one-version build */
    if (QRCODE_MAX_VERSION >= 7 && VERSION_OF(g) >= 7) {
        end = kindCut(n, end, (uint8_t)(side - 11u));
    }
    for (j = 0; j != ALIGN_COUNT_OF(g) && j < MAX_ALIGN_COUNT; j++) {
        end = kindCut(n, kindCut(n, end, (uint8_t)(ALIGN_POS_OF(g, j) - 2u)),
                      (uint8_t)(ALIGN_POS_OF(g, j) + 3u));
    }
    return end;
}

/* ---- Bit grid: a square of modules over the caller's bytes ------------------------ */

/* Per byte, the bits set in once plus twice those set in twice (24 at
 * most); with twice 0, the bits set in each byte. */
static ALWAYS_INLINE lane_t countBytes(lane_t once, lane_t twice) {
    const lane_t ones = LANE_ONES;
    lane_t a = (lane_t)(once - (lane_t)((lane_t)(once >> 1) & (lane_t)(ones / 3u)));
    lane_t b = (lane_t)(twice - (lane_t)((lane_t)(twice >> 1) & (lane_t)(ones / 3u)));
    a = (lane_t)((lane_t)(a & (lane_t)(ones / 5u)) +
                 (lane_t)((lane_t)(a >> 2) & (lane_t)(ones / 5u)));
    if (twice == 0) { /* a nibble's count is 4 at most: they add with no carry */
        return (lane_t)((lane_t)(a + (lane_t)(a >> 4)) & (lane_t)(ones / 17u));
    }
    b = (lane_t)((lane_t)(b & (lane_t)(ones / 5u)) +
                 (lane_t)((lane_t)(b >> 2) & (lane_t)(ones / 5u)));
    a = (lane_t)(a + (lane_t)(b << 1));
    return (lane_t)((lane_t)(a & (lane_t)(ones / 17u)) +
                    (lane_t)((lane_t)(a >> 4) & (lane_t)(ones / 17u)));
}

/* The sum of a lane's bytes, 255 at most. */
static ALWAYS_INLINE uint8_t sumBytes(lane_t v) {
    return (uint8_t)((lane_t)(v * (lane_t)(LANE_ONES / 255u)) >> (LANE_BITS - 8));
}

/* Bits set in a lane: the core's own count where it has one. */
static COUNT_INLINE uint8_t popcount(lane_t v) {
#if defined(__GNUC__) && defined(__POPCNT__)
    return (uint8_t)__builtin_popcountll(v);
#else
    return sumBytes(countBytes(v, 0));
#endif
}

/* Bytes of a grid of the side: QRCODE_BUFFER_SIZE at run time. */
static uint16_t getGridBytes(uint8_t side) {
    return (uint16_t)((uint16_t)((uint16_t)side * side + 7u) >> 3); /* 65032 at most */
}

typedef struct BitGrid {
    uint8_t *data;
    uint16_t bytes; /* QRCODE_BUFFER_SIZE of the side */
    uint8_t side;
} BitGrid;

/* 1 << shift (0 to 7), from a table on an 8-bit core, which shifts by a
 * variable one bit a step. */
static uint8_t bb_shiftFactor(uint8_t shift) {
    static const uint8_t QR_TABLE FACTORS[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    if (!PROFILE_IS_8BIT) {
        return (uint8_t)(1u << shift);
    }
    return QR_READ_BYTE(&FACTORS[shift & 7u]);
}

/* 0x80 >> (offset & 7): bit offset's mask in its byte. */
static uint8_t bb_bitMask(uint16_t offset) {
    if (!PROFILE_IS_8BIT) {
        return (uint8_t)(0x80u >> (offset & 7u));
    }
    return bb_shiftFactor((uint8_t)(~offset & 7u));
}

static SHARED_HELPER bool getBit(const uint8_t *data, uint16_t offset) {
    return (data[offset >> 3] & bb_bitMask(offset)) != 0;
}

static void setBit(uint8_t *data, uint16_t offset, bool on) {
    uint8_t mask = bb_bitMask(offset);
    uint8_t *byte = &data[offset >> 3];
    *byte = (uint8_t)(on ? *byte | mask : *byte & ~(unsigned)mask);
}

/* Below 177 * 177 for every version: 16 bits keep an 8-bit core's cost low. */
static uint16_t grid_offset(const BitGrid *grid, uint8_t x, uint8_t y) {
    (void)grid; /* unread in a one-version build */
    return (uint16_t)((uint16_t)y * SIDE_OF(grid) + x);
}

static SHARED_HELPER void grid_setModule(BitGrid *grid, uint8_t x, uint8_t y, bool dark) {
    setBit(grid->data, grid_offset(grid, x, y), dark);
}

/* ---- Bit bucket: the codeword stream, written in its interleaved order ------------ */

/* Blocks: the short ones first, each long one a data codeword longer. The stream takes codeword k
 * of every block in turn, then the error correction likewise, so data codeword k of block b sits
 * at k * count + b, but for a long block's last, which follows all the others. */
typedef struct Blocks {
    uint16_t numData;   /* data codewords of all blocks */
    uint8_t count;      /* blocks */
    uint8_t shortCount; /* blocks of shortData codewords; the rest have one more */
    uint8_t shortData;
    uint8_t eccPerBlock; /* error-correction codewords of every block */
} Blocks;

static void getBlocks(Blocks *blocks, uint8_t version, uint8_t formatCode) {
    uint16_t numCodewords = (uint16_t)(getNumRawDataModules(version) >> 3);
    uint8_t count = getNumErrorCorrectionBlocks(version, formatCode);
    uint8_t eccPerBlock = getEccPerBlock(version, formatCode);
    blocks->numData = (uint16_t)(numCodewords - (uint16_t)eccPerBlock * count);
    blocks->count = count;
    blocks->shortCount = (uint8_t)(count - numCodewords % count);
    blocks->eccPerBlock = eccPerBlock;
    blocks->shortData = (uint8_t)(numCodewords / count - eccPerBlock);
}

static uint8_t getBlockLength(const Blocks *blocks, uint8_t block) {
    return (uint8_t)(blocks->shortData + (block >= blocks->shortCount ? 1u : 0u));
}

static uint16_t getDataAddress(const Blocks *blocks, uint8_t block, uint8_t index) {
    return index < blocks->shortData ? (uint16_t)((uint16_t)index * blocks->count + block)
                                     : (uint16_t)((uint16_t)blocks->shortData * blocks->count +
                                                  block - blocks->shortCount);
}

/* Appends bits, most significant first, to the data codewords at their interleaved addresses;
 * the stream runs backwards from the grid buffer's last byte (see drawCodewords). */
typedef struct BitBucket {
    uint8_t *last; /* the grid buffer's last byte: stream byte s is last[-s] */
    const Blocks *blocks;
    uint16_t bitCount; /* bits appended; 23648 at most */
    uint16_t address;  /* byte of the codeword being filled */
    uint8_t block;     /* its block, and its place in the block */
    uint8_t index;
    uint8_t room; /* bits of the codeword still to fill, 8 to 1 */
} BitBucket;

static void bb_init(BitBucket *bucket, uint8_t *last, const Blocks *blocks) {
    bucket->last = last;
    bucket->blocks = blocks;
    bucket->bitCount = 0;
    bucket->address = 0;
    bucket->block = 0;
    bucket->index = 0;
    bucket->room = 8;
}

/* Appends the low `length` bits of value (0 to 16: no field is wider), as many at once as the
 * codeword being filled has room for, ORed into bytes still zero. */
static void bb_appendBits(BitBucket *bucket, uint16_t value, uint8_t length) {
    while (length != 0) {
        uint8_t room = bucket->room;
        uint8_t take = length < room ? length : room;
        /* the masks tell the value analysis the shifts' bounds */
        unsigned bits =
            ((unsigned)value >> ((unsigned)(length - take) & 15u)) & ((1u << (take & 15u)) - 1u);
        length = (uint8_t)(length - take);
        room = (uint8_t)((unsigned)(room - take) & 7u);
        /* No bit lands past the data codewords, whatever the caller appends. */
        if (bucket->address < bucket->blocks->numData) {
            uint8_t *byte = bucket->last - bucket->address;
            *byte = (uint8_t)(*byte | bits << room);
        }
        bucket->bitCount = (uint16_t)(bucket->bitCount + take);
        if (room == 0) {
            room = 8;
            if (++bucket->index == getBlockLength(bucket->blocks, bucket->block)) {
                bucket->block++;
                bucket->index = 0;
            }
            bucket->address = getDataAddress(bucket->blocks, bucket->block, bucket->index);
        }
        bucket->room = room;
    }
}

/* Appends count bytes as bb_appendBits would, in fewer host instructions
 * (scripts/bench-callgrind.sh): each ends the codeword being filled and starts the next, whose
 * place steps by the block count but at a block's extra codeword and at the next block. */
static void bb_appendBytes(BitBucket *bucket, const uint8_t *bytes, uint16_t count) {
    const Blocks *blocks = bucket->blocks;
    uint8_t *last = bucket->last; /* a local: the stores below could alias the bucket */
    uint16_t numData = blocks->numData, address = bucket->address;
    uint8_t block = bucket->block, index = bucket->index;
    uint8_t length = getBlockLength(blocks, block);
    uint8_t room = (uint8_t)(bucket->room & 15u); /* 8 at most */
    uint16_t i;
    for (i = 0; i < count; i++) {
        /* bits 8 to 15 end this codeword, 0 to 7 start the next */
        unsigned both = (unsigned)bytes[i] << room;
        if (address < numData) {
            *(last - address) = (uint8_t)(*(last - address) | both >> 8);
        }
        if (++index == length) {
            block++;
            index = 0;
            length = getBlockLength(blocks, block);
            address = block;
        } else if (index == blocks->shortData) {
            address = getDataAddress(blocks, block, index);
        } else {
            address = (uint16_t)(address + blocks->count);
        }
        if (address < numData) {
            *(last - address) = (uint8_t)(*(last - address) | (both & 0xFFu));
        }
    }
    bucket->address = address;
    bucket->block = block;
    bucket->index = index;
    bucket->bitCount = (uint16_t)(bucket->bitCount + 8u * count);
}

/* ---- Data encoding ------------------------------------------------------------- */

static int8_t getAlphanumeric(int8_t c) {
    static const char QR_TABLE SPECIALS[9] = {' ', '$', '%', '*', '+', '-', '.', '/', ':'};
    uint8_t i;
    if (c >= '0' && c <= '9') {
        return (int8_t)(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return (int8_t)(c - 'A' + 10);
    }
    for (i = 0; i < 9; i++) {
        if (c == (int8_t)QR_READ_BYTE(&SPECIALS[i])) {
            return (int8_t)(36 + i);
        }
    }
    return -1;
}

/* Compared as signed 8-bit values, so bytes 0x80 and above are neither digits nor alphanumeric. */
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

/* The first of numeric, alphanumeric and byte that holds every byte. */
static ALWAYS_INLINE uint8_t getDataMode(const uint8_t *text, uint16_t length) {
    if (isNumeric(text, length)) {
        return MODE_NUMERIC;
    }
    if (isAlphanumeric(text, length)) {
        return MODE_ALPHANUMERIC;
    }
    return MODE_BYTE;
}

/* Count widths, nine 3-bit fields (width - 8; 7 is 16), three for versions 1-9, 10-26, 27-40. */
static int8_t getModeBits(uint8_t version, uint8_t mode) {
    uint8_t field = (uint8_t)(mode + (version <= 9 ? 0u : version <= 26 ? 3u : 6u));
    uint8_t width = (uint8_t)(((0x07BBB80AUL >> (3u * field)) & 7u) + 8u);
    if (width == 15) {
        width = 16;
    }
    return (int8_t)width;
}

/* Groups of 3 - mode characters: three digits in 10 bits, two alphanumeric characters in 11, a
 * byte in 8. A shorter last group takes 4 or 7 bits (one or two digits) or 6 (one character). */
static uint8_t getGroupBits(uint8_t mode) {
    return mode == MODE_NUMERIC ? 10 : mode == MODE_ALPHANUMERIC ? 11 : 8;
}

static uint8_t getLastGroupBits(uint8_t mode, uint8_t count) {
    return (uint8_t)(mode == MODE_NUMERIC ? count * 3u + 1u : 6u);
}

/* The ECI designator of UTF-8: mode indicator 0111, then assignment 26 in 8 bits. Only byte mode
 * is marked: digits and the alphanumeric set read the same in every character set. */
#define ECI_UTF8 0x71Au
#define ECI_UTF8_BITS 12u

static bool isMarkedUtf8(uint8_t mode, uint8_t options) {
    return mode == MODE_BYTE && (options & QRCODE_OPTION_UTF8) != 0;
}

/* Bits ahead of the data: the designator if marked, mode indicator and count. */
static uint8_t getHeaderBits(uint8_t version, uint8_t mode, bool marked) {
    return (uint8_t)((marked ? ECI_UTF8_BITS : 0u) + 4u + (uint8_t)getModeBits(version, mode));
}

static uint32_t getSegmentBits(uint8_t version, uint8_t mode, uint16_t length, bool marked) {
    uint8_t groupSize = (uint8_t)(3u - mode);
    uint8_t rest = (uint8_t)(length % groupSize);
    return getHeaderBits(version, mode, marked) +
           (uint32_t)(length / groupSize) * getGroupBits(mode) +
           (rest != 0 ? getLastGroupBits(mode, rest) : 0u);
}

/* One segment for the whole text, after the designator if marked; the caller made sure it fits. */
static STAGE_FRAME void encodeDataCodewords(BitBucket *dataCodewords, const uint8_t *text,
                                            uint16_t length, uint8_t version, uint8_t mode,
                                            bool marked) {
    uint8_t groupSize = (uint8_t)(3u - mode);
    uint8_t radix = mode == MODE_NUMERIC ? 10 : 45; /* a byte is a group of its own */
    uint16_t accumData = 0;
    uint8_t accumCount = 0;
    uint16_t i;

    if (marked) {
        bb_appendBits(dataCodewords, ECI_UTF8, ECI_UTF8_BITS);
    }
    bb_appendBits(dataCodewords, (uint16_t)(1u << mode), 4);
    bb_appendBits(dataCodewords, length, (uint8_t)getModeBits(version, mode));
    if (PROFILE_IS_HOST && mode == MODE_BYTE) { /* a codeword a byte */
        bb_appendBytes(dataCodewords, text, length);
        return;
    }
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
}

/* The fewest bits, a mode of their own here, are the section before Drawing. */
#if QRCODE_FEATURES >= 2
#define MODE_FEWEST 4u
static uint32_t getFewestBits(const uint8_t *data, uint16_t length, uint8_t version);
static uint8_t getFewestMode(const uint8_t *data, uint16_t length, uint8_t version);
#if QRCODE_MIN_VERSION != QRCODE_MAX_VERSION
static uint8_t pickFewestVersion(uint8_t version, uint8_t formatCode, const uint8_t *data,
                                 uint16_t length);
#endif
static void appendData(BitBucket *bucket, const uint8_t *data, uint16_t length, uint8_t version,
                       uint8_t mode, bool marked);
#define APPEND_DATA appendData
#define DATA_BITS(version, mode, data, length, marked)            \
    ((mode) == MODE_FEWEST ? getFewestBits(data, length, version) \
                           : getSegmentBits(version, mode, length, marked))
#else
#define APPEND_DATA encodeDataCodewords
#define DATA_BITS(version, mode, data, length, marked) getSegmentBits(version, mode, length, marked)
#endif

/* An ECI designator or structured-append header, up to 32 bits; none without QRCODE_FEATURES. */
typedef struct Prefix {
    uint32_t bits;
    uint8_t count;
} Prefix;

static void appendPrefix(BitBucket *codewords, const Prefix *prefix) {
#if QRCODE_FEATURES != 0
    if (prefix == NULL) {
        return;
    }
    if (prefix->count > 16u) {
        bb_appendBits(codewords, (uint16_t)(prefix->bits >> 16), (uint8_t)(prefix->count - 16u));
    }
    bb_appendBits(codewords, (uint16_t)prefix->bits, prefix->count > 16u ? 16u : prefix->count);
#else
    (void)codewords;
    (void)prefix;
#endif
}

/* The data codewords, with the terminator of up to four zero bits, zero bits to the byte
 * boundary (the capacity is whole bytes: it bounds both) and the pad bytes 0xEC and 0x11 in turn
 * up to the capacity, in their interleaved places backwards from last. */
static STAGE_FRAME void writeDataCodewords(const Blocks *blocks, uint8_t *last, const uint8_t *data,
                                           uint16_t length, uint8_t version, uint8_t mode,
                                           bool marked, const Prefix *prefix) {
    BitBucket codewords;
    uint16_t capacityBits = (uint16_t)(blocks->numData * 8u);
    uint16_t aligned;
    uint8_t padByte;
    bb_init(&codewords, last, blocks);
    appendPrefix(&codewords, prefix);
    APPEND_DATA(&codewords, data, length, version, mode, marked);
    aligned = (uint16_t)((codewords.bitCount + 4u + 7u) & ~7u);
    bb_appendBits(
        &codewords, 0,
        (uint8_t)((aligned < capacityBits ? aligned : capacityBits) - codewords.bitCount));
    for (padByte = 0xEC; codewords.bitCount < capacityBits; padByte = (uint8_t)(padByte ^ 0xFDu)) {
        bb_appendBits(&codewords, padByte, 8);
    }
}

/* ---- Error correction: Reed-Solomon over GF(2^8) modulo 0x11D ----------------- */

/* Each block width's generator, worked out here rather than on every call: its degree n, then the
 * coefficients of the product of (x - 2^i) for i < n, highest power first, the leading 1 left out.
 * GEN(value, logarithm): where products come from tables of powers and logarithms the logarithm
 * is kept (none is of 0), a read a product fewer. An 8-bit core's range build works its generator
 * out on each call (rs_buildGenerator): the rows of every width would cost more flash. */
#define RS_BUILT (PROFILE_IS_8BIT && QRCODE_MIN_VERSION != QRCODE_MAX_VERSION)
#if !PROFILE_IS_8BIT
#define GENERATOR_TABLE RS_GENERATORS
#define GEN(value, logarithm) (value)
#else
#define GENERATOR_TABLE RS_GENERATOR_LOGS
#define GEN(value, logarithm) (logarithm)
#endif
#if !RS_BUILT
/* clang-format off */
static const uint8_t QR_TABLE GENERATOR_TABLE[] = {
#if USES_DEGREE(7)
    7, /* degree */
    GEN(127,  87), GEN(122, 229), GEN(154, 146), GEN(164, 149), GEN( 11, 238), GEN( 68, 102),
    GEN(117,  21),
#endif
#if USES_DEGREE(10)
    10, /* degree */
    GEN(216, 251), GEN(194,  67), GEN(159,  46), GEN(111,  61), GEN(199, 118), GEN( 94,  70),
    GEN( 95,  64), GEN(113,  94), GEN(157,  32), GEN(193,  45),
#endif
#if USES_DEGREE(13)
    13, /* degree */
    GEN(137,  74), GEN( 73, 152), GEN(227, 176), GEN( 17, 100), GEN(177,  86), GEN( 17, 100),
    GEN( 52, 106), GEN( 13, 104), GEN( 46, 130), GEN( 43, 218), GEN( 83, 206), GEN(132, 140),
    GEN(120,  78),
#endif
#if USES_DEGREE(15)
    15, /* degree */
    GEN( 29,   8), GEN(196, 183), GEN(111,  61), GEN(163,  91), GEN(112, 202), GEN( 74,  37),
    GEN( 10,  51), GEN(105,  58), GEN(105,  58), GEN(139, 237), GEN(132, 140), GEN(151, 124),
    GEN( 32,   5), GEN(134,  99), GEN( 26, 105),
#endif
#if USES_DEGREE(16)
    16, /* degree */
    GEN( 59, 120), GEN( 13, 104), GEN(104, 107), GEN(189, 109), GEN( 68, 102), GEN(209, 161),
    GEN( 30,  76), GEN(  8,   3), GEN(163,  91), GEN( 65, 191), GEN( 41, 147), GEN(229, 169),
    GEN( 98, 182), GEN( 50, 194), GEN( 36, 225), GEN( 59, 120),
#endif
#if USES_DEGREE(17)
    17, /* degree */
    GEN(119,  43), GEN( 66, 139), GEN( 83, 206), GEN(120,  78), GEN(119,  43), GEN( 22, 239),
    GEN(197, 123), GEN( 83, 206), GEN(249, 214), GEN( 41, 147), GEN(143,  24), GEN(134,  99),
    GEN( 85, 150), GEN( 53,  39), GEN(125, 243), GEN( 99, 163), GEN( 79, 136),
#endif
#if USES_DEGREE(18)
    18, /* degree */
    GEN(239, 215), GEN(251, 234), GEN(183, 158), GEN(113,  94), GEN(149, 184), GEN(175,  97),
    GEN(199, 118), GEN(215, 170), GEN(240,  79), GEN(220, 187), GEN( 73, 152), GEN( 82, 148),
    GEN(173, 252), GEN( 75, 179), GEN( 32,   5), GEN( 67,  98), GEN(217,  96), GEN(146, 153),
#endif
#if USES_DEGREE(20)
    20, /* degree */
    GEN(152,  17), GEN(185,  60), GEN(240,  79), GEN(  5,  50), GEN(111,  61), GEN( 99, 163),
    GEN(  6,  26), GEN(220, 187), GEN(112, 202), GEN(150, 180), GEN( 69, 221), GEN( 36, 225),
    GEN(187,  83), GEN( 22, 239), GEN(228, 156), GEN(198, 164), GEN(121, 212), GEN(121, 212),
    GEN(165, 188), GEN(174, 190),
#endif
#if USES_DEGREE(22)
    22, /* degree */
    GEN( 89, 210), GEN(179, 171), GEN(131, 247), GEN(176, 242), GEN(182,  93), GEN(244, 230),
    GEN( 19,  14), GEN(189, 109), GEN( 69, 221), GEN( 40,  53), GEN( 28, 200), GEN(137,  74),
    GEN( 29,   8), GEN(123, 172), GEN( 67,  98), GEN(253,  80), GEN( 86, 219), GEN(218, 134),
    GEN(230, 160), GEN( 26, 105), GEN(145, 165), GEN(245, 231),
#endif
#if USES_DEGREE(24)
    24, /* degree */
    GEN(122, 229), GEN(118, 121), GEN(169, 135), GEN( 70,  48), GEN(178, 211), GEN(237, 117),
    GEN(216, 251), GEN(102, 126), GEN(115, 159), GEN(150, 180), GEN(229, 169), GEN( 73, 152),
    GEN(130, 192), GEN( 72, 226), GEN( 61, 228), GEN( 43, 218), GEN(206, 111), GEN(  1,   0),
    GEN(237, 117), GEN(247, 232), GEN(127,  87), GEN(217,  96), GEN(144, 227), GEN(117,  21),
#endif
#if USES_DEGREE(26)
    26, /* degree */
    GEN(246, 173), GEN( 51, 125), GEN(183, 158), GEN(  4,   2), GEN(136, 103), GEN( 98, 182),
    GEN(199, 118), GEN(152,  17), GEN( 77, 145), GEN( 56, 201), GEN(206, 111), GEN( 24,  28),
    GEN(145, 165), GEN( 40,  53), GEN(209, 161), GEN(117,  21), GEN(233, 245), GEN( 42, 142),
    GEN(135,  13), GEN( 68, 102), GEN( 70,  48), GEN(144, 227), GEN(146, 153), GEN( 77, 145),
    GEN( 43, 218), GEN( 94,  70),
#endif
#if USES_DEGREE(28)
    28, /* degree */
    GEN(252, 168), GEN(  9, 223), GEN( 28, 200), GEN( 13, 104), GEN( 18, 224), GEN(251, 234),
    GEN(208, 108), GEN(150, 180), GEN(103, 110), GEN(174, 190), GEN(100, 195), GEN( 41, 147),
    GEN(167, 205), GEN( 12,  27), GEN(247, 232), GEN( 56, 201), GEN(117,  21), GEN(119,  43),
    GEN(233, 245), GEN(127,  87), GEN(181,  42), GEN(100, 195), GEN(121, 212), GEN(147, 119),
    GEN(176, 242), GEN( 74,  37), GEN( 58,   9), GEN(197, 123),
#endif
#if USES_DEGREE(30)
    30, /* degree */
    GEN(212,  41), GEN(246, 173), GEN( 77, 145), GEN( 73, 152), GEN(195, 216), GEN(192,  31),
    GEN( 75, 179), GEN( 98, 182), GEN(  5,  50), GEN( 70,  48), GEN(103, 110), GEN(177,  86),
    GEN( 22, 239), GEN(217,  96), GEN(138, 222), GEN( 51, 125), GEN(181,  42), GEN(246, 173),
    GEN( 72, 226), GEN( 25, 193), GEN( 18, 224), GEN( 46, 130), GEN(228, 156), GEN( 74,  37),
    GEN(216, 251), GEN(195, 216), GEN( 11, 238), GEN(106,  40), GEN(130, 192), GEN(150, 180),
#endif
};
/* clang-format on */
#endif

#if PROFILE_IS_8BIT
/* x y = 2^((log x + log y) mod 255): on an 8-bit core less than building a factor's multiples. */
/* clang-format off */
static const uint8_t QR_TABLE RS_EXP[256] = { /* 2^i; 2^255 = 2^0 */
      1,   2,   4,   8,  16,  32,  64, 128,  29,  58, 116, 232, 205, 135,  19,  38,
     76, 152,  45,  90, 180, 117, 234, 201, 143,   3,   6,  12,  24,  48,  96, 192,
    157,  39,  78, 156,  37,  74, 148,  53, 106, 212, 181, 119, 238, 193, 159,  35,
     70, 140,   5,  10,  20,  40,  80, 160,  93, 186, 105, 210, 185, 111, 222, 161,
     95, 190,  97, 194, 153,  47,  94, 188, 101, 202, 137,  15,  30,  60, 120, 240,
    253, 231, 211, 187, 107, 214, 177, 127, 254, 225, 223, 163,  91, 182, 113, 226,
    217, 175,  67, 134,  17,  34,  68, 136,  13,  26,  52, 104, 208, 189, 103, 206,
    129,  31,  62, 124, 248, 237, 199, 147,  59, 118, 236, 197, 151,  51, 102, 204,
    133,  23,  46,  92, 184, 109, 218, 169,  79, 158,  33,  66, 132,  21,  42,  84,
    168,  77, 154,  41,  82, 164,  85, 170,  73, 146,  57, 114, 228, 213, 183, 115,
    230, 209, 191,  99, 198, 145,  63, 126, 252, 229, 215, 179, 123, 246, 241, 255,
    227, 219, 171,  75, 150,  49,  98, 196, 149,  55, 110, 220, 165,  87, 174,  65,
    130,  25,  50, 100, 200, 141,   7,  14,  28,  56, 112, 224, 221, 167,  83, 166,
     81, 162,  89, 178, 121, 242, 249, 239, 195, 155,  43,  86, 172,  69, 138,   9,
     18,  36,  72, 144,  61, 122, 244, 245, 247, 243, 251, 235, 203, 139,  11,  22,
     44,  88, 176, 125, 250, 233, 207, 131,  27,  54, 108, 216, 173,  71, 142,   1,
};
static const uint8_t QR_TABLE RS_LOG[256] = { /* log2 x at x; 0 at 0, never read */
      0,   0,   1,  25,   2,  50,  26, 198,   3, 223,  51, 238,  27, 104, 199,  75,
      4, 100, 224,  14,  52, 141, 239, 129,  28, 193, 105, 248, 200,   8,  76, 113,
      5, 138, 101,  47, 225,  36,  15,  33,  53, 147, 142, 218, 240,  18, 130,  69,
     29, 181, 194, 125, 106,  39, 249, 185, 201, 154,   9, 120,  77, 228, 114, 166,
      6, 191, 139,  98, 102, 221,  48, 253, 226, 152,  37, 179,  16, 145,  34, 136,
     54, 208, 148, 206, 143, 150, 219, 189, 241, 210,  19,  92, 131,  56,  70,  64,
     30,  66, 182, 163, 195,  72, 126, 110, 107,  58,  40,  84, 250, 133, 186,  61,
    202,  94, 155, 159,  10,  21, 121,  43,  78, 212, 229, 172, 115, 243, 167,  87,
      7, 112, 192, 247, 140, 128,  99,  13, 103,  74, 222, 237,  49, 197, 254,  24,
    227, 165, 153, 119,  38, 184, 180, 124,  17,  68, 146, 217,  35,  32, 137,  46,
     55,  63, 209,  91, 149, 188, 207, 205, 144, 135, 151, 178, 220, 252, 190,  97,
    242,  86, 211, 171,  20,  42,  93, 158, 132,  60,  57,  83,  71, 109,  65, 162,
     31,  45,  67, 216, 183, 123, 164, 118, 196,  23,  73, 236, 127,  12, 111, 246,
    108, 161,  59,  82,  41, 157,  85, 170, 251,  96, 134, 177, 187, 204,  62,  90,
    203,  89,  95, 176, 156, 169, 160,  81,  11, 245,  22, 235, 122, 117,  44, 215,
     79, 174, 213, 233, 230, 231, 173, 232, 116, 214, 244, 234, 168,  80,  88, 175,
};
/* clang-format on */
#endif

#if PROFILE_IS_PORTABLE
/* x times 2: a shift, and the field's reduction where the top bit left. */
static uint8_t rs_double(uint8_t x) {
    return (uint8_t)((unsigned)x << 1 ^ ((x & 0x80u) != 0 ? 0x1Du : 0u));
}
#endif

#if !PROFILE_IS_HOST

/* A division step's factor, ready for its products: on 8-bit cores its logarithm; elsewhere its
 * products with every 4-bit n and with 16 n, so x y is times[y & 15] ^ times[16 + (y >> 4)]. */
typedef struct FieldFactor {
#if PROFILE_IS_8BIT
    uint8_t logarithm;
#else
    uint8_t times[32]; /* x n at n, x 16 n at 16 + n */
#endif
} FieldFactor;

static void rs_factor(FieldFactor *f, uint8_t x) {
#if PROFILE_IS_8BIT
    f->logarithm = QR_READ_BYTE(&RS_LOG[x]);
#else
    uint8_t x16 = rs_double(rs_double(rs_double(rs_double(x))));
    uint8_t n;
    f->times[0] = 0;
    f->times[16] = 0;
    for (n = 1; n < 16; n++) {
        if ((n & 1u) != 0) {
            f->times[n] = (uint8_t)(f->times[n - 1u] ^ x);
            f->times[16u + n] = (uint8_t)(f->times[15u + n] ^ x16);
        } else {
            f->times[n] = rs_double(f->times[n >> 1]);
            f->times[16u + n] = rs_double(f->times[16u + (unsigned)(n >> 1)]);
        }
    }
#endif
}

static ALWAYS_INLINE uint8_t rs_times(const FieldFactor *f, const uint8_t *coefficient) {
#if PROFILE_IS_8BIT
#if RS_BUILT
    uint8_t power = (uint8_t)(*coefficient + f->logarithm); /* built on the stack */
#else
    uint8_t power = (uint8_t)(QR_READ_BYTE(coefficient) + f->logarithm);
#endif
    if (power < f->logarithm) { /* carried past 255: mod 255, one more */
        power++;
    }
    return QR_READ_BYTE(&RS_EXP[power]);
#else
    /* The high nibble masked before the shift, which an 8-bit core takes as a swap. */
    uint8_t y = QR_READ_BYTE(coefficient);
    return (uint8_t)(f->times[y & 15u] ^ f->times[16u + (uint8_t)((y & 0xF0u) >> 4)]);
#endif
}
#endif

#if RS_BUILT
/* The generator as GENERATOR_TABLE would hold it: 1 times each (x - 2^i), then the logarithms. */
static void rs_buildGenerator(uint8_t *generator, uint8_t degree) {
    FieldFactor f; /* 2^i */
    uint8_t i, j;
    (void)memset(generator, 0, degree);
    for (i = 0; i < degree; i++) {
        f.logarithm = i;
        for (j = i; j != 0; j--) { /* the coefficient above, times 2^i */
            uint8_t above = generator[j - 1u];
            if (above != 0) {
                above = QR_READ_BYTE(&RS_LOG[above]);
                generator[j] = (uint8_t)(generator[j] ^ rs_times(&f, &above));
            }
        }
        generator[0] = (uint8_t)(generator[0] ^ QR_READ_BYTE(&RS_EXP[i]));
    }
    for (j = 0; j < degree; j++) {
        generator[j] = QR_READ_BYTE(&RS_LOG[generator[j]]);
    }
}
#else
static const uint8_t *rs_getGenerator(uint8_t degree) {
    uint16_t at = 0; /* a row's degree; its coefficients follow */
    /* Every degree of the range has its row; the walk stops where none would fit, so even a
     * missing one would be read inside the table. */
    while (at < sizeof GENERATOR_TABLE - degree) {
        uint8_t rowDegree = QR_READ_BYTE(&GENERATOR_TABLE[at]);
        if (rowDegree == degree) {
            return &GENERATOR_TABLE[at + 1u];
        }
        at = (uint16_t)(at + 1u + rowDegree);
    }
    return &GENERATOR_TABLE[1];
}
#endif

#if PROFILE_IS_HOST
/* The host's division, its fastest (scripts/bench-callgrind.sh): the remainder in 64-bit words,
 * its first byte in the top byte of word 0, and the generator's products with 2^0 to 2^7; a step
 * shifts the remainder a byte and adds the products its factor's bits select. */
#define RS_WORDS_N ((uint8_t)((MAX_ECC_PER_BLOCK + 7u) / 8u))

typedef struct Generator {
    uint64_t times[8][RS_WORDS_N]; /* the generator times 2^k, bytes past it 0 */
} Generator;

static void rs_prepare(Generator *gen, const uint8_t *coefficients, uint8_t degree) {
    uint8_t j, k, w;
    (void)memset(gen, 0, sizeof *gen);
    for (j = 0; j < degree; j++) {
        gen->times[0][j >> 3] |= (uint64_t)QR_READ_BYTE(&coefficients[j]) << (56u - 8u * (j & 7u));
    }
    /* Each row twice the one before, a byte at a time eight at once. */
    for (k = 1; k < 8; k++) {
        for (w = 0; w < RS_WORDS_N; w++) {
            uint64_t x = gen->times[k - 1u][w];
            gen->times[k][w] =
                (x & 0x7F7F7F7F7F7F7F7FULL) << 1 ^ (x >> 7 & 0x0101010101010101ULL) * 0x1Du;
        }
    }
}

static void rs_stepWords(const Generator *gen, uint8_t codeword, uint64_t *remainder) {
    uint8_t factor = (uint8_t)(codeword ^ (uint8_t)(remainder[0] >> 56));
    uint8_t w, k;
    for (w = 0; w + 1u < RS_WORDS_N; w++) {
        remainder[w] = remainder[w] << 8 | remainder[w + 1u] >> 56;
    }
    remainder[RS_WORDS_N - 1u] = remainder[RS_WORDS_N - 1u] << 8;
    for (k = 0; k < 8; k++) {
        if (((factor >> k) & 1u) != 0) {
            for (w = 0; w < RS_WORDS_N; w++) {
                remainder[w] ^= gen->times[k][w];
            }
        }
    }
}

static uint8_t rs_byte(const uint64_t *remainder, uint8_t j) {
    return (uint8_t)(remainder[j >> 3] >> (56u - 8u * (j & 7u)));
}
#else
/* A data codeword into the remainder: it moves a place and takes the factor times the generator. */
static void rs_step(uint8_t degree, const uint8_t *generator, uint8_t codeword, uint8_t *result) {
    uint8_t last = (uint8_t)(degree - 1u);
    uint8_t factor = (uint8_t)(codeword ^ result[0]);
    uint8_t j;
    FieldFactor f;
    if (factor == 0) {
        (void)memmove(result, &result[1], last);
        result[last] = 0;
        return;
    }
    rs_factor(&f, factor);
    for (j = 0; j < last; j++) {
        result[j] = (uint8_t)(result[j + 1u] ^ rs_times(&f, &generator[j]));
    }
    result[last] = rs_times(&f, &generator[last]);
}
#endif

/* Each block's error correction, from its data codewords where the bit bucket put them, into its
 * interleaved places after all the data: codeword k of block b at numData + k * count + b. */
static STAGE_FRAME void performErrorCorrection(const Blocks *blocks, uint8_t *last) {
#if PROFILE_IS_HOST
    Generator generator;
    uint64_t remainder[RS_WORDS_N];
#else
#if RS_BUILT
    uint8_t generator[MAX_ECC_PER_BLOCK];
#else
    const uint8_t *generator = rs_getGenerator(blocks->eccPerBlock);
#endif
    uint8_t remainder[MAX_ECC_PER_BLOCK];
#endif
    uint8_t block, index;
#if RS_BUILT
    rs_buildGenerator(generator, blocks->eccPerBlock);
#endif
#if PROFILE_IS_HOST
    rs_prepare(&generator, rs_getGenerator(blocks->eccPerBlock), blocks->eccPerBlock);
#endif
    for (block = 0; block < blocks->count; block++) {
        uint8_t length = getBlockLength(blocks, block);
#if PROFILE_IS_HOST
        (void)memset(remainder, 0, sizeof remainder);
#else
        (void)memset(remainder, 0, blocks->eccPerBlock);
#endif
        for (index = 0; index < length; index++) {
            uint8_t codeword = *(last - getDataAddress(blocks, block, index));
#if PROFILE_IS_HOST
            rs_stepWords(&generator, codeword, remainder);
#else
            rs_step(blocks->eccPerBlock, generator, codeword, remainder);
#endif
        }
        for (index = 0; index < blocks->eccPerBlock; index++) {
            *(last - (blocks->numData + (uint16_t)index * blocks->count + block)) =
#if PROFILE_IS_HOST
                rs_byte(remainder, index);
#else
                remainder[index];
#endif
        }
    }
}

/* ---- Symbol layout --------------------------------------------------------------- */

/* Writes the first `count` bits (1 to 8) of byte, from its top bit, at bit
 * `offset` of the grid, and no other bit. */
static void putBits(BitGrid *grid, uint16_t offset, uint8_t byte, uint8_t count) {
    uint8_t *data = grid->data;
    uint16_t index = (uint16_t)(offset >> 3);
    if (PROFILE_IS_HOST) {
        /* the bits and the mask in one 16-bit window, at one shift */
        uint8_t shift = (uint8_t)(8u - (offset & 7u));
        unsigned keep = 0xFF00u;
        unsigned mask, put;
        keep = keep >> (count & 15u) & 0xFFu; /* the top `count` bits */
        mask = keep << shift;
        put = ((unsigned)byte << shift) & mask;
        if (index + 1u < BYTES_OF(grid)) {
            unsigned pair = (unsigned)data[index] << 8 | data[index + 1u];
            pair = (pair & ~mask) | put;
            data[index] = (uint8_t)(pair >> 8);
            data[index + 1u] = (uint8_t)pair;
        } else if (index < BYTES_OF(grid)) {
            data[index] = (uint8_t)((data[index] & ~(mask >> 8)) | put >> 8);
        }
    } else {
        /* The bits and the mask of the top `count` bits (256 - 2^(8 - count))
         * split over two bytes by one product each, 0x80 >> (offset & 7). */
        uint8_t factor = bb_bitMask(offset);
        uint8_t first = (uint8_t)(0u - bb_shiftFactor((uint8_t)((8u - count) & 7u)));
        uint16_t keep = (uint16_t)((uint16_t)(first * factor) << 1);
        uint16_t put = (uint16_t)((uint16_t)((uint8_t)(byte & first) * factor) << 1);
        data[index] = (uint8_t)((data[index] & ~(unsigned)(keep >> 8)) | put >> 8);
        if ((uint8_t)keep != 0 && index + 1u < BYTES_OF(grid)) {
            data[index + 1u] =
                (uint8_t)((data[index + 1u] & ~(unsigned)(uint8_t)keep) | (put & 0xFFu));
        }
    }
}

/* Writes the first `count` bits (1 to 64) of bits, from its top bit, at bit
 * `offset` of the grid, and no other bit: nine bytes at most. */
static void putWord(BitGrid *grid, uint16_t offset, uint64_t bits, uint8_t count) {
    uint8_t *data = grid->data;
    uint16_t index = (uint16_t)(offset >> 3);
    uint8_t shift = (uint8_t)(offset & 7u);
    uint8_t n = (uint8_t)(((unsigned)shift + count + 7u) >> 3);
    uint64_t keep = ~(~(uint64_t)0 >> (count & 63u)) | (count >= 64 ? ~(uint64_t)0 : 0u);
    uint64_t high = (bits & keep) >> shift, highKeep = keep >> shift; /* bytes 0 to 7 */
    uint8_t j;
    if (n >= 8 && index + 8u <= BYTES_OF(grid)) {
        /* the first and eighth bytes masked, those between whole */
        data[index] =
            (uint8_t)((data[index] & ~(unsigned)(uint8_t)(highKeep >> 56)) | (uint8_t)(high >> 56));
        for (j = 1; j < 7; j++) {
            data[index + j] = (uint8_t)(high >> (56u - 8u * j));
        }
        data[index + 7u] =
            (uint8_t)((data[index + 7u] & ~(unsigned)(uint8_t)highKeep) | (uint8_t)high);
    } else {
        for (j = 0; j < n && j < 8 && index + j < BYTES_OF(grid); j++) {
            uint8_t m = (uint8_t)(highKeep >> (56u - 8u * j));
            data[index + j] =
                (uint8_t)((data[index + j] & ~(unsigned)m) | (uint8_t)(high >> (56u - 8u * j)));
        }
    }
    if (n == 9 && index + 8u < BYTES_OF(grid)) {
        uint8_t m = (uint8_t)(keep << (8u - shift));
        data[index + 8u] =
            (uint8_t)((data[index + 8u] & ~(unsigned)m) | (uint8_t)((bits & keep) << (8u - shift)));
    }
}

/* The three finders with their separators, eight rows of eight modules
 * (the separator's last); the bottom one upside down, which is the same. */
static void drawFinderPatterns(BitGrid *grid) {
    uint8_t side = SIDE_OF(grid);
    uint8_t i;
    for (i = 0; i < 8; i++) {
        uint8_t row = i == 7 ? 0u : i == 0 || i == 6 ? 0xFEu : i == 1 || i == 5 ? 0x82u : 0xBAu;
        putBits(grid, grid_offset(grid, 0, i), row, 8);
        putBits(grid, grid_offset(grid, (uint8_t)(side - 8u), i), (uint8_t)(row >> 1), 8);
        putBits(grid, grid_offset(grid, 0, (uint8_t)(side - 1u - i)), row, 8);
    }
}

/* 5 x 5 around (x, y), never near an edge: dark centre, light ring, dark ring. */
static void drawAlignmentPattern(BitGrid *grid, uint8_t x, uint8_t y) {
    uint8_t i;
    for (i = 0; i < 5; i++) {
        uint8_t row = i == 0 || i == 4 ? 0xF8u : i == 2 ? 0xA8u : 0x88u;
        putBits(grid, grid_offset(grid, (uint8_t)(x - 2u), (uint8_t)(y - 2u + i)), row, 5);
    }
}

/* The BCH(15,5) format word of the level and mask, bit 0 the lowest. */
static uint16_t getFormatBits(uint8_t formatCode, uint8_t mask) {
    uint16_t data = (uint16_t)((formatCode << 3) | mask);
    uint16_t rem = data;
    uint8_t i;
    for (i = 0; i < 10; i++) {
        rem = (uint16_t)((unsigned)rem << 1 ^ ((rem & 0x200u) != 0 ? 0x537u : 0u));
    }
    return (uint16_t)(((uint16_t)(data << 10) | rem) ^ 0x5412u);
}

/* Both copies of the format word and the dark module: all 31 modules (and
 * the timing module between them) every time, so a later call replaces an
 * earlier one whole. */
static STAGE_FRAME void drawFormatBits(BitGrid *grid, uint8_t formatCode, uint8_t mask) {
    uint8_t size = SIDE_OF(grid);
    uint16_t bits = getFormatBits(formatCode, mask);
    uint8_t i;
    /* Row 8 as two bytes, since each trial draws it again: bits 14 to 9, the
     * timing module and bit 8 at the left; bits 7 to 0 at the right. */
    putBits(grid, grid_offset(grid, 0, 8),
            (uint8_t)((bits >> 7 & 0xFCu) | 0x02u | (bits >> 8 & 1u)), 8);
    putBits(grid, grid_offset(grid, (uint8_t)(size - 8u), 8), (uint8_t)bits, 8);
    /* Column 8: bits 0 to 7 down past the timing row, 8 to 14 at the bottom. */
    for (i = 0; i < 15; i++, bits = (uint16_t)(bits >> 1)) {
        uint8_t y = (uint8_t)(i < 6 ? i : i < 8 ? i + 1u : size - 15u + i);
        grid_setModule(grid, 8, y, (bits & 1u) != 0);
    }
    grid_setModule(grid, 8, (uint8_t)(size - 8u), true);
}

/* Version information from version 7: the BCH(18,6) word (generator
 * 0x1F25) in the two 6 x 3 blocks beside the top-right and bottom-left
 * finders. */
static void drawVersion(BitGrid *grid, uint8_t version) {
    uint16_t rem = version; /* below 2^12 after each step */
    uint32_t bits;
    uint8_t i, a, b;
    if (QRCODE_MAX_VERSION < 7 || version < 7) {
        return; /* the first test drops this code from builds below 7 */
    }
    for (i = 0; i < 12; i++) {
        rem = (uint16_t)((unsigned)rem << 1 ^ ((unsigned)(rem >> 11) * 0x1F25u));
    }
    bits = (uint32_t)version << 12 | rem;
    for (b = 0; b < 6; b++) { /* bit 3 b + a at (side - 11 + a, b) */
        for (a = 0; a < 3; a++, bits >>= 1) {
            uint8_t x = (uint8_t)(SIDE_OF(grid) - 11u + a);
            grid_setModule(grid, x, b, (bits & 1u) != 0);
            grid_setModule(grid, b, x, (bits & 1u) != 0);
        }
    }
}

/* Every function module but the format information, which each trial
 * draws; each one written whole, over the stray bits placement left. */
static STAGE_FRAME void drawFunctionPatterns(BitGrid *grid, const Geometry *g) {
    uint8_t size = SIDE_OF(grid);
    uint8_t i, j;
    for (i = 0; i < size; i++) {
        grid_setModule(grid, 6, i, i % 2 == 0);
        grid_setModule(grid, i, 6, i % 2 == 0);
    }
    drawFinderPatterns(grid);
    for (i = 0; i != ALIGN_COUNT_OF(g) && i < MAX_ALIGN_COUNT; i++) {
        for (j = 0; j != ALIGN_COUNT_OF(g) && j < MAX_ALIGN_COUNT; j++) {
            if (hasAlignment(g, i, j)) {
                drawAlignmentPattern(grid, ALIGN_POS_OF(g, i), ALIGN_POS_OF(g, j));
            }
        }
    }
    drawVersion(grid, VERSION_OF(g));
}

/* The 16 stream bits from bit `start` on into dst[0] and dst[1], from the
 * top bit: stream byte k is last[-k], `bytes` of them in the buffer, bits
 * past them 0. */
static void copyStreamBits(uint8_t *dst, const uint8_t *last, uint16_t bytes, uint16_t start) {
    uint16_t index = (uint16_t)(start >> 3);
    uint8_t k;
    if (PROFILE_IS_HOST) {
        uint32_t window = 0; /* the three bytes they lie in, at one shift */
        if (index + 2u < bytes) {
            window = (uint32_t)(*(last - index)) << 16 | (uint32_t)(*(last - index - 1u)) << 8 |
                     *(last - index - 2u);
        } else {
            for (k = 0; k < 3; k++) {
                window = window << 8 | (index + k < bytes ? *(last - index - k) : 0u);
            }
        }
        window >>= 8u - (start & 7u);
        dst[0] = (uint8_t)(window >> 8);
        dst[1] = (uint8_t)window;
    } else {
        uint8_t factor = bb_shiftFactor((uint8_t)(start & 7u));
        for (k = 0; k < 2; k++, index++) {
            uint8_t byte = index < bytes ? *(last - index) : 0u;
            uint8_t next = index + 1u < bytes ? *(last - index - 1u) : 0u;
            dst[k] = (uint8_t)((unsigned)byte * factor | (unsigned)next * factor >> 8);
        }
    }
}

/* An 8 x 8 block transposed, row i in byte 7 - i and column j in bit 7 - j:
 * single bits, pairs and quarters swapped across the diagonal. */
static uint64_t transpose8x8(uint64_t x) {
    uint64_t t = (x ^ x >> 7) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ t << 7;
    t = (x ^ x >> 14) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ t << 14;
    t = (x ^ x >> 28) & 0x00000000F0F0F0F0ULL;
    return x ^ t ^ t << 28;
}

/* Swaps the bits under mask of x with those `shift` places lower in y. */
#define SWAP_BITS(x, y, shift, mask)                                                 \
    do {                                                                             \
        uint8_t t_ = (uint8_t)(((unsigned)(x) ^ (unsigned)(y) >> (shift)) & (mask)); \
        (x) = (uint8_t)((x) ^ t_);                                                   \
        (y) = (uint8_t)((y) ^ (unsigned)t_ << (shift));                              \
    } while (0)

/* An 8 x 8 block transposed in place (bit 7 of byte 0 the corner): halves,
 * quarters, then single bits swapped, in registers and each step at a
 * constant shift, which an 8-bit core takes fast. */
static void transposeBytes(uint8_t *a) {
    uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    SWAP_BITS(a0, a4, 4, 0x0Fu);
    SWAP_BITS(a1, a5, 4, 0x0Fu);
    SWAP_BITS(a2, a6, 4, 0x0Fu);
    SWAP_BITS(a3, a7, 4, 0x0Fu);
    SWAP_BITS(a0, a2, 2, 0x33u);
    SWAP_BITS(a1, a3, 2, 0x33u);
    SWAP_BITS(a4, a6, 2, 0x33u);
    SWAP_BITS(a5, a7, 2, 0x33u);
    SWAP_BITS(a0, a1, 1, 0x55u);
    SWAP_BITS(a2, a3, 1, 0x55u);
    SWAP_BITS(a4, a5, 1, 0x55u);
    SWAP_BITS(a6, a7, 1, 0x55u);
    a[0] = a0;
    a[1] = a1;
    a[2] = a2;
    a[3] = a3;
    a[4] = a4;
    a[5] = a5;
    a[6] = a6;
    a[7] = a7;
}

/* The same, row i in block[i]: the host in one 64-bit word, which an 8-bit
 * core would shift in loops. */
static void transposeBlock(uint8_t *block) {
    if (PROFILE_IS_HOST) {
        uint64_t x = 0;
        uint8_t i;
        for (i = 0; i < 8; i++) {
            x = x << 8 | block[i];
        }
        x = transpose8x8(x);
        for (i = 0; i < 8; i++) {
            block[i] = (uint8_t)(x >> (56u - 8u * i));
        }
    } else {
        transposeBytes(block);
    }
}

/* `count` 8 x 8 blocks side by side from (column, row): row i of block k
 * into blocks[8 k + i], modules past the side light (a column past it, which
 * no caller asks for, is tested for the value analysis). Each row's bytes
 * are read at one shift, by one factor. */
static void grid_getBlocks(const BitGrid *grid, uint8_t row, uint8_t column, uint8_t count,
                           uint8_t *blocks) {
    uint8_t side = SIDE_OF(grid);
    const uint8_t *data = grid->data; /* a local: the stores to blocks could change it */
    uint8_t i, k;
    for (i = 0; i < 8; i++) {
        uint8_t y = (uint8_t)(row + i);
        uint16_t offset = (uint16_t)((uint16_t)y * side + column);
        uint16_t index = (uint16_t)(offset >> 3);
        uint8_t factor = bb_shiftFactor((uint8_t)(offset & 7u));
        /* A byte's product: the low bits of this block's row, the high of the next. */
        uint8_t high = 0;
        uint8_t *to = blocks + i;
        if (y < side && column < side && index < BYTES_OF(grid)) {
            high = (uint8_t)((uint16_t)data[index] * factor);
        } else {
            index = BYTES_OF(grid); /* past the grid: every byte reads light */
        }
        for (k = 0; k < count; k++, to += 8) {
            uint16_t product = 0;
            index++;
            if (index < BYTES_OF(grid)) {
                product = (uint16_t)((uint16_t)data[index] * factor);
            }
            *to = (uint8_t)(high | product >> 8);
            high = (uint8_t)product;
        }
    }
}

/* Writes a block's rows that lie in the grid, each as far as the side. */
static void putBlock(BitGrid *grid, uint8_t row, uint8_t column, const uint8_t *block) {
    BitGrid local; /* a copy that the stores to its bytes cannot change */
    uint8_t side = SIDE_OF(grid);
    uint8_t count = (uint8_t)(side - column < 8 ? side - column : 8);
    uint8_t i;
    local.data = grid->data; /* field by field: SDCC copies a struct through memcpy */
    local.bytes = grid->bytes;
    local.side = grid->side;
    for (i = 0; i < 8 && row + i < side; i++) {
        putBits(&local, (uint16_t)((uint16_t)(uint8_t)(row + i) * side + column), block[i], count);
    }
}

/*
 * The grid transposed in place by 8 x 8 blocks: each block below the
 * diagonal trades places with its mirror, both transposed on the way; a
 * block on the diagonal is transposed where it is. The portable profile
 * swaps module by module, which takes less flash than the block reads.
 */
static void transposeGrid(BitGrid *grid) {
    uint8_t side = SIDE_OF(grid);
    uint8_t r, c;
    uint8_t below[8], above[8];
    if (PROFILE_IS_PORTABLE) {
        for (r = 1; r < side; r++) {
            for (c = 0; c < r; c++) {
                uint16_t low = (uint16_t)((uint16_t)r * side + c);  /* (r, c) */
                uint16_t high = (uint16_t)((uint16_t)c * side + r); /* (c, r) */
                bool b = getBit(grid->data, low);
                setBit(grid->data, low, getBit(grid->data, high));
                setBit(grid->data, high, b);
            }
        }
        return;
    }
    for (r = 0; r < side; r = (uint8_t)(r + 8u)) {
        for (c = 0; c <= r; c = (uint8_t)(c + 8u)) {
            grid_getBlocks(grid, r, c, 1, below);
            transposeBlock(below);
            if (c != r) {
                grid_getBlocks(grid, c, r, 1, above);
                transposeBlock(above);
                putBlock(grid, r, c, above);
            }
            putBlock(grid, c, r, below);
        }
    }
}

/* Whether at most two bits of x are set. */
static bool bb_atMostTwo(uint8_t x) {
    uint8_t fewer = (uint8_t)(x & (x - 1u));
    return (uint8_t)(fewer & (fewer - 1u)) == 0;
}

/* Bits 0, 2, 4 to 14 of x as bits 0 to 7. */
static uint8_t evenBits(uint16_t x) {
    x = (uint16_t)(x & 0x5555u);
    x = (uint16_t)((x | x >> 1) & 0x3333u);
    x = (uint16_t)((x | x >> 2) & 0x0F0Fu);
    return (uint8_t)(x | x >> 4);
}

/* The 16 bits of x in reverse order. */
static uint16_t reverseBits16(uint16_t x) {
    x = (uint16_t)(x >> 8 | x << 8);
    x = (uint16_t)((x & 0xF0F0u) >> 4 | (x & 0x0F0Fu) << 4);
    x = (uint16_t)((x & 0xCCCCu) >> 2 | (x & 0x3333u) << 2);
    return (uint16_t)((x & 0xAAAAu) >> 1 | (x & 0x5555u) << 1);
}

/* Bits 16 to 23 and 0 to 7 of bits moved into the rows of each byte that
 * gaps leaves free, top first: below each gap, from the highest, the bits
 * move one row down. */
static uint32_t spreadFromTop(uint32_t bits, uint8_t gaps) {
    uint32_t both = bits;
    uint8_t left = gaps; /* the gaps still to open, the highest first */
    while (left != 0) {
        uint8_t below = left; /* the highest gap and every row under it */
        uint32_t mask;
        below = (uint8_t)(below | below >> 1);
        below = (uint8_t)(below | below >> 2);
        below = (uint8_t)(below | below >> 4);
        mask = (uint32_t)below * 0x10001u;
        both = (both & ~mask) | (both & mask) >> 1;
        left = (uint8_t)(left & below >> 1);
    }
    return both;
}

/* The same from the bottom bit up, the lowest gap first. */
static uint32_t spreadFromBottom(uint32_t bits, uint8_t gaps) {
    uint32_t both = bits;
    uint8_t left = gaps;
    while (left != 0) {
        /* the lowest gap and every row over it */
        uint32_t mask = (uint32_t)(uint8_t)(0u - (left & (0u - left))) * 0x10001u;
        both = (both & ~mask) | (both & mask) << 1;
        left = (uint8_t)(left & (left - 1u));
    }
    return both;
}

/*
 * A chunk's 16 stream bits (from the top) into the rows of its right and
 * left columns, count rows of eight (bit 7 the first), that their function
 * modules leave free: the right module of a row before the left, from the
 * top row down, or from the bottom row up.
 */
static ALWAYS_INLINE void splitChunk(uint16_t in, uint8_t functionR, uint8_t functionL,
                                     uint8_t count, bool upward, uint8_t *right, uint8_t *left) {
    uint8_t outR = 0, outL = 0, rows = count, i;
    uint8_t probe = upward ? (uint8_t)(0x80u >> ((count - 1u) & 7u)) : 0x80u;
    if (PROFILE_IS_HOST && functionR == functionL && bb_atMostTwo(functionR)) {
        /* Both columns skip the same rows (two at most; past that the bit
         * loop is cheaper): each takes every other bit, spread over its free
         * rows, the bits reversed when upward. */
        if (upward) {
            in = reverseBits16(in);
            outR = evenBits(in);
            outL = evenBits((uint16_t)(in >> 1));
        } else {
            outR = evenBits((uint16_t)(in >> 1));
            outL = evenBits(in);
        }
        if (functionR != 0) {
            uint8_t free = (uint8_t)~functionR;
            uint32_t both = (uint32_t)outR << 16 | outL;
            both = upward ? spreadFromBottom(both, functionR) : spreadFromTop(both, functionR);
            outR = (uint8_t)((both >> 16) & free);
            outL = (uint8_t)(both & free);
        }
        rows = 0; /* all placed */
    }
    for (i = 0; i < rows; i++) {
        if ((functionR & probe) == 0) {
            if ((in & 0x8000u) != 0) {
                outR = (uint8_t)(outR | probe);
            }
            in = (uint16_t)(in << 1);
        }
        if ((functionL & probe) == 0) {
            if ((in & 0x8000u) != 0) {
                outL = (uint8_t)(outL | probe);
            }
            in = (uint16_t)(in << 1);
        }
        probe = upward ? (uint8_t)(probe << 1) : (uint8_t)(probe >> 1);
    }
    *right = outR;
    *left = outL;
}

#if PROFILE_IS_PORTABLE
#define PLACEMENT_FRAME
#else /* a frame of its own: inlined into the encoder, it costs an 8-bit core more flash */
#define PLACEMENT_FRAME NOINLINE
#endif
/*
 * Zigzag placement of the stream of bitCount bits, which the grid buffer
 * holds backwards from its last byte: column pairs from the right, the
 * first upward and the direction turning with each pair, the right module
 * of a row before the left, function modules passed over.
 *
 * The first pair alone reaches every row, so the stream cannot be placed
 * where it lies. The pairs are written instead as columns of the transposed
 * grid (column x from bit x * side on, top to bottom), which is then
 * transposed in place. There the pairs lie in the reverse of the zigzag's
 * order, while the stream runs from the last byte: each pair's columns end
 * below the stream bytes of the pairs to its right and start above those
 * of the pairs to its left. So pairs are written from the leftmost, each
 * after its own bits are copied to the stack, and no stream bit is
 * overwritten before it is read. Function modules keep stray bits, for
 * drawFunctionPatterns to overwrite. An upward pair takes its bits from its
 * last row up, eight rows at a time.
 */
static PLACEMENT_FRAME void drawCodewords(BitGrid *grid, const Geometry *g, uint16_t bitCount) {
    uint8_t side = SIDE_OF(g);
    uint8_t lineBytes = (uint8_t)((side + 7u) >> 3);
    uint8_t padding = (uint8_t)(lineBytes * 8u - side); /* function bits past the side */
    uint8_t *last = grid->data + BYTES_OF(grid) - 1u;
    /* The right column's function modules, then the left's, built again only
     * where its kind changes (every time in the portable profile); these
     * arrays are zeroed for the value analysis. */
    uint8_t function[2 * LINE_BYTES] = {0};
    uint8_t kinds[2] = {NO_KIND, NO_KIND};
    uint8_t bits[2 * LINE_BYTES] = {0}; /* two bytes a chunk, its bits from the top */
    uint16_t end = bitCount;
    uint8_t right, k;
    for (right = 1; right < side; right = (uint8_t)(right == 5 ? 8 : right + 2)) {
        /* Left of the timing column the pairs are odd-aligned: the direction flips. */
        bool upward = ((right & 2) == 0) ^ (right < 6);
        uint16_t left = (uint16_t)((uint16_t)(right - 1u) * side); /* the pair's left column */
        uint64_t wordR = 0, wordL = 0; /* the host's: 8 chunks at most, the first highest */
        for (k = 0; k < 2; k++) {
            uint8_t kind = getLineKind(g, (uint8_t)(right - k));
            if (kind != kinds[k] || PROFILE_IS_PORTABLE) {
                kinds[k] = kind;
                getFunctionLineOfKind(g, kind, &function[k * LINE_BYTES]);
            }
        }
        /* Each chunk's bits (16 at most), the pair's last chunk first. */
        for (k = 0; k < lineBytes; k++) {
            uint8_t chunk = upward ? k : (uint8_t)(lineBytes - 1u - k);
            uint8_t take = 16;
            if ((function[chunk] | function[LINE_BYTES + chunk]) != 0) {
                /* both bytes in one lane, where it holds them */
                uint16_t both =
                    (uint16_t)((unsigned)function[chunk] << 8 | function[LINE_BYTES + chunk]);
                take = (uint8_t)(take - (LANE_BITS > 8 ? popcount((lane_t)both)
                                                       : popcount((lane_t)(both >> 8)) +
                                                             popcount((lane_t)both)));
            }
            end = (uint16_t)(end - take);
            copyStreamBits(&bits[(uint8_t)(2u * chunk)], last, BYTES_OF(grid), end);
        }
        for (k = 0; k < lineBytes; k++) {
            /* The host writes the chunks in words, from the top. */
            uint8_t chunk = upward && !PROFILE_IS_HOST ? (uint8_t)(lineBytes - 1u - k) : k;
            uint8_t count = chunk + 1u == lineBytes ? (uint8_t)(8u - padding) : 8u;
            uint8_t outR, outL;
            splitChunk((uint16_t)((uint16_t)bits[2u * chunk] << 8 | bits[2u * chunk + 1u]),
                       function[chunk], function[LINE_BYTES + chunk], count, upward, &outR, &outL);
            if (PROFILE_IS_HOST) {
                wordR = wordR << 8 | outR;
                wordL = wordL << 8 | outL;
                if ((chunk & 7u) == 7u || chunk + 1u == lineBytes) {
                    uint8_t high = (uint8_t)(56u - 8u * (chunk & 7u)); /* the first chunk on top */
                    uint8_t n = (uint8_t)(8u * (chunk & 7u) + count);
                    uint16_t from = (uint16_t)((chunk & ~7u) * 8u);
                    putWord(grid, (uint16_t)(left + side + from), wordR << high, n);
                    putWord(grid, (uint16_t)(left + from), wordL << high, n);
                    wordR = 0;
                    wordL = 0;
                }
            } else {
                putBits(grid, (uint16_t)(left + side + chunk * 8u), outR, count);
                putBits(grid, (uint16_t)(left + chunk * 8u), outL, count);
            }
        }
    }
    transposeGrid(grid);
    /* The bits after the last module (side is odd: there are some) held the
     * stream's first byte. */
    *last = (uint8_t)(*last & ~(unsigned)(0xFFu >> ((uint16_t)((uint16_t)side * side) & 7u)));
}

/* ---- Masking ---------------------------------------------------------------------- */

/* Where mask m inverts modules 0 to 5 of row y (bit 5 for x = 0), y from 0 to 11: each repeats
 * every 6 columns and 12 rows. Mask m inverts where its value is 0: 0: (x + y) mod 2; 1: y mod 2;
 * 2: x mod 3; 3: (x + y) mod 3; 4: (x / 3 + y / 2) mod 2; 5: (x y) mod 2 + (x y) mod 3;
 * 6: ((x y) mod 2 + (x y) mod 3) mod 2; 7: ((x + y) mod 2 + (x y) mod 3) mod 2. */
/* clang-format off */
static const uint8_t QR_TABLE MASK_ROWS[8][12] = {
    {0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15},
    {0x3F, 0x00, 0x3F, 0x00, 0x3F, 0x00, 0x3F, 0x00, 0x3F, 0x00, 0x3F, 0x00},
    {0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24},
    {0x24, 0x09, 0x12, 0x24, 0x09, 0x12, 0x24, 0x09, 0x12, 0x24, 0x09, 0x12},
    {0x38, 0x38, 0x07, 0x07, 0x38, 0x38, 0x07, 0x07, 0x38, 0x38, 0x07, 0x07},
    {0x3F, 0x20, 0x24, 0x2A, 0x24, 0x20, 0x3F, 0x20, 0x24, 0x2A, 0x24, 0x20},
    {0x3F, 0x38, 0x36, 0x2A, 0x2D, 0x23, 0x3F, 0x38, 0x36, 0x2A, 0x2D, 0x23},
    {0x2A, 0x07, 0x23, 0x15, 0x38, 0x1C, 0x2A, 0x07, 0x23, 0x15, 0x38, 0x1C},
};
/* clang-format on */

/* A row's bits of MASK_ROWS; NO_MASK inverts nothing. */
static SHARED_HELPER uint8_t maskRowBits(uint8_t mask, uint8_t yMod12) {
    return mask < NO_MASK ? QR_READ_BYTE(&MASK_ROWS[mask][yMod12]) : 0u;
}

/* Flips the modules under flip but the function modules of byte j of a row that starts at bit
 * `shift` of out[0], factor being 0x80 >> shift: out[j] takes the product's high part and the
 * carry from byte j - 1; returns the low part, the carry into out[j + 1]. */
static ALWAYS_INLINE uint8_t flipByte(uint8_t *out, const uint8_t *function, uint8_t j,
                                      uint8_t flip, uint8_t factor, uint8_t carry) {
    uint16_t m =
        (uint16_t)((uint16_t)((uint16_t)(uint8_t)(flip & ~(unsigned)function[j]) * factor) << 1);
    out[j] = (uint8_t)(out[j] ^ (carry | m >> 8));
    return (uint8_t)m;
}

/* Changes the mask in place, from one to another (XOR undoes itself). A row's flips repeat every
 * 6 modules, so every 3 bytes, each placed at the row's shift by one factor: the next row's is
 * this one's times 1 << (8 - side % 8), a product where a shift by a variable would cost an 8-bit
 * core a step per bit. Function bits past the side keep the next row's modules. */
static STAGE_FRAME void changeMask(BitGrid *grid, const Geometry *g, uint8_t from, uint8_t to) {
    uint8_t side = SIDE_OF(grid);
    uint8_t lineBytes = (uint8_t)((side + 7u) >> 3);
    uint8_t rowBytes = (uint8_t)(side >> 3);                    /* whole bytes a row moves on */
    uint8_t step = bb_shiftFactor((uint8_t)(8u - (side & 7u))); /* side is odd */
    uint8_t function[LINE_BYTES] = {0}; /* zeroed for the value analysis; set before it is read */
    uint8_t y, phase = 0, j, kind = NO_KIND, factor = 0x80u;
    uint8_t kindEnd = 0; /* the rows before it are of the function line's kind */
    uint16_t first = 0;  /* the byte row y starts in */
    for (y = 0; y < side && first <= BYTES_OF(grid) - lineBytes; y++) {
        uint8_t bits = (uint8_t)(maskRowBits(from, phase) ^ maskRowBits(to, phase));
        uint16_t next = (uint16_t)((uint16_t)factor * step);
        if (++phase == 12) {
            phase = 0;
        }
        /* Skipped, the timing row (all function modules) keeps its neighbours' function line. */
        if (bits != 0 && y != 6) {
            uint8_t *out = grid->data + first;
            uint8_t flip0 = (uint8_t)((unsigned)bits << 2 | (uint8_t)((bits & 0x30u) >> 4));
            uint8_t flip1 = (uint8_t)((unsigned)bits << 4 | (unsigned)bits >> 2);
            uint8_t flip2 = (uint8_t)((unsigned)bits << 6 | bits);
            uint8_t carry = 0;
            if (y >= kindEnd) { /* a row of a band not yet seen */
                uint8_t rowKind = getLineKind(g, y);
                kindEnd = getKindEnd(g, y);
                if (rowKind != kind) {
                    kind = rowKind;
                    getFunctionLineOfKind(g, kind, function);
                }
            }
            /* Three bytes a step, so that the flips stay in registers. */
            for (j = 0; j < lineBytes; j = (uint8_t)(j + 3u)) {
                carry = flipByte(out, function, j, flip0, factor, carry);
                if (j + 1u < lineBytes) {
                    carry = flipByte(out, function, (uint8_t)(j + 1u), flip1, factor, carry);
                }
                if (j + 2u < lineBytes) {
                    carry = flipByte(out, function, (uint8_t)(j + 2u), flip2, factor, carry);
                }
            }
            if (carry != 0 && first + lineBytes < BYTES_OF(grid)) {
                grid->data[first + lineBytes] = (uint8_t)(grid->data[first + lineBytes] ^ carry);
            }
        }
        /* The next row: within this row's last byte, or one byte on. */
        if (next >> 8 != 0) {
            factor = (uint8_t)(next >> 8);
            first = (uint16_t)(first + rowBytes);
        } else {
            factor = (uint8_t)next;
            first = (uint16_t)(first + rowBytes + 1u);
        }
    }
}

/* ---- Penalty ---------------------------------------------------------------------- */

/* The penalty reads many lines at once. A line is a row or a column, a step one position along
 * it, a lane one step of a group of neighbouring lines, the first in the top bit: LANE_BITS lines
 * of one mask, or on the host 8 lines under each mask, byte m for mask m; live marks the group's
 * lines inside the symbol. The scorer keeps a chunk of steps and the HISTORY before it, as far
 * back as a finder-like window looks; the host's chunk is short: more costs stack, gains little. */
/* The live lines whose last 11 steps (b[0] this step, b[-j] j steps back) read 0000 1011101 or
 * 1011101 0000. The two share dark, light, dark at 6, 5 and 4 steps back and light at 1 and 9,
 * and differ at b[0], so no line has both. */
static ALWAYS_INLINE lane_t getFinderLike(const lane_t *b, lane_t live) {
    lane_t shared = (lane_t)(b[-6] & LANE_NOT(b[-5]) & b[-4] & LANE_NOT(b[-1] | b[-9]) & live);
    if (shared == 0) {
        return 0;
    }
    return (lane_t)((shared & b[0] & b[-2] & b[-3] & LANE_NOT(b[-7] | b[-8] | b[-10])) |
                    (shared & b[-7] & b[-8] & b[-10] & LANE_NOT(b[0] | b[-2] | b[-3])));
}

#define HISTORY 10
#define CHUNK_STEPS (PROFILE_IS_HOST ? 6 : LANE_BITS < 32 ? 32 : LANE_BITS)
#define ONE_EACH ((lane_t)(LANE_ONES / 255u)) /* bit 0 of every byte */
#if PROFILE_IS_HOST
typedef lane_t count_t;            /* a count a byte, a chunk's: 24 a step at most */
#define FLUSH_INLINE ALWAYS_INLINE /* the passes keep the scorer's state in registers */
#else
typedef uint16_t count_t; /* a group's points: PENALTY_N1 a module at most */
#define FLUSH_INLINE
#endif

typedef struct LineScorer {
    lane_t window[HISTORY + CHUNK_STEPS]; /* the chunk from window[HISTORY] on */
    lane_t live;
    lane_t inRun;               /* lines in a run of five or more at the step before */
    lane_t same1, same2, same3; /* lines equal to the module before, 1 to 3 steps back */
    count_t runPoints, finders;
    uint8_t step;   /* steps scored before the chunk */
    uint8_t filled; /* steps in the chunk */
} LineScorer;

static lane_t liveLines(uint8_t first, uint8_t side) {
    uint8_t remaining = (uint8_t)(side - first);
    if (PROFILE_IS_HOST) {
        return (lane_t)((uint8_t)(remaining >= 8 ? 0xFFu : 0xFFu << (8u - remaining)) * ONE_EACH);
    }
    return (lane_t)(remaining >= LANE_BITS ? LANE_ONES : LANE_ONES << (LANE_BITS - remaining));
}

static void ls_start(LineScorer *s, lane_t live) {
    s->live = live;
    s->inRun = 0;
    s->same1 = 0;
    s->same2 = 0;
    s->same3 = 0;
    if (!PROFILE_IS_HOST) { /* the host's are zero once a chunk is scored */
        s->runPoints = 0;
        s->finders = 0;
    }
    s->step = 0;
    s->filled = 0;
}

/* Bits set in once plus twice those in twice, a count a byte on the host; two counts where
 * flash counts most (a call of one is smaller). */
static ALWAYS_INLINE count_t countRuns(lane_t once, lane_t twice) {
    if (PROFILE_IS_HOST) {
        return (count_t)countBytes(once, twice);
    }
    if (PROFILE_IS_PORTABLE) {
        return (count_t)(popcount(once) + 2u * popcount(twice));
    }
    return sumBytes(countBytes(once, twice));
}

/* A count a byte on the host. */
static ALWAYS_INLINE count_t countLines(lane_t v) {
    return PROFILE_IS_HOST ? (count_t)countBytes(v, 0) : (count_t)popcount(v);
}

/* Runs and finder-like windows over the chunk's steps, then its last HISTORY steps kept. A window
 * of five equal modules scores 1, and the first of a run 2 more: PENALTY_N1 + (L - 5) for L. */
static FLUSH_INLINE void ls_flush(LineScorer *s) {
    lane_t inRun = s->inRun, same1 = s->same1, same2 = s->same2, same3 = s->same3;
    lane_t live = s->live;
    count_t runPoints = s->runPoints, finders = s->finders;
    uint8_t filled = s->filled < CHUNK_STEPS ? s->filled : (uint8_t)CHUNK_STEPS; /* never more */
    uint8_t k, t = s->step;
    /* b[-1], in a register; at a line's first step its complement, which no module there equals:
     * the step before is another line's. */
    lane_t before = t == 0 ? LANE_NOT(s->window[HISTORY]) : s->window[HISTORY - 1];
#if PROFILE_IS_HOST && defined(__GNUC__) && __GNUC__ >= 8 && !defined(__clang__) && \
    !defined(__FRAMAC__)
#pragma GCC unroll 6
#endif
    for (k = 0; k < filled; k++, t++) {
        const lane_t *b = s->window + HISTORY + k; /* b[0] this step, b[-j] j steps back */
        lane_t same, run, now = b[0];
        same = LANE_NOT(now ^ before);
        before = now;
        /* Five equal modules need four equalities; before step 4 the history holds its zeros. */
        run = (lane_t)(same & same1 & same2 & same3 & live);
        if (run != 0) {
            runPoints = (count_t)(runPoints + countRuns(run, (lane_t)(run & LANE_NOT(inRun))));
        }
        inRun = run;
        same3 = same2;
        same2 = same1;
        same1 = same;
        if (t >= 10) {
            lane_t found = getFinderLike(b, live);
            if (found != 0) {
                finders = (count_t)(finders + countLines(found));
            }
        }
    }
    s->inRun = inRun;
    s->same1 = same1;
    s->same2 = same2;
    s->same3 = same3;
    s->runPoints = runPoints;
    s->finders = finders;
    s->step = t;
    (void)memmove(s->window, s->window + filled, HISTORY * sizeof(lane_t));
    s->filled = 0;
}

/* 10 points per 5 % step outside 45 % to 55 % dark: k steps when the distance of 20 dark from 10
 * total, 10 |2 dark - total|, exceeds k times the total. In 32 bits, which large sides need. */
static uint32_t scoreBalance(uint16_t dark, uint8_t side) {
    uint16_t total = (uint16_t)((uint16_t)side * side);
    uint16_t twice = (uint16_t)(dark * 2u);
    uint32_t distance = 10u * (uint32_t)(twice > total ? twice - total : total - twice);
    uint32_t bound = total;
    uint8_t steps;
    /* The distance is at most 10 total: nine steps at most. */
    for (steps = 0; steps < 10u && distance > bound; steps++) {
        bound += total;
    }
    return PENALTY_N4 * (uint32_t)steps;
}

#if !PROFILE_IS_HOST

/* LANE_BITS modules from bit `shift` of data[0] on, first in the top bit, and the next in *after;
 * factor is 1 << shift, a product where a shift by a variable costs an 8-bit core a step per bit.
 * Reads LANE_BITS / 8 + 1 bytes. */
static ALWAYS_INLINE lane_t lane_read(const uint8_t *data, uint8_t factor, uint8_t *after) {
    lane_t lane = 0;
    uint16_t next = (uint16_t)((uint16_t)data[LANE_BITS / 8] * factor);
    uint8_t k;
    for (k = 0; k < LANE_BITS / 8; k++) {
        lane = (lane_t)(lane | (lane_t)data[k] << (LANE_BITS - 8u - 8u * k));
    }
    *after = (uint8_t)((next >> 7) & 1u);
    /* The product unsigned, which a byte lane's is not where int is 16 bits. */
    return (lane_t)((lane_t)(lane * (unsigned)factor) | (lane_t)(next >> 8));
}

/* The same from byte `index` of the grid near its end: bytes past it read 0. */
static SHARED_HELPER lane_t grid_getLaneAtEnd(const BitGrid *grid, uint16_t index, uint8_t factor,
                                              uint8_t *after) {
    uint8_t tail[LANE_BITS / 8 + 1] = {0};
    uint8_t k;
    for (k = 0; k < sizeof tail && index + k < BYTES_OF(grid); k++) {
        tail[k] = grid->data[index + k];
    }
    return lane_read(tail, factor, after);
}

/* The same anywhere in the grid: straight from its bytes where they reach. */
static ALWAYS_INLINE lane_t grid_getLane(const BitGrid *grid, uint16_t index, uint8_t factor,
                                         uint8_t *after) {
    if (index < BYTES_OF(grid) - LANE_BITS / 8) {
        return lane_read(grid->data + index, factor, after);
    }
    return grid_getLaneAtEnd(grid, index, factor, after);
}

#if PROFILE_IS_PORTABLE
/* One stage of a transpose: swaps the bits under low of each a[k] of the upper half of a
 * sub-block with those width places lower in a[k + width]. */
static ALWAYS_INLINE void transposeStage(lane_t *a, uint8_t width, lane_t low) {
    uint8_t i, k;
    for (i = 0; i < LANE_BITS; i = (uint8_t)(i + 2u * width)) {
        for (k = i; k < i + width; k++) {
            lane_t t = (lane_t)((a[k] ^ a[k + width] >> width) & low);
            a[k] = (lane_t)(a[k] ^ t);
            a[k + width] = (lane_t)(a[k + width] ^ t << width);
        }
    }
}

/* LANE_BITS lanes in place (the corner in lane 0's top bit), swapping ever smaller sub-blocks. */
static void transposeLanes(lane_t *a) {
    uint8_t width = LANE_BITS / 2;
    lane_t low = (lane_t)(LANE_ONES >> width); /* the low half of every 2 width bits */
    while (width != 0) {
        transposeStage(a, width, low);
        width = (uint8_t)(width >> 1);
        low = (lane_t)(low ^ low << width);
    }
}
#endif

static uint32_t ls_score(LineScorer *s) {
    ls_flush(s);
    return s->runPoints + PENALTY_N3 * (uint32_t)s->finders;
}

/* The columns from `group` on into the scorer; returns their 2 x 2 squares, which a row's lane
 * and the one above show. A row is read at one factor, the next's this one's times 1 << side % 8
 * (one byte on where it carries); on an 8-bit core its own frame keeps these in registers. */
static COLUMN_FRAME uint16_t scoreColumnGroup(const BitGrid *grid, LineScorer *s, uint8_t group) {
    uint8_t side = SIDE_OF(grid);
    uint8_t rowBytes = (uint8_t)(side >> 3);
    uint8_t step = bb_shiftFactor((uint8_t)(side & 7u));
    lane_t live = liveLines(group, side);
    /* A square ends at its right column: none at column 0. */
    lane_t liveSquares = group == 0 ? (lane_t)(live & LANE_ONES >> 1) : live;
    lane_t above = 0, sameAbove = 0;
    uint16_t squares = 0;
    uint8_t filled = 0; /* steps in the scorer's chunk */
    /* From the module left of the group on, but at column 0 */
    uint8_t from = (uint8_t)(group == 0 ? 0u : group - 1u);
    uint16_t index = (uint16_t)(from >> 3);
    uint8_t factor = bb_shiftFactor((uint8_t)(from & 7u));
    uint8_t y;
    ls_start(s, live);
    /* Byte lanes always lie in the grid (its side is odd): their test only bounds the value
     * analysis. Wider lanes may pass the grid's end and are read through its test. */
    for (y = 0; y < side && (!PROFILE_IS_8BIT || index < BYTES_OF(grid) - 1u); y++) {
        uint8_t after;
        lane_t b = PROFILE_IS_8BIT ? lane_read(grid->data + index, factor, &after)
                                   : grid_getLane(grid, index, factor, &after);
        uint16_t next = (uint16_t)((uint16_t)factor * step);
        lane_t carry = 0; /* the module left of the group; light at column 0 */
        lane_t same, square;
        index = (uint16_t)(index + rowBytes);
        if (next >> 8 != 0) {
            factor = (uint8_t)(next >> 8);
            index++;
        } else {
            factor = (uint8_t)next;
        }
        if (group != 0) {
            carry = (lane_t)(b >> (LANE_BITS - 1));
            b = (lane_t)(b << 1 | after);
        }
        same = LANE_NOT(b ^ (lane_t)(b >> 1 | (lane_t)(carry << (LANE_BITS - 1))));
        /* none at row 0, where sameAbove is still 0 */
        square = (lane_t)(same & sameAbove & LANE_NOT(b ^ above) & liveSquares);
        if (square != 0) {
            squares = (uint16_t)(squares + popcount(square));
        }
        above = b;
        sameAbove = same;
        if (filled == CHUNK_STEPS) { /* the chunk scored, kept in a local till then */
            s->filled = filled;
            ls_flush(s);
            filled = 0;
        }
        s->window[HISTORY + filled] = b;
        filled++;
    }
    s->filled = filled;
    return squares;
}

/* Runs and finder-like windows in rows, added to result group by group until it reaches bound:
 * each square block of LANE_BITS rows is read into the window, each row at one shift, and
 * transposed there. Steps past the side stay in the last chunk unscored. */
static uint32_t scoreRows(const BitGrid *grid, LineScorer *s, uint32_t result, uint32_t bound) {
    uint8_t side = SIDE_OF(grid);
    uint8_t group, column, j;
    for (group = 0; group < side && result < bound; group = (uint8_t)(group + LANE_BITS)) {
        ls_start(s, liveLines(group, side));
        for (column = 0; column < side; column = (uint8_t)(column + CHUNK_STEPS)) {
            uint8_t steps = (uint8_t)(side - column < CHUNK_STEPS ? side - column : CHUNK_STEPS);
            uint8_t blocks = (uint8_t)((steps + (LANE_BITS - 1)) / LANE_BITS);
            lane_t *window = &s->window[HISTORY]; /* the chunk, from its first step */
            if (s->filled != 0) {
                ls_flush(s);
            }
#if PROFILE_IS_8BIT
            grid_getBlocks(grid, group, column, blocks, window);
            for (j = 0; j < blocks; j++) {
                transposeBytes(&window[(uint8_t)(j * 8u)]);
            }
#else
            {
                uint16_t offset = (uint16_t)((uint16_t)group * side + column);
                uint8_t i;
                for (i = 0; i < LANE_BITS; i++, offset = (uint16_t)(offset + side)) {
                    uint16_t index = (uint16_t)(offset >> 3);
                    uint8_t factor = bb_shiftFactor((uint8_t)(offset & 7u));
                    for (j = 0; j < blocks; j++, index = (uint16_t)(index + LANE_BITS / 8)) {
                        uint8_t after;
                        window[(uint8_t)(j * LANE_BITS + i)] =
                            group + i < side ? grid_getLane(grid, index, factor, &after)
                                             : (lane_t)0;
                    }
                }
                for (j = 0; j < blocks; j++) {
                    transposeLanes(&window[(uint8_t)(j * LANE_BITS)]);
                }
            }
#endif
            s->filled = (uint8_t)(s->filled + steps);
        }
        result += ls_score(s);
    }
    return result;
}

/* Dark modules of the grid: the bits after the last module are zero. */
static uint16_t countDark(const BitGrid *grid) {
    uint16_t dark = 0;
    uint16_t k;
    for (k = 0; k < BYTES_OF(grid); k = (uint16_t)(k + LANE_BITS / 8)) {
        uint8_t after; /* a byte lane straight from the grid: a read's shifts do nothing */
        dark = (uint16_t)(dark + popcount(PROFILE_IS_8BIT ? (lane_t)grid->data[k]
                                                          : grid_getLane(grid, k, 1, &after)));
    }
    return dark;
}

/* Runs, finder-like windows and 2 x 2 squares in columns, added to result till it reaches bound. */
static uint32_t scoreColumnsAndSquares(const BitGrid *grid, LineScorer *s, uint32_t result,
                                       uint32_t bound) {
    uint8_t side = SIDE_OF(grid);
    uint8_t group;
    for (group = 0; group < side && result < bound; group = (uint8_t)(group + LANE_BITS)) {
        uint16_t squares = scoreColumnGroup(grid, s, group);
        result += PENALTY_N2 * (uint32_t)squares + ls_score(s);
    }
    return result;
}

/* The penalty, or once it reaches bound some score of at least bound: a trial needs to know no
 * more than that its mask loses. The balance comes first, the cheapest. */
static uint32_t getPenaltyScore(const BitGrid *grid, LineScorer *scorer, uint32_t bound) {
    uint32_t score = scoreBalance(countDark(grid), SIDE_OF(grid));
    score = scoreColumnsAndSquares(grid, scorer, score, bound);
    return scoreRows(grid, scorer, score, bound);
}

#else

/* The host scores the eight masks at once, in a pass over the columns and one over the rows of the
 * unmasked grid, where a mask at a time reads the grid up to sixteen times and costs the host far
 * more instructions at small versions. A module is read once a pass and inverted by a lane of the
 * masks where it is no function module; the format modules take each mask's own bit. */
#define TOP_EACH ((lane_t)0x8080808080808080ULL)  /* bit 7 of every byte */
#define LOW_BYTES ((lane_t)0x00FF00FF00FF00FFULL) /* the low byte of every 16 bits */

/* Byte m of MASK_DOWN[g][y] is where mask m inverts the eight columns from 8 g on in row y, line
 * j of the group in bit 7 - j, and MASK_ACROSS[g][x] the same for the eight rows from 8 g on in
 * column x. The masks repeat every 6 columns and 12 rows, so every 3 groups. */
/* clang-format off */
static const lane_t QR_TABLE MASK_DOWN[3][12] = {
    {0xAAFFFFE39292FFAAULL, 0x1CE382E324920055ULL, 0x8EDB921C4992FFAAULL, 0x55AAAA1C92920055ULL,
     0xE3B692E32492FFAAULL, 0x718E82E349920055ULL, 0xAAFFFF1C9292FFAAULL, 0x1CE3821C24920055ULL,
     0x8EDB92E34992FFAAULL, 0x55AAAAE392920055ULL, 0xE3B6921C2492FFAAULL, 0x718E821C49920055ULL},
    {0xAAFFFF8E4949FFAAULL, 0x718E088E92490055ULL, 0x386D49712449FFAAULL, 0x55AAAA7149490055ULL,
     0x8EDB498E9249FFAAULL, 0xC738088E24490055ULL, 0xAAFFFF714949FFAAULL, 0x718E087192490055ULL,
     0x386D498E2449FFAAULL, 0x55AAAA8E49490055ULL, 0x8EDB49719249FFAAULL, 0xC738087124490055ULL},
    {0xAAFFFF382424FFAAULL, 0xC738203849240055ULL, 0xE3B624C79224FFAAULL, 0x55AAAAC724240055ULL,
     0x386D24384924FFAAULL, 0x1CE3203892240055ULL, 0xAAFFFFC72424FFAAULL, 0xC73820C749240055ULL,
     0xE3B624389224FFAAULL, 0x55AAAA3824240055ULL, 0x386D24C74924FFAAULL, 0x1CE320C792240055ULL}
};
static const lane_t QR_TABLE MASK_ACROSS[3][6] = {
    {0xAAFFFFCC92FFAAAAULL, 0x1CE382CC2400AA55ULL, 0x8EDB92CC4900AAAAULL, 0x55AAAA3392FFAA55ULL,
     0xE3B692332400AAAAULL, 0x718E82334900AA55ULL},
    {0xAAFFFFCC49FFAAAAULL, 0x718E08CC9200AA55ULL, 0x386D49CC2400AAAAULL, 0x55AAAA3349FFAA55ULL,
     0x8EDB49339200AAAAULL, 0xC73808332400AA55ULL},
    {0xAAFFFFCC24FFAAAAULL, 0xC73820CC4900AA55ULL, 0xE3B624CC9200AAAAULL, 0x55AAAA3324FFAA55ULL,
     0x386D24334900AAAAULL, 0x1CE320339200AA55ULL}
};
/* clang-format on */

/* The AVR reads a table's lane from program memory a byte at a time, low byte first. */
static lane_t ms_readLane(const lane_t *p) {
#if defined(__AVR__)
    lane_t lane = 0;
    uint8_t k;
    for (k = 8; k != 0; k--) {
        lane = (lane_t)(lane << 8 | QR_READ_BYTE((const uint8_t *)p + k - 1u));
    }
    return lane;
#else
    return *p;
#endif
}

/* The runs of lines of one kind along a side, worked out once: run r ends before line end[r] and
 * its lines have kind[r]; 2 runs an alignment row and 6 others at most. */
#define MAX_KIND_RUNS ((uint8_t)(2u * ((unsigned)QRCODE_MAX_VERSION / 7u + 2u) + 6u))

typedef struct KindRuns {
    uint8_t end[MAX_KIND_RUNS];
    uint8_t kind[MAX_KIND_RUNS];
} KindRuns;

static void getKindRuns(const Geometry *g, KindRuns *runs) {
    uint8_t n = 0, r;
    for (r = 0; r < MAX_KIND_RUNS; r++) {
        runs->kind[r] = getLineKind(g, n < SIDE_OF(g) ? n : 0u);
        n = n < SIDE_OF(g) ? getKindEnd(g, n) : SIDE_OF(g);
        runs->end[r] = n;
    }
}

typedef struct MaskScorer {
    LineScorer line;
    lane_t squares, dark; /* the chunk's counts a byte, in the pass over the columns */
    /* The group's points, masks 0, 2, 4, 6 in the first's 16-bit fields and 1, 3, 5, 7 in the
     * second's: 8 x 2,536 at most. */
    lane_t points[2];
    lane_t dark16[2];             /* each mask's dark modules, 177 x 177 at most, as in points */
    uint32_t *totals;             /* each mask's points */
    uint8_t formats[15];          /* format bit i of every mask */
    uint8_t function[LINE_BYTES]; /* the function modules of the step's line */
    uint8_t groupFunction[MAX_KIND_RUNS]; /* each run's, the group's byte of them */
    KindRuns runs;
} MaskScorer;

/* Each 16-bit field of the pair into its mask's total, the fields cleared. */
static void ms_addTotals(uint32_t *totals, lane_t *pair) {
    uint8_t m;
    for (m = 0; m < 8; m++) {
        totals[m] += (uint32_t)(uint16_t)(pair[m & 1u] >> (16u * (m >> 1)));
    }
    pair[0] = 0;
    pair[1] = 0;
}

/* Bit m of byte as bit 7 of the lane's byte m: each byte of the lane keeps its own bit of a copy
 * of the byte, which sets the top bit when 0x7F is added. */
static lane_t ms_tops(uint8_t byte) {
    lane_t own = (lane_t)((lane_t)((lane_t)byte * ONE_EACH) & (lane_t)0x8040201008040201ULL);
    return (lane_t)((lane_t)((lane_t)(own + ONE_EACH * 0x7Fu) | own) & TOP_EACH);
}

/* The format bit at (x, y), 0 to 14, or 0xFF where there is none: the places drawFormatBits
 * writes, asked the other way round, since the scorer meets them a module of a lane at a time. */
static uint8_t formatIndex(uint8_t side, uint8_t x, uint8_t y) {
    if (x == 8) {
        if (y <= 8 && y != 6) {
            return (uint8_t)(y < 6 ? y : y - 1u);
        }
        if (y >= side - 7u) {
            return (uint8_t)(y + 15u - side);
        }
    } else if (y == 8) {
        if (x < 8 && x != 6) {
            return (uint8_t)(x == 7 ? 8u : 14u - x);
        }
        if (x >= side - 8u) {
            return (uint8_t)(side - 1u - x);
        }
    }
    return 0xFF;
}

/* A step's lane with its format modules set from their own bits: the lines from first on are
 * columns (at row step) or rows (at column step). */
static ALWAYS_INLINE lane_t ms_formats(const MaskScorer *s, uint8_t side, bool columns,
                                       uint8_t first, uint8_t step, lane_t v) {
    uint8_t j;
    for (j = 0; j < 8 && first + j < side; j++) {
        uint8_t line = (uint8_t)(first + j);
        uint8_t i = columns ? formatIndex(side, line, step) : formatIndex(side, step, line);
        if (i < 15) {
            lane_t bit = (lane_t)(TOP_EACH >> j);
            v = (lane_t)((v & LANE_NOT(bit)) | (lane_t)(ms_tops(s->formats[i]) >> j));
        }
    }
    return v;
}

static uint8_t ms_runIndex(uint8_t run) {
    return run < MAX_KIND_RUNS ? run : (uint8_t)(MAX_KIND_RUNS - 1u);
}

/* Moves *run on: the line where the next run starts. */
static uint8_t ms_nextRun(const MaskScorer *s, uint8_t *run) {
    uint8_t r = ms_runIndex(*run);
    if (r + 1u < MAX_KIND_RUNS) {
        *run = (uint8_t)(r + 1u);
    }
    return s->runs.end[r];
}

/* The function modules of run *run's lines into the scorer, and the group's byte of them (the
 * group from first on) into groupFunction, which the pass over the group's rows takes rather than
 * read the line again. Moves *run on as ms_nextRun does. */
static uint8_t ms_function(MaskScorer *s, const Geometry *g, uint8_t first, uint8_t *run) {
    uint8_t r = ms_runIndex(*run);
    getFunctionLineOfKind(g, s->runs.kind[r], s->function);
    s->groupFunction[r] = s->function[first >> 3];
    return ms_nextRun(s, run);
}

/* The chunk scored from zero counts, a byte a mask (runs 144, squares 48 and finder-like windows
 * 48 at most), then added to each mask's 16-bit fields. Only the columns count squares and dark. */
static ALWAYS_INLINE void ms_flush(MaskScorer *s, bool columns) {
    count_t points, finders;
    ls_flush(&s->line);
    points = s->line.runPoints;
    finders = s->line.finders;
    s->line.runPoints = 0;
    s->line.finders = 0;
    s->points[0] =
        (lane_t)(s->points[0] + (points & LOW_BYTES) + PENALTY_N3 * (finders & LOW_BYTES));
    s->points[1] = (lane_t)(s->points[1] + (points >> 8 & LOW_BYTES) +
                            PENALTY_N3 * (finders >> 8 & LOW_BYTES));
    if (columns) {
        s->points[0] = (lane_t)(s->points[0] + PENALTY_N2 * (s->squares & LOW_BYTES));
        s->points[1] = (lane_t)(s->points[1] + PENALTY_N2 * (s->squares >> 8 & LOW_BYTES));
        s->dark16[0] = (lane_t)(s->dark16[0] + (s->dark & LOW_BYTES));
        s->dark16[1] = (lane_t)(s->dark16[1] + (s->dark >> 8 & LOW_BYTES));
        s->squares = 0;
        s->dark = 0;
    }
}

/* The chunk scored once full. */
static ALWAYS_INLINE void ms_push(MaskScorer *s, lane_t v, bool columns) {
    s->line.window[HISTORY + (s->line.filled < CHUNK_STEPS ? s->line.filled : 0u)] = v;
    if (++s->line.filled == CHUNK_STEPS) {
        ms_flush(s, columns);
    }
}

/* The columns from first on, down the symbol: runs, finder-like windows, the 2 x 2 squares, which
 * a lane and the one above show with the column before the group, and the dark modules. */
static STAGE_FRAME void ms_columns(const BitGrid *grid, const Geometry *g, MaskScorer *s,
                                   uint8_t first) {
    uint8_t side = SIDE_OF(grid);
    const lane_t *lanes = MASK_DOWN[(first >> 3) % 3u];
    const lane_t *lanesBefore = MASK_DOWN[((first >> 3) + 2u) % 3u];
    uint8_t run = 0, change = 0, y, phase = 0; /* the run of lines ahead, and where it starts */
    uint8_t before = (uint8_t)(first - 1u);    /* the column before the group, where it has one */
    uint8_t lead = first != 0 ? 1u : 0u;       /* and whether it does */
    const uint8_t *data = grid->data;
    lane_t live = liveLines(first, side), squares, above = 0, aboveBeside = 0, free = 0;
    bool freeBefore = false;
    ls_start(&s->line, live);
    /* A square ends at its right column: none at column 0. */
    squares = first == 0 ? (lane_t)(live & LANE_NOT(TOP_EACH)) : live;
    for (y = 0; y < side; y++) {
        /* The group's modules, and in bit 8 the one before where there is one. The offset in 32
         * bits, which gcc keeps in a register. */
        uint32_t from = (uint32_t)y * side + first - lead;
        uint16_t index = (uint16_t)(from >> 3);
        unsigned bits = (unsigned)data[index] << 8;
        lane_t v, beside;
        if (y == change) {
            change = ms_function(s, g, first, &run);
            free = LANE_NOT((lane_t)(s->function[first >> 3] * ONE_EACH));
            freeBefore = first != 0 && (s->function[before >> 3] & bb_bitMask(before)) == 0;
        }
        if (index + 1u < BYTES_OF(grid)) {
            bits |= data[index + 1u];
        }
        bits >>= 8u - lead - (from & 7u);
        v = (lane_t)((lane_t)((uint8_t)bits * ONE_EACH) ^ (ms_readLane(&lanes[phase]) & free));
        if (y == 8 || first == 8) {
            v = ms_formats(s, side, true, first, y, v);
        }
        beside = (lane_t)((v >> 1) & LANE_NOT(TOP_EACH)); /* each line's column before */
        if (first != 0) {
            /* The column before is line 7 of the group before. */
            lane_t b = (bits & 0x100u) != 0 ? TOP_EACH : 0u;
            if (freeBefore) {
                b = (lane_t)(b ^ (lane_t)((ms_readLane(&lanesBefore[phase]) & ONE_EACH) << 7));
            } else if (y == 8) {
                uint8_t i = formatIndex(side, before, 8);
                if (i < 15) {
                    b = ms_tops(s->formats[i]);
                }
            }
            beside = (lane_t)(beside | b);
        }
        s->dark = (lane_t)(s->dark + countLines((lane_t)(v & live)));
        if (y != 0) {
            lane_t square =
                (lane_t)(LANE_NOT((v ^ beside) | (v ^ above) | (v ^ aboveBeside)) & squares);
            if (square != 0) {
                s->squares = (lane_t)(s->squares + countLines(square));
            }
        }
        above = v;
        aboveBeside = beside;
        ms_push(s, v, true);
        if (++phase == 12) {
            phase = 0;
        }
    }
    ms_flush(s, true);
    ms_addTotals(s->totals, s->points);
}

/* Eight modules from bit offset on, the first in the top bit; bits past the grid read as 0. */
static uint8_t grid_getByte(const BitGrid *grid, uint16_t offset) {
    uint16_t index = (uint16_t)(offset >> 3);
    unsigned pair = (unsigned)grid->data[index] << 8;
    if (index + 1u < BYTES_OF(grid)) {
        pair |= grid->data[index + 1u];
    }
    return (uint8_t)(pair >> (8u - (offset & 7u)));
}

/* The rows from first on, across the symbol: runs and finder-like windows. Each 8 x 8 block of
 * the group's rows, transposed, gives 8 steps; the function modules are those the columns kept. */
static STAGE_FRAME void ms_rows(const BitGrid *grid, MaskScorer *s, uint8_t first) {
    uint8_t side = SIDE_OF(grid);
    const lane_t *lanes = MASK_ACROSS[(first >> 3) % 3u];
    lane_t free = 0;
    uint8_t run = 0, change = 0, x, i, phase = 0;
    ls_start(&s->line, liveLines(first, side));
    for (x = 0; x < side; x = (uint8_t)(x + 8u)) {
        uint8_t steps = (uint8_t)(side - x < 8 ? side - x : 8);
        lane_t block = 0;
        for (i = 0; i < 8; i++) {
            uint8_t y = (uint8_t)(first + i);
            uint8_t row = y < side ? grid_getByte(grid, (uint16_t)((uint16_t)y * side + x)) : 0u;
            block = (lane_t)(block << 8 | row);
        }
        block = transpose8x8(block);
        for (i = 0; i < steps; i++) {
            uint8_t t = (uint8_t)(x + i);
            lane_t v;
            if (t == change) {
                free = LANE_NOT((lane_t)(s->groupFunction[ms_runIndex(run)] * ONE_EACH));
                change = ms_nextRun(s, &run);
            }
            v = (lane_t)((lane_t)((uint8_t)(block >> (56u - 8u * i)) * ONE_EACH) ^
                         (ms_readLane(&lanes[phase]) & free));
            if (t == 8 || first == 8) {
                v = ms_formats(s, side, false, first, t, v);
            }
            ms_push(s, v, false);
            if (++phase == 6) {
                phase = 0;
            }
        }
    }
    ms_flush(s, false);
    ms_addTotals(s->totals, s->points);
}

/* Each mask's penalty into scores, from the unmasked grid, dark module drawn, format bits any. */
static STAGE_FRAME void getPenaltyScores(const BitGrid *grid, const Geometry *g, uint8_t formatCode,
                                         uint32_t *scores) {
    MaskScorer s;
    uint8_t side = SIDE_OF(grid);
    uint8_t first, m, i;
    (void)memset(&s, 0, sizeof s);
    (void)memset(scores, 0, 8 * sizeof *scores);
    s.totals = scores;
    getKindRuns(g, &s.runs);
    for (m = 0; m < 8; m++) {
        uint16_t bits = getFormatBits(formatCode, m);
        for (i = 0; i < 15; i++) {
            s.formats[i] = (uint8_t)(s.formats[i] | (((bits >> i) & 1u) << m));
        }
    }
    for (first = 0; first < side; first = (uint8_t)(first + 8u)) {
        ms_columns(grid, g, &s, first);
        ms_rows(grid, &s, first); /* after the columns: it takes their function bytes */
    }
    for (m = 0; m < 8; m++) {
        scores[m] += scoreBalance((uint16_t)(s.dark16[m & 1u] >> (16u * (m >> 1))), side);
    }
}
#endif /* PROFILE_IS_HOST */

/* ---- Pipeline ---------------------------------------------------------------------- */

/* A refusal leaves the grid buffer untouched, size 0; plain calls answer -1. A call: less flash. */
static NOINLINE int8_t refuse(QRCode *qrcode, int8_t why, bool plain) {
    qrcode->size = 0;
    if (plain) {
        return -1;
    }
    return why;
}

/* Format code of a level (MEDIUM 0, LOW 1, HIGH 2, QUARTILE 3): its two bits of 0xB1. */
static uint8_t getFormatCode(uint8_t ecc) {
    return (uint8_t)((0xB1u >> (2u * ecc)) & 3u);
}

/* Characters of the mode that bits hold: whole groups, then the longest last group that fits. */
static uint16_t getCharactersIn(uint16_t bits, uint8_t mode) {
    uint8_t groupSize = (uint8_t)(3u - mode);
    uint8_t groupBits = getGroupBits(mode);
    uint16_t characters = (uint16_t)(bits / groupBits * groupSize);
    uint8_t rest = (uint8_t)(bits % groupBits);
    uint8_t count;
    for (count = (uint8_t)(groupSize - 1u); count != 0; count--) {
        if (getLastGroupBits(mode, count) <= rest) {
            return (uint16_t)(characters + count);
        }
    }
    return characters;
}

uint16_t qrcode_getBufferSize(uint8_t version) {
    if (version == QRCODE_VERSION_AUTO) {
        return (uint16_t)QRCODE_MAX_BUFFER_SIZE;
    }
    if (version > QRCODE_LARGEST_VERSION) {
        return 0;
    }
    return getGridBytes((uint8_t)QRCODE_SIZE(version));
}

uint16_t qrcode_getCapacity(uint8_t version, uint8_t ecc, uint8_t mode, uint8_t options) {
    if (version == QRCODE_VERSION_AUTO) {
        version = QRCODE_MAX_VERSION;
    }
    if (version < QRCODE_MIN_VERSION || version > QRCODE_MAX_VERSION || ecc > QRCODE_ECC_HIGH ||
        mode > MODE_BYTE || (options & ~QRCODE_OPTION_UTF8) != 0) {
        return 0;
    }
    return getCharactersIn((uint16_t)(getNumDataCodewords(version, getFormatCode(ecc)) * 8u -
                                      getHeaderBits(version, mode, isMarkedUtf8(mode, options))),
                           mode);
}

int8_t qrcode_getMode(const uint8_t *data, uint16_t length) {
    if (data == NULL && length != 0) {
        return -1;
    }
    return (int8_t)getDataMode(data, length);
}

/* The version to encode: the one asked for if built, or for 0 the smallest that holds the data
 * behind prefixBits; 0 for none. A built version is taken as it is: the capacity check refuses. */
static uint8_t pickVersion(uint8_t version, uint8_t formatCode, uint8_t mode, uint16_t length,
                           bool marked, uint8_t prefixBits) {
    uint8_t v;
    if (version == QRCODE_VERSION_AUTO) {
        for (v = QRCODE_MIN_VERSION; v <= QRCODE_MAX_VERSION; v++) {
            if (QRCODE_MIN_VERSION == QRCODE_MAX_VERSION ||
                getSegmentBits(v, mode, length, marked) + prefixBits <=
                    (uint32_t)getNumDataCodewords(v, formatCode) * 8u) {
                return v;
            }
        }
        return 0;
    }
    return version >= QRCODE_MIN_VERSION && version <= QRCODE_MAX_VERSION ? version : 0u;
}

/* Applies mask fixed, or for NO_MASK the lowest penalty's (ties to the lower number), with its
 * format information, each trial scored with its own. The host scores the eight at once on the
 * unmasked grid; the others take one mask off as the next goes on, and stop a trial at the best. */
static uint8_t applyBestMask(BitGrid *grid, const Geometry *g, uint8_t formatCode, uint8_t fixed) {
    uint8_t mask = fixed, from = NO_MASK;
    if (fixed == NO_MASK) {
        uint8_t i;
#if PROFILE_IS_HOST
        uint32_t scores[8];
        drawFormatBits(grid, formatCode, 0); /* for the dark module */
        getPenaltyScores(grid, g, formatCode, scores);
        for (mask = 0, i = 1; i < 8; i++) {
            if (scores[i] < scores[mask]) {
                mask = i;
            }
        }
#else
        uint32_t minPenalty = LARGEST_PENALTY;
        LineScorer scorer;
        /* For the value analysis, once for all trials: only steps already added are read. */
        (void)memset(scorer.window, 0, sizeof scorer.window);
        for (mask = 0, i = 0; i < 8; i++) {
            uint32_t penalty;
            drawFormatBits(grid, formatCode, i);
            changeMask(grid, g, i == 0 ? NO_MASK : (uint8_t)(i - 1u), i);
            penalty = getPenaltyScore(grid, &scorer, minPenalty);
            if (penalty < minPenalty) {
                mask = i;
                minPenalty = penalty;
            }
        }
        from = 7; /* the last trial's */
#endif
    }
    drawFormatBits(grid, formatCode, mask);
    changeMask(grid, g, from, mask);
    return mask;
}

/* What a call asks for besides its memory and data, in one argument: each public function then
 * passes the call on as a jump, with no frame of its own (a seventh argument would be stacked). */
typedef struct Request {
    uint8_t version;
    uint8_t ecc;
    uint8_t options;
    uint8_t kind; /* REQUEST_TEXT, REQUEST_PLAIN, ORed */
#if QRCODE_FEATURES != 0
    uint8_t mode;         /* the data's, or MODE_OF_DATA: getDataMode's */
    int8_t refusal;       /* what the entry point found wrong, or QRCODE_OK */
    const Prefix *prefix; /* ahead of the segment, or NULL */
#endif
} Request;

/* SDCC passes no struct by value: there the request goes by address. */
#if defined(__SDCC)
typedef const Request *RequestArg;
#define REQUEST_ARG(r) (&(r))
#define REQUEST_OF(arg) (*(arg))
#else
typedef Request RequestArg;
#define REQUEST_ARG(r) (r)
#define REQUEST_OF(arg) (arg)
#endif

#if QRCODE_FEATURES >= 2 /* the fewest bits, which take no UTF-8 marker */
#define OPTIONS_FEWEST_UTF8 (QRCODE_OPTION_FEWEST_BITS | QRCODE_OPTION_UTF8)
#define OPTIONS_REFUSED(o)                                                               \
    (((o) & ~(QRCODE_OPTION_UTF8 | OPTION_MASK_ANY | QRCODE_OPTION_FEWEST_BITS)) != 0 || \
     ((o)&OPTIONS_FEWEST_UTF8) == OPTIONS_FEWEST_UTF8)
#define RECORD_MODE(mode, data, length, version) \
    ((mode) == MODE_FEWEST ? getFewestMode(data, length, version) : (mode))
#define MODE_OF_OPTIONS(options, data, length) \
    (((options)&QRCODE_OPTION_FEWEST_BITS) != 0 ? MODE_FEWEST : getDataMode(data, length))
#else
#define OPTIONS_REFUSED(o) (((o) & ~(QRCODE_OPTION_UTF8 | OPTION_MASK_ANY)) != 0)
#define RECORD_MODE(mode, data, length, version) (mode)
#define MODE_OF_OPTIONS(options, data, length) getDataMode(data, length)
#endif
#if QRCODE_FEATURES >= 2 && QRCODE_MIN_VERSION != QRCODE_MAX_VERSION
#define PICK_VERSION(version, formatCode, mode, data, length, marked, prefixBits) \
    ((mode) == MODE_FEWEST ? pickFewestVersion(version, formatCode, data, length) \
                           : pickVersion(version, formatCode, mode, length, marked, prefixBits))
#else /* one version: pickVersion's, and the capacity check refuses what does not fit */
#define PICK_VERSION(version, formatCode, mode, data, length, marked, prefixBits) \
    pickVersion(version, formatCode, mode, length, marked, prefixBits)
#endif

#define REQUEST_BYTES 0u
#define REQUEST_TEXT 1u  /* data is a NUL-terminated text, its length still to count */
#define REQUEST_PLAIN 2u /* every refusal answers -1, as the four plain functions do */

/* A grid buffer size that no version exceeds: the unsized calls check none. */
#define UNSIZED_BUFFER 0xFFFFu

#define MODE_OF_DATA 3u
#if QRCODE_FEATURES != 0
#define OPTION_MASK_ANY QRCODE_OPTION_MASK(7)
/* The mask asked for in options (QRCODE_OPTION_MASK), else NO_MASK. */
#define OPTION_MASK(options) \
    ((0x08u & (options)) != 0 ? (uint8_t)(((options) >> 4) & 7u) : (uint8_t)NO_MASK)
#define REQUEST_MODE(r, data, length) \
    ((r).mode != MODE_OF_DATA ? (r).mode : MODE_OF_OPTIONS((r).options, data, length))
#define REQUEST_REFUSAL(r) ((r).refusal)
#define REQUEST_PREFIX(r) ((r).prefix)
#define REQUEST_PREFIX_BITS(r) ((uint8_t)((r).prefix != NULL ? (r).prefix->count : 0u))
#else
#define OPTION_MASK_ANY 0u
#define OPTION_MASK(options) ((uint8_t)NO_MASK)
#define REQUEST_MODE(r, data, length) getDataMode(data, length)
#define REQUEST_REFUSAL(r) QRCODE_OK
#define REQUEST_PREFIX(r) ((const Prefix *)NULL)
#define REQUEST_PREFIX_BITS(r) 0u
#endif

/* The first refusal that the arguments earn, or QRCODE_OK. */
static int8_t checkArguments(const uint8_t *modules, const uint8_t *data, uint16_t length,
                             uint8_t ecc, uint8_t options, int8_t refusal) {
    if (modules == NULL || (data == NULL && length != 0) || OPTIONS_REFUSED(options)) {
        return QRCODE_ERROR_ARGUMENT;
    }
    if (ecc > QRCODE_ECC_HIGH) {
        return QRCODE_ERROR_LEVEL;
    }
    return refusal;
}

/* modulesSize: bytes of the grid buffer, UNSIZED_BUFFER when not stated. */
static int8_t encodeSymbol(QRCode *qrcode, uint8_t *modules, const uint8_t *data, uint16_t length,
                           RequestArg request, uint16_t modulesSize) {
    uint8_t version = REQUEST_OF(request).version, ecc = REQUEST_OF(request).ecc;
    uint8_t options = REQUEST_OF(request).options;
    bool plain = (REQUEST_OF(request).kind & REQUEST_PLAIN) != 0;
    Geometry geometry;
    Blocks blocks;
    BitGrid grid;
    uint8_t formatCode, mode, prefixBits;
    int8_t why;
    bool marked;

    if ((REQUEST_OF(request).kind & REQUEST_TEXT) != 0) {
        /* No text is NULL data of length 1, refused below; one over 65535 bytes, which no version
         * holds, is 65535 (two shifts by 8 stay defined where size_t is 16 bits). */
        size_t count = data != NULL ? strlen((const char *)data) : 1u;
        length = ((count >> 8) >> 8) != 0 ? (uint16_t)0xFFFFu : (uint16_t)count;
    }
    if (qrcode == NULL) {
        return QRCODE_ERROR_ARGUMENT;
    }
    qrcode->version = version;
    qrcode->ecc = ecc;
    qrcode->modules = modules;
    why = checkArguments(modules, data, length, ecc, options, REQUEST_REFUSAL(REQUEST_OF(request)));
    if (why != QRCODE_OK) {
        return refuse(qrcode, why, plain);
    }
    formatCode = getFormatCode(ecc);
    mode = REQUEST_MODE(REQUEST_OF(request), data, length);
    marked = isMarkedUtf8(mode, options);
    prefixBits = REQUEST_PREFIX_BITS(REQUEST_OF(request));
    version = PICK_VERSION(version, formatCode, mode, data, length, marked, prefixBits);
    if (version == 0) { /* for version 0 data too long, else a version not built */
        why = REQUEST_OF(request).version == QRCODE_VERSION_AUTO ? QRCODE_ERROR_TOO_LONG
                                                                 : QRCODE_ERROR_VERSION;
        return refuse(qrcode, why, plain);
    }
    if (QRCODE_MIN_VERSION == QRCODE_MAX_VERSION) {
        version = QRCODE_MIN_VERSION; /* a constant that every stage folds */
    }
#if QRCODE_MIN_VERSION != QRCODE_MAX_VERSION
    /* For the value analysis (tests/analysis): each version apart from here. */
    /*@ split version; */
#endif
    getBlocks(&blocks, version, formatCode);
    if (DATA_BITS(version, mode, data, length, marked) + prefixBits >
        (uint16_t)(blocks.numData * 8u)) {
        return refuse(qrcode, QRCODE_ERROR_TOO_LONG, plain); /* before the buffer is touched */
    }
    getGeometry(&geometry, version);
    grid.data = modules;
    grid.side = geometry.side;
    grid.bytes = getGridBytes(geometry.side);
    if (grid.bytes > modulesSize) {
        return refuse(qrcode, QRCODE_ERROR_BUFFER, plain); /* the version chosen, not the largest */
    }
    /* The stream, backwards from the last byte of the zeroed grid buffer. */
    (void)memset(modules, 0, grid.bytes);
    writeDataCodewords(&blocks, modules + grid.bytes - 1u, data, length, version, mode, marked,
                       REQUEST_PREFIX(REQUEST_OF(request)));
    qrcode->version = version;
    qrcode->size = geometry.side;
    qrcode->mode = RECORD_MODE(mode, data, length, version);
    performErrorCorrection(&blocks, modules + grid.bytes - 1u);
    /* The stream placed as modules, every function module drawn, the mask. */
    drawCodewords(&grid, &geometry, getNumRawDataModules(version));
    drawFunctionPatterns(&grid, &geometry);
    qrcode->mask = applyBestMask(&grid, &geometry, formatCode, OPTION_MASK(options));
    return QRCODE_OK;
}

static void setRequest(Request *r, uint8_t version, uint8_t ecc, uint8_t options, uint8_t kind) {
    r->version = version;
    r->ecc = ecc;
    r->options = options;
    r->kind = kind;
#if QRCODE_FEATURES != 0
    r->mode = MODE_OF_DATA;
    r->refusal = QRCODE_OK;
    r->prefix = NULL;
#endif
}

int8_t qrcode_initBytesSized(QRCode *qrcode, uint8_t *modules, uint16_t modulesSize,
                             uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length,
                             uint8_t options) {
    Request r;
    setRequest(&r, version, ecc, options, REQUEST_BYTES);
    return encodeSymbol(qrcode, modules, data, length, REQUEST_ARG(r), modulesSize);
}

int8_t qrcode_initBytesWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                            const uint8_t *data, uint16_t length, uint8_t options) {
    Request r;
    setRequest(&r, version, ecc, options, REQUEST_BYTES);
    return encodeSymbol(qrcode, modules, data, length, REQUEST_ARG(r), UNSIZED_BUFFER);
}

int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length) {
    Request r;
    setRequest(&r, version, ecc, 0, REQUEST_PLAIN);
    return encodeSymbol(qrcode, modules, data, length, REQUEST_ARG(r), UNSIZED_BUFFER);
}

int8_t qrcode_initTextSized(QRCode *qrcode, uint8_t *modules, uint16_t modulesSize, uint8_t version,
                            uint8_t ecc, const char *data, uint8_t options) {
    Request r;
    setRequest(&r, version, ecc, options, REQUEST_TEXT);
    return encodeSymbol(qrcode, modules, (const uint8_t *)data, 0, REQUEST_ARG(r), modulesSize);
}

int8_t qrcode_initTextWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const char *data, uint8_t options) {
    Request r;
    setRequest(&r, version, ecc, options, REQUEST_TEXT);
    return encodeSymbol(qrcode, modules, (const uint8_t *)data, 0, REQUEST_ARG(r), UNSIZED_BUFFER);
}

int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data) {
    Request r;
    setRequest(&r, version, ecc, 0, REQUEST_TEXT | REQUEST_PLAIN);
    return encodeSymbol(qrcode, modules, (const uint8_t *)data, 0, REQUEST_ARG(r), UNSIZED_BUFFER);
}

#if QRCODE_MIN_VERSION == 3 && QRCODE_MAX_VERSION == 3
/* The plain names too (tamsel.h says why): aliases where the compiler makes them, else calls on. */
#undef qrcode_initText
#undef qrcode_initBytes
#undef qrcode_initTextWith
#undef qrcode_initBytesWith
#undef qrcode_initTextSized
#undef qrcode_initBytesSized
#define PLAIN_STRING_(name) #name
#define PLAIN_STRING(name) PLAIN_STRING_(name)
#if defined(__GNUC__) && defined(__ELF__)
#define PLAIN_NAME(name, params, args) \
    int8_t name params __attribute__((alias(PLAIN_STRING(QRCODE_LINK_NAME(name)))));
#else
#define PLAIN_NAME(name, params, args)      \
    int8_t name params;                     \
    int8_t name params {                    \
        return QRCODE_LINK_NAME(name) args; \
    }
#endif
#ifdef __cplusplus
extern "C" {
#endif
PLAIN_NAME(qrcode_initText,
           (QRCode * qrcode, uint8_t *modules, uint8_t version, uint8_t ecc, const char *data),
           (qrcode, modules, version, ecc, data))
PLAIN_NAME(qrcode_initBytes,
           (QRCode * qrcode, uint8_t *modules, uint8_t version, uint8_t ecc, const uint8_t *data,
            uint16_t length),
           (qrcode, modules, version, ecc, data, length))
PLAIN_NAME(qrcode_initTextWith,
           (QRCode * qrcode, uint8_t *modules, uint8_t version, uint8_t ecc, const char *data,
            uint8_t options),
           (qrcode, modules, version, ecc, data, options))
PLAIN_NAME(qrcode_initBytesWith,
           (QRCode * qrcode, uint8_t *modules, uint8_t version, uint8_t ecc, const uint8_t *data,
            uint16_t length, uint8_t options),
           (qrcode, modules, version, ecc, data, length, options))
PLAIN_NAME(qrcode_initTextSized,
           (QRCode * qrcode, uint8_t *modules, uint16_t modulesSize, uint8_t version, uint8_t ecc,
            const char *data, uint8_t options),
           (qrcode, modules, modulesSize, version, ecc, data, options))
PLAIN_NAME(qrcode_initBytesSized,
           (QRCode * qrcode, uint8_t *modules, uint16_t modulesSize, uint8_t version, uint8_t ecc,
            const uint8_t *data, uint16_t length, uint8_t options),
           (qrcode, modules, modulesSize, version, ecc, data, length, options))
#ifdef __cplusplus
}
#endif
#endif

/* The texts in a row, the last for any other: no table of pointers, program memory on the AVR. */
const char *qrcode_errorName(int8_t code) {
    static const char names[] QR_TABLE =
        "ok\0"
        "bad argument\0"
        "bad version\0"
        "bad level\0"
        "too long\0"
        "small buffer\0"
        "no symbol\0"
        "bad scale\0"
        "bad surface\0"
        "bad row\0"
        "unknown";
    const char *name = names;
    uint8_t skip = code > 0 || code < QRCODE_ERROR_ROW ? 10u : (uint8_t)-code;
    for (; skip != 0; skip--) {
        while (QR_READ_BYTE(name) != '\0') {
            name++;
        }
        name++;
    }
    return name;
}

bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y) {
    uint16_t offset;
    if (qrcode == NULL || qrcode->modules == NULL || x >= qrcode->size || y >= qrcode->size) {
        return false;
    }
    offset = (uint16_t)((uint16_t)y * qrcode->size + x);
    return getBit(qrcode->modules, offset);
}

/* ---- ECI designators and structured append ---------------------------------------- */
#if QRCODE_FEATURES != 0

/* Mode 0111, then the designator: 0 and 7 bits below 128, 10 and 14 below 16384, 110 and 21. */
int8_t qrcode_initBytesEci(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const uint8_t *data, uint16_t length, uint32_t designator,
                           uint8_t options) {
    Prefix prefix;
    Request r;
    if (designator < 128u) {
        prefix.bits = 0x700u | designator;
        prefix.count = 12;
    } else if (designator < 16384u) {
        prefix.bits = 0x78000UL | designator;
        prefix.count = 20;
    } else {
        prefix.bits = 0x7C00000UL | (designator & 0x1FFFFFUL);
        prefix.count = 28;
    }
    setRequest(&r, version, ecc, options, REQUEST_BYTES);
    if (designator > QRCODE_ECI_LARGEST || (options & ~OPTION_MASK_ANY) != 0) {
        r.refusal = QRCODE_ERROR_ARGUMENT;
    }
    r.mode = MODE_BYTE;
    r.prefix = &prefix;
    return encodeSymbol(qrcode, modules, data, length, REQUEST_ARG(r), UNSIZED_BUFFER);
}

/* Structured append's header: mode 0011, the index and count - 1 in 4 bits each, parity in 8. */
#define PART_HEADER_BITS 20u

/* Each part but the last holds perPart characters; count 0: bad arguments, too many parts. */
typedef struct Parts {
    uint16_t perPart;
    uint8_t count;
    uint8_t mode;
} Parts;

static void getParts(Parts *parts, uint8_t version, uint8_t ecc, const uint8_t *data,
                     uint16_t length) {
    uint16_t capacity, header;
    uint8_t width;
    parts->count = 0;
    parts->perPart = 0;
    parts->mode = MODE_BYTE;
    if (version < QRCODE_MIN_VERSION || version > QRCODE_MAX_VERSION || ecc > QRCODE_ECC_HIGH ||
        (data == NULL && length != 0)) {
        return;
    }
    parts->mode = getDataMode(data, length);
    width = (uint8_t)getModeBits(version, parts->mode);
    capacity = (uint16_t)(getNumDataCodewords(version, getFormatCode(ecc)) * 8u);
    header = (uint16_t)(PART_HEADER_BITS + 4u + width);
    if (capacity > header) {
        uint16_t k = getCharactersIn((uint16_t)(capacity - header), parts->mode);
        uint16_t widest = (uint16_t)(width >= 16u ? 0xFFFFu : (1u << width) - 1u);
        parts->perPart = k < widest ? k : widest;
    }
    if (length == 0) {
        parts->count = 1;
    } else if (parts->perPart != 0) {
        uint16_t count = (uint16_t)((length - 1u) / parts->perPart + 1u);
        parts->count = (uint8_t)(count <= QRCODE_MAX_PARTS ? count : 0u);
    }
}

/* Where part index (below the count) starts, in *first, and its bytes: perPart, or what is left.
 * first is below length; the bound at 0 says so to the value analysis. */
static uint16_t getPartLength(const Parts *parts, uint16_t length, uint8_t index, uint16_t *first) {
    int32_t rest;
    *first = (uint16_t)((uint16_t)index * parts->perPart);
    rest = (int32_t)length - (int32_t)*first;
    if (rest > (int32_t)parts->perPart) {
        rest = (int32_t)parts->perPart;
    }
    return (uint16_t)(rest > 0 ? rest : 0);
}

uint8_t qrcode_getPartCount(uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length) {
    Parts parts;
    getParts(&parts, version, ecc, data, length);
    return parts.count;
}

int8_t qrcode_getPart(uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length,
                      uint8_t index, uint16_t *offset, uint16_t *partLength) {
    Parts parts;
    getParts(&parts, version, ecc, data, length);
    if (index >= parts.count || offset == NULL || partLength == NULL) {
        return -1;
    }
    *partLength = getPartLength(&parts, length, index, offset);
    return 0;
}

int8_t qrcode_initPart(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const uint8_t *data, uint16_t length, uint8_t index, uint8_t options) {
    Parts parts;
    Prefix prefix;
    Request r;
    const uint8_t *part = data; /* refused, the message as given: NULL data is a bad argument */
    uint16_t i, partLength = length;
    uint8_t parity = 0;
    getParts(&parts, version, ecc, data, length);
    setRequest(&r, version, ecc, options, REQUEST_BYTES);
    /* Count 0 with a good pointer, level (refused first) and version: a message too long. */
    if (version < QRCODE_MIN_VERSION || version > QRCODE_MAX_VERSION) {
        r.refusal = QRCODE_ERROR_VERSION; /* version 0 too: a part has no automatic version */
    } else if (parts.count == 0) {
        r.refusal = QRCODE_ERROR_TOO_LONG;
    } else if (index >= parts.count || (options & ~OPTION_MASK_ANY) != 0) {
        r.refusal = QRCODE_ERROR_ARGUMENT;
    } else {
        uint16_t first;
        partLength = getPartLength(&parts, length, index, &first);
        part = data + first;
        for (i = 0; i < length; i++) {
            parity = (uint8_t)(parity ^ data[i]);
        }
    }
    prefix.bits =
        0x30000UL | (uint32_t)index << 12 | (uint32_t)((parts.count - 1u) & 15u) << 8 | parity;
    prefix.count = PART_HEADER_BITS;
    r.mode = parts.mode;
    r.prefix = &prefix;
    return encodeSymbol(qrcode, modules, part, partLength, REQUEST_ARG(r), UNSIZED_BUFFER);
}

#endif /* QRCODE_FEATURES */

/* ---- The fewest bits: a text split into numeric, alphanumeric and byte segments ---- */
#if QRCODE_FEATURES >= 2

/* After a character a split is in a state: numeric with 0, 1 or 2 digits of a group pending (0 to
 * 2), alphanumeric with 0 or 1 (3, 4), byte (5); none before the first (6). Each character
 * continues the segment or starts one of another mode, in that order of decisions, numeric,
 * alphanumeric, byte: of the splits of the fewest bits the one whose decisions come first wins
 * (the reference encoder's tie rule). rest[s], the fewest bits from here on from state s, takes
 * one pass back from the end in FEWEST_STATES values: the stack does not grow with the text. */
#define FEWEST_NONE 6u
#define FEWEST_STATES 7u
#define FEWEST_BLOCK 8u

typedef struct Split {
    const uint8_t *data;
    uint16_t length;
    uint8_t header[3]; /* bits of each mode's indicator and count at the version */
} Split;

static void initSplit(Split *split, const uint8_t *data, uint16_t length, uint8_t version) {
    uint8_t mode;
    split->data = data;
    split->length = length;
    for (mode = 0; mode <= MODE_BYTE; mode++) {
        split->header[mode] = getHeaderBits(version, mode, false);
    }
}

/* The mode of each state, MODE_FEWEST for none. */
static const uint8_t QR_TABLE STATE_MODE[FEWEST_STATES] = {0, 0, 0, 1, 1, 2, MODE_FEWEST};
static uint8_t getStateMode(uint8_t state) {
    return QR_READ_BYTE(&STATE_MODE[state]);
}

/* Continuing from states 0 to 5, then starting a numeric, alphanumeric or byte segment: the state
 * after the character and its bits (digit groups 4, 7 and 10, pairs 6 and 11, a byte 8). */
static const uint8_t QR_TABLE STEP_NEXT[9] = {1, 2, 0, 4, 3, 5, 1, 4, 5};
static const uint8_t QR_TABLE STEP_BITS[9] = {4, 3, 3, 6, 5, 8, 4, 6, 8};

/* The first mode that holds the character: digits, the other 43 alphanumerics, any other byte. */
static uint8_t getCharacterMode(uint8_t c) {
    int8_t value = getAlphanumeric((int8_t)c);
    return value < 0 ? MODE_BYTE : value < 10 ? MODE_NUMERIC : MODE_ALPHANUMERIC;
}

/* Bits of a decision (0 continues, 1 + m starts mode m) over a character that mode `least` first
 * holds, from state, and the state after it; 0 for a decision that cannot take the character. */
static uint8_t getStepBits(const Split *split, uint8_t state, uint8_t decision, uint8_t least,
                           uint8_t *next) {
    uint8_t mode = getStateMode(state), step = state, bits = 0;
    if (decision != 0u) {
        if ((uint8_t)(decision - 1u) == mode) {
            return 0; /* never fewer bits than continuing */
        }
        mode = (uint8_t)(decision - 1u);
        step = (uint8_t)(FEWEST_NONE + mode);
        bits = split->header[mode];
    }
    if (mode > MODE_BYTE || least > mode) {
        return 0;
    }
    *next = QR_READ_BYTE(&STEP_NEXT[step]);
    return (uint8_t)(bits + QR_READ_BYTE(&STEP_BITS[step]));
}

/* The fewest bits from state over the character, given rest after it; *next: the state it takes. */
static uint16_t getBestStep(const Split *split, uint8_t state, uint8_t least, const uint8_t *rest,
                            uint8_t *next) {
    uint16_t best = 0xFFFFu;
    uint8_t decision, to = 0;
    for (decision = 0; decision < 4u; decision++) {
        uint8_t bits = getStepBits(split, state, decision, least, &to);
        if (bits != 0u && (uint16_t)(bits + rest[to]) < best) {
            best = (uint16_t)(bits + rest[to]);
            *next = to;
        }
    }
    return best;
}

/* One pass back from the end to `from`: rest[s] the fewest bits from there on from state s less
 * the least of them, which the pass sums and returns; a row differs by a header at most, so a byte
 * holds each. On the way rows[k] takes rest at position first + k, for `count` positions. */
static uint32_t getRest(const Split *split, uint16_t from, uint8_t *rest, uint8_t *rows,
                        uint16_t first, uint16_t count) {
    uint16_t before[FEWEST_STATES], least;
    uint32_t sum = 0;
    uint16_t i = split->length;
    uint8_t state, next, mode;
    (void)memset(rest, 0, FEWEST_STATES);
    for (;;) {
        uint16_t k = (uint16_t)(i - first); /* no wrap: rows are kept where from is first */
        if (k < count) {
            (void)memcpy(rows + k * FEWEST_STATES, rest, FEWEST_STATES);
        }
        if (i <= from) {
            return sum;
        }
        i--;
        mode = getCharacterMode(split->data[i]);
        least = 0xFFFFu;
        for (state = 0; state < FEWEST_STATES; state++) {
            before[state] = getBestStep(split, state, mode, rest, &next);
            least = before[state] < least ? before[state] : least;
        }
        for (state = 0; state < FEWEST_STATES; state++) {
            rest[state] = (uint8_t)(before[state] - least);
        }
        sum += least;
    }
}

static uint32_t getFewestBits(const uint8_t *data, uint16_t length, uint8_t version) {
    Split split;
    uint8_t rest[FEWEST_STATES];
    initSplit(&split, data, length, version);
    return getRest(&split, 0, rest, NULL, 0, 0) + rest[FEWEST_NONE];
}

#if QRCODE_MIN_VERSION != QRCODE_MAX_VERSION
/* As pickVersion, for the split of the fewest bits at each version. */
static uint8_t pickFewestVersion(uint8_t version, uint8_t formatCode, const uint8_t *data,
                                 uint16_t length) {
    uint8_t v;
    if (version != QRCODE_VERSION_AUTO) {
        return IN_RANGE(version) ? version : 0u;
    }
    for (v = QRCODE_MIN_VERSION; v <= QRCODE_MAX_VERSION; v++) {
        if (getFewestBits(data, length, v) <= (uint32_t)getNumDataCodewords(v, formatCode) * 8u) {
            return v;
        }
    }
    return 0;
}
#endif

/* The record's mode: one segment's when the split starts in a mode that holds the whole text and
 * runs on (the tie rule's first choice) at no more bits, else QRCODE_MODE_MIXED. */
static uint8_t getFewestMode(const uint8_t *data, uint16_t length, uint8_t version) {
    Split split;
    uint8_t rest[FEWEST_STATES], next = 0, mode;
    uint32_t bits;
    if (length == 0u) {
        return QRCODE_MODE_MIXED;
    }
    initSplit(&split, data, length, version);
    bits = getRest(&split, 1, rest, NULL, 0, 0);
    bits += getBestStep(&split, FEWEST_NONE, getCharacterMode(data[0]), rest, &next);
    mode = getStateMode(next);
    return mode >= getDataMode(data, length) && getSegmentBits(version, mode, length, false) == bits
               ? mode
               : (uint8_t)QRCODE_MODE_MIXED;
}

/* The characters from first to end as one segment; the count taken as at least 0 in 32 bits, as
 * the value analysis cannot relate first to end. */
static void appendSegment(BitBucket *bucket, const uint8_t *data, uint16_t first, uint16_t end,
                          uint8_t version, uint8_t mode) {
    int32_t count = (int32_t)end - (int32_t)first;
    encodeDataCodewords(bucket, data + first, (uint16_t)(count > 0 ? count : 0), version, mode,
                        false);
}

/* The data in one segment of the mode, or for MODE_FEWEST the split's, each once the next starts.
 * A pass keeps the rows of the next FEWEST_BLOCK characters, dividing the passes by as many. */
static void appendData(BitBucket *bucket, const uint8_t *data, uint16_t length, uint8_t version,
                       uint8_t mode, bool marked) {
    Split split;
    uint8_t rest[FEWEST_STATES], rows[FEWEST_BLOCK * FEWEST_STATES];
    uint16_t i, first = 0;
    uint8_t state = FEWEST_NONE, next = 0;
    if (mode != MODE_FEWEST) {
        encodeDataCodewords(bucket, data, length, version, mode, marked);
        return;
    }
    initSplit(&split, data, length, version);
    (void)memset(rows, 0, sizeof rows); /* past the end, for the value analysis */
    for (i = 0; i < length; i++) {
        if (i % FEWEST_BLOCK == 0u) {
            (void)getRest(&split, (uint16_t)(i + 1u), rest, rows, (uint16_t)(i + 1u), FEWEST_BLOCK);
        }
        (void)getBestStep(&split, state, getCharacterMode(data[i]),
                          rows + (i % FEWEST_BLOCK) * FEWEST_STATES, &next);
        if (getStateMode(next) != getStateMode(state)) {
            if (i != 0u) {
                appendSegment(bucket, data, first, i, version, mode);
            }
            first = i;
            mode = getStateMode(next);
        }
        state = next;
    }
    if (length != 0u) {
        appendSegment(bucket, data, first, length, version, mode);
    }
}

#endif /* QRCODE_FEATURES >= 2 */

/* ---- Drawing ---------------------------------------------------------------------- */

/* A drawing is painted a row of pixels, a module at a time: rows take a module's pixels a byte at
 * once where they cover one, pages a byte a column for a page's rows that show one row of modules.
 * Every figure is 16-bit; clipping never forms position + side in a wider type. Each index is
 * checked against its side just before use, not run as a pointer: the value analysis proves it. */

/* The part of a drawing that falls on a surface; each array holds x, then y. */
typedef struct PixelArea {
    const uint8_t *modules;
    uint16_t first[2];  /* its first pixel on the surface */
    uint16_t end[2];    /* one past its last: at most the surface's width (height) */
    uint16_t module[2]; /* the module at the first pixel, from the quiet zone's corner */
    uint8_t phase[2];   /* pixels of that module before the first */
    uint8_t size, quiet, scale;
} PixelArea;

/* n / d, and n % d in *remainder, for d up to 32768: a Cortex-M0 has no divide instruction, and
 * this is smaller than the C library's routine. */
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

/* Side in pixels of the drawing in *side, or why it is refused; reads the size, not the modules. */
static int8_t px_drawnSide(const QRCode *qrcode, uint8_t scale, uint8_t quiet, uint16_t *side) {
    uint8_t size;
    uint32_t pixels;
    *side = 0; /* set on every path, for the value analysis */
    if (qrcode == NULL) {
        return QRCODE_ERROR_ARGUMENT;
    }
    size = qrcode->size;
    if (size < QRCODE_SIZE(1) || size > QRCODE_SIZE(40) || (size & 3u) != 1u) {
        return QRCODE_ERROR_RECORD;
    }
    pixels = (uint32_t)(size + 2u * quiet) * scale;
    if (scale == 0 || pixels > QRCODE_MAX_DRAWN_SIDE) {
        return QRCODE_ERROR_SCALE;
    }
    *side = (uint16_t)pixels;
    return QRCODE_OK;
}

/* Bytes that hold `bits` bits, without overflow at 65535. */
static uint16_t px_bytes(uint16_t bits) {
    return (uint16_t)((bits >> 3) + ((bits & 7u) != 0u ? 1u : 0u));
}

/* Checks a call on `lines` rows (or pages) of lineBytes bytes: the side in *side, or a refusal. */
static int8_t px_accept(const QRCode *qrcode, const QRCodeSurface *surface, uint16_t lines,
                        uint16_t lineBytes, uint8_t scale, uint8_t quiet, uint16_t *side) {
    int8_t result = px_drawnSide(qrcode, scale, quiet, side);
    if (result != QRCODE_OK) {
        return result;
    }
    if (qrcode->modules == NULL) {
        return QRCODE_ERROR_RECORD;
    }
    /* The bytes the lines span, (lines - 1) * stride + lineBytes, must fit a size_t (only a 16-bit
     * one can fall short; a zero stride spans none) and the bytes the surface states. */
    if (surface->pixels == NULL || surface->dark > 1u || surface->stride < lineBytes ||
        (sizeof(size_t) < 4 && lines > 1u && surface->stride != 0u &&
         (size_t)(lines - 1u) > ((size_t)-1 - lineBytes) / surface->stride) ||
        (surface->bytes != 0u && lines != 0u &&
         (size_t)(lines - 1u) * surface->stride + lineBytes > surface->bytes)) {
        return QRCODE_ERROR_SURFACE;
    }
    return QRCODE_OK;
}

/* The part of an accepted drawing of `side` pixels at (x, y) that falls on the surface, if any. */
static void px_plan(PixelArea *area, const QRCode *qrcode, const QRCodeSurface *surface,
                    uint16_t side, int16_t x, int16_t y, uint8_t scale, uint8_t quiet) {
    uint8_t axis;
    area->modules = qrcode->modules;
    area->size = qrcode->size;
    area->quiet = quiet;
    area->scale = scale;
    for (axis = 0; axis < 2u; axis++) {
        int16_t at = y;
        uint16_t length = axis == 0 ? surface->width : surface->height;
        uint16_t first = 0;
        uint16_t skip = 0;
        uint16_t end = 0;
        uint16_t phase = 0;
        if (axis == 0) {
            at = x;
        }
        if (at < 0) {
            skip = (uint16_t)(0u - (uint16_t)at); /* at most 32768 */
        } else {
            first = (uint16_t)at;
        }
        if (skip < side) {
            end = (uint16_t)(first + (uint16_t)(side - skip));
            if (end > length || end < first) { /* past the surface, or past 65535 */
                end = length;
            }
        }
        area->first[axis] = first;
        area->end[axis] = end;
        /* Nothing to divide in the usual case, the drawing's edge on the surface. */
        area->module[axis] = skip == 0 ? 0u : px_divide(skip, scale, &phase);
        area->phase[axis] = (uint8_t)phase;
    }
    if (area->first[0] >= area->end[0]) {
        area->end[1] = 0; /* no column on the surface: no row to paint */
    }
}

/* Paints the area's pixels of row `row` of modules (0: the quiet zone's top) into `out`: with
 * pageBits 0, pixel p in bit 0x80 >> (p & 7) of out[p >> 3]; else in bits pageBits of out[p]. */
static void px_paint(const PixelArea *area, uint16_t row, uint8_t *out, uint8_t pageBits,
                     uint8_t darkBit) {
    /* Locals, not the area's fields, which a write to out may alias. */
    const uint8_t *modules = area->modules;
    uint8_t size = area->size;
    uint8_t scale = area->scale;
    uint16_t rowStart = 0;
    uint16_t rowEnd = 0; /* 0 in the quiet zone */
    uint16_t bit;
    uint8_t bitMask;
    uint16_t p = area->first[0];
    uint16_t end = area->end[0];
    uint8_t run = (uint8_t)(scale - area->phase[0]);
    uint8_t mask = (uint8_t)(0x80u >> (p & 7u));
    row = (uint16_t)(row - area->quiet);
    if (row < size) {
        rowStart = (uint16_t)(row * size);
        rowEnd = (uint16_t)(rowStart + size);
    }
    /* The module's bit and its mask step together, so the mask follows a wrap: left of the symbol
     * the bit falls below rowStart, or wraps past rowEnd. */
    bit = (uint16_t)(rowStart + (uint16_t)(area->module[0] - area->quiet));
    bitMask = (uint8_t)(0x80u >> (bit & 7u));
    while (p < end) {
        uint8_t fill = 0x00u;
        uint16_t stop = (uint16_t)(p + run);
        if (bit >= rowStart && bit < rowEnd && (modules[bit >> 3] & bitMask) != 0) {
            fill = 0xFFu;
        }
        if (darkBit == 0) {
            fill = (uint8_t)~fill;
        }
        if (stop > end || stop < p) { /* past the area, or past 65535 */
            stop = end;
        }
        if (pageBits != 0) {
            for (; p < stop; p++) {
                out[p] = (uint8_t)((out[p] & ~pageBits) | (fill & pageBits));
            }
        } else {
            while (p < stop) {
                uint8_t *byte = &out[p >> 3];
                if (mask == 0x80u && (uint16_t)(stop - p) >= 8u) {
                    *byte = fill;
                    p = (uint16_t)(p + 8u);
                } else {
                    *byte = (uint8_t)((*byte & ~mask) | (fill & mask));
                    p++;
                    mask = (uint8_t)(mask >> 1);
                    if (mask == 0) {
                        mask = 0x80u;
                    }
                }
            }
        }
        bit++;
        bitMask = (uint8_t)((bitMask >> 1) | (bitMask << 7)); /* 0x01 turns to 0x80 */
        run = scale;
    }
}

int8_t qrcode_drawRows(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                       uint8_t scale, uint8_t quiet) {
    PixelArea area;
    uint16_t side, py, row;
    uint8_t phase;
    int8_t result;
    if (surface == NULL) {
        return QRCODE_ERROR_ARGUMENT;
    }
    result =
        px_accept(qrcode, surface, surface->height, px_bytes(surface->width), scale, quiet, &side);
    if (result != QRCODE_OK) {
        return result;
    }
    px_plan(&area, qrcode, surface, side, x, y, scale, quiet);
    row = area.module[1];
    phase = area.phase[1];
    for (py = area.first[1]; py < area.end[1]; py++) {
        uint8_t *out = &surface->pixels[(size_t)py * surface->stride];
        px_paint(&area, row, out, 0, surface->dark);
        phase++;
        if (phase == scale) {
            phase = 0;
            row++;
        }
    }
    return 0;
}

/* A page at a time, in groups of the rows that show one row of modules. */
int8_t qrcode_drawPages(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                        uint8_t scale, uint8_t quiet) {
    PixelArea area;
    uint16_t side, py, row;
    uint8_t phase;
    int8_t result;
    if (surface == NULL) {
        return QRCODE_ERROR_ARGUMENT;
    }
    result =
        px_accept(qrcode, surface, px_bytes(surface->height), surface->width, scale, quiet, &side);
    if (result != QRCODE_OK) {
        return result;
    }
    px_plan(&area, qrcode, surface, side, x, y, scale, quiet);
    row = area.module[1];
    phase = area.phase[1];
    py = area.first[1];
    while (py < area.end[1]) {
        uint8_t *out = &surface->pixels[(size_t)(py >> 3) * surface->stride];
        uint8_t pageBits = 0;
        do {
            pageBits = (uint8_t)(pageBits | (1u << (py & 7u)));
            py++;
            phase++;
        } while (phase != scale && (py & 7u) != 0 && py < area.end[1]);
        px_paint(&area, row, out, pageBits, surface->dark);
        if (phase == scale) {
            phase = 0;
            row++;
        }
    }
    return 0;
}

int8_t qrcode_getPixelRow(const QRCode *qrcode, uint8_t *line, uint16_t lineBytes, uint16_t y,
                          uint8_t scale, uint8_t quiet, uint8_t dark) {
    PixelArea area;
    uint16_t phase, side;
    int8_t result;
    if (line == NULL) {
        return QRCODE_ERROR_ARGUMENT;
    }
    result = px_drawnSide(qrcode, scale, quiet, &side);
    if (result != QRCODE_OK) {
        return result;
    }
    if (qrcode->modules == NULL) {
        return QRCODE_ERROR_RECORD;
    }
    if (dark > 1u) {
        return QRCODE_ERROR_SURFACE;
    }
    /* The line tested on side itself, which bounds the writes. */
    if (side > (uint32_t)lineBytes * 8u) {
        return QRCODE_ERROR_BUFFER;
    }
    if (y >= side) {
        return QRCODE_ERROR_ROW;
    }
    area.modules = qrcode->modules;
    area.size = qrcode->size;
    area.quiet = quiet;
    area.scale = scale;
    area.first[0] = 0;
    area.end[0] = side;
    area.module[0] = 0;
    area.phase[0] = 0;
    /* Light first, padding bits included: no byte of the line is read unwritten. */
    (void)memset(line, dark != 0u ? 0x00 : 0xFF, (size_t)((side - 1u) >> 3) + 1u);
    px_paint(&area, px_divide(y, scale, &phase), line, 0, dark);
    return 0;
}

uint8_t qrcode_getScaleToFit(const QRCode *qrcode, uint16_t width, uint16_t height, uint8_t quiet) {
    uint16_t fit, unused;
    if (px_drawnSide(qrcode, 1, 0, &unused) != QRCODE_OK) {
        return 0;
    }
    fit =
        px_divide(width < height ? width : height, (uint16_t)(qrcode->size + 2u * quiet), &unused);
    return (uint8_t)(fit > 255u ? 255u : fit);
}

/* ---- Rectangles ------------------------------------------------------------------- */

/* A rectangle is a row's dark run [first, end) with the rows below that repeat it exactly (light on
 * both sides). Its top row gives it and the search skips the others, so the state is the search's
 * place and none overlap. Pixels are the drawing's, up to 65535, on the surface modulo 65536. */

/* A module; light beyond the side (255 stands for -1). */
static bool rc_dark(const QRCodeRects *rects, uint8_t x, uint8_t y) {
    if (x >= rects->size || y >= rects->size) {
        return false;
    }
    return getBit(rects->modules, (uint16_t)((uint16_t)y * rects->size + x));
}

/* True when row y has the dark run [first, end) with light on both sides. */
static bool rc_sameRun(const QRCodeRects *rects, uint8_t y, uint8_t first, uint8_t end) {
    uint8_t x;
    if (rc_dark(rects, (uint8_t)(first - 1u), y) || rc_dark(rects, end, y)) {
        return false;
    }
    for (x = first; x < end; x++) {
        if (!rc_dark(rects, x, y)) {
            return false;
        }
    }
    return true;
}

/* Modules [first, end) of one axis as the surface's pixels *at and *length; false when none falls
 * on it. The drawn side bounds both products. */
static bool rc_clip(const QRCodeRects *rects, uint8_t axis, uint8_t first, uint8_t end,
                    uint16_t *at, uint16_t *length) {
    uint16_t low = (uint16_t)((uint16_t)(rects->quiet + first) * rects->scale);
    uint16_t high = (uint16_t)((uint16_t)(rects->quiet + end) * rects->scale);
    if (low < rects->low[axis]) {
        low = rects->low[axis];
    }
    if (high > rects->high[axis]) {
        high = rects->high[axis];
    }
    if (low >= high) {
        return false;
    }
    *at = (uint16_t)(low + rects->offset[axis]);
    *length = (uint16_t)(high - low);
    return true;
}

/* The drawing's pixels [low, high) along one axis that fall on a surface of `length` pixels, the
 * drawing's first at `place`; false when there are none. */
static bool rc_window(QRCodeRects *rects, uint8_t axis, int16_t place, uint16_t length,
                      uint16_t side) {
    uint16_t start = (uint16_t)place;
    uint16_t low = 0;
    uint16_t high = side;
    if (place < 0) {
        low = (uint16_t)(0u - start); /* at most 32768 */
        start = 0;
    }
    if (low >= high || start >= length) {
        return false;
    }
    if ((uint16_t)(length - start) < (uint16_t)(high - low)) {
        high = (uint16_t)(low + (length - start));
    }
    rects->low[axis] = low;
    rects->high[axis] = high;
    rects->offset[axis] = (uint16_t)place;
    return true;
}

int8_t qrcode_startRects(QRCodeRects *rects, const QRCode *qrcode, uint16_t width, uint16_t height,
                         int16_t x, int16_t y, uint8_t scale, uint8_t quiet) {
    uint32_t side;
    uint8_t size;
    if (rects == NULL) {
        return -1;
    }
    (void)memset(rects, 0, sizeof *rects); /* size 0: no rows to give */
    if (qrcode == NULL || qrcode->modules == NULL || scale == 0u) {
        return -1;
    }
    /* px_drawnSide's checks, written out: a firmware that only takes rectangles links less. */
    size = qrcode->size;
    side = (uint32_t)(size + 2u * quiet) * scale;
    if (size < QRCODE_SIZE(1) || size > QRCODE_SIZE(40) || (size & 3u) != 1u ||
        side > QRCODE_MAX_DRAWN_SIDE) {
        return -1;
    }
    rects->modules = qrcode->modules;
    rects->scale = scale;
    rects->quiet = quiet;
    if (rc_window(rects, 0, x, width, (uint16_t)side) &&
        rc_window(rects, 1, y, height, (uint16_t)side)) {
        rects->size = size;
    }
    return 0;
}

bool qrcode_nextRect(QRCodeRects *rects) {
    /* A zeroed record, as a refusal leaves it, has no modules to read. */
    if (rects == NULL || rects->modules == NULL) {
        return false;
    }
    for (; rects->row < rects->size; rects->row++, rects->column = 0) {
        uint8_t row = rects->row;
        while (rects->column < rects->size) {
            uint8_t first = rects->column;
            uint8_t end = first;
            uint8_t last = (uint8_t)(row + 1u);
            while (rc_dark(rects, end, row)) {
                end++;
            }
            /* end is light, or the side: the search resumes past it. */
            rects->column = (uint8_t)(end + 1u);
            if (end == first || rc_sameRun(rects, (uint8_t)(row - 1u), first, end)) {
                continue; /* a light module, or a run the rows above drew */
            }
            while (rc_sameRun(rects, last, first, end)) {
                last++;
            }
            if (rc_clip(rects, 0, first, end, &rects->x, &rects->width) &&
                rc_clip(rects, 1, row, last, &rects->y, &rects->height)) {
                return true;
            }
        }
    }
    return false;
}
