/* SPDX-License-Identifier: MIT */
/*
 * Tamsel: a compact QR Code encoder (ISO/IEC 18004, model 2) for small
 * microcontrollers. No heap, no writable static data, reentrant; the caller
 * owns every byte: a QRCode record and a grid buffer.
 *
 * The versions it can encode are fixed when it is built (QRCODE_MIN_VERSION
 * to QRCODE_MAX_VERSION, both 3 unless set); a call picks one of them, or the
 * smallest that fits. Usable from C and C++.
 */
#ifndef TAMSEL_H
#define TAMSEL_H

#include <stdbool.h>
#include <stdint.h>
#include <string.h> /* size_t */

#define TAMSEL_VERSION_MAJOR 0
#define TAMSEL_VERSION_MINOR 1
#define TAMSEL_VERSION_PATCH 0
#define TAMSEL_VERSION_STRING "0.1.0"

/* Limits of the symbol and of one call. */
#define QRCODE_LARGEST_VERSION 40 /* versions run from 1 to 40 */
#define QRCODE_MAX_LENGTH 65535u  /* bytes of one text or data, at most */

/*
 * Build-time settings. Set them with -D (or the CMake cache options of the
 * same names), and build the caller and tamsel.c with the same range.
 *
 * QRCODE_MIN_VERSION, QRCODE_MAX_VERSION: the versions a call may encode,
 * each 1 to 40, as decimal numbers. Costs 12 bytes of constant tables per
 * version in the range, and a row of generator coefficients for each block
 * width its versions use; the stack of one call stays a few lines of modules
 * at every version (the README has the table).
 *
 * QRCODE_PROFILE (tamsel.c alone): the form of the stages that have two, one
 * of the three below; symbols are the same in every profile. Chosen from the
 * target when unset: 8-bit where pointers are 16 bits (UINTPTR_MAX <= 0xFFFF:
 * the AVR), host where they are 64 bits, portable elsewhere (the Cortex-M and
 * other 32-bit cores, and any compiler without UINTPTR_MAX). Each spends
 * what its targets have: the portable one the least flash, the 8-bit one
 * 512 bytes of tables for an 8-bit core's speed, the host one stack and
 * flash for the fewest instructions.
 * QRCODE_LANE_BITS, QRCODE_WIDE_CORE and QRCODE_SMALL are settings no
 * longer: setting one stops the build with a message naming QRCODE_PROFILE.
 */
#define QRCODE_PROFILE_PORTABLE 1 /* any C99 compiler: the least flash of a 32-bit core */
#define QRCODE_PROFILE_8BIT 2     /* 16-bit pointers: byte lanes, constant shifts, tables */
#define QRCODE_PROFILE_HOST 3     /* 64-bit pointers: the eight masks scored at once */

/*
 * QRCODE_FEATURES: 1 for the requests beyond one text in one mode under the
 * automatic mask: a fixed mask (QRCODE_OPTION_MASK), any ECI designator
 * (qrcode_initBytesEci) and structured append (qrcode_initPart and its
 * helpers); 0 (the default) for none of them, the library as it was. The
 * mask option and the requests share the pipeline, so 1 costs a firmware
 * that calls none of them flash (at version 3, about 500 bytes on the
 * ATmega328P and 230 on the Cortex-M0: the stages no longer fold into the
 * one caller); an entry point it never calls costs nothing more where the
 * linker drops unused sections (-ffunction-sections, --gc-sections).
 * scripts/feature-flash.sh measures each.
 */
#ifndef QRCODE_FEATURES
#define QRCODE_FEATURES 0
#endif

#ifndef QRCODE_MIN_VERSION
#define QRCODE_MIN_VERSION 3
#endif
#ifndef QRCODE_MAX_VERSION
#define QRCODE_MAX_VERSION 3
#endif
#if QRCODE_MIN_VERSION < 1 || QRCODE_MAX_VERSION > QRCODE_LARGEST_VERSION || \
    QRCODE_MIN_VERSION > QRCODE_MAX_VERSION
#error "QRCODE_MIN_VERSION and QRCODE_MAX_VERSION must satisfy 1 <= MIN <= MAX <= 40"
#endif

/* The one version of a one-version build (MIN == MAX); 3 by default. */
#if QRCODE_MIN_VERSION == QRCODE_MAX_VERSION
#define QRCODE_FIXED_VERSION QRCODE_MIN_VERSION
#endif

/*
 * A caller built for another range than tamsel.c would size its grid buffer
 * for other versions. So the functions that write carry the range in their
 * link names, and such a pair fails to link, naming the range the caller
 * was built for: "undefined reference to
 * `qrcode_initText_for_versions_3_to_3'" means that tamsel.c was built for
 * other versions than 3 to 3. The default build (3 to 3) answers to the
 * plain names too, for callers that declare the functions themselves
 * (bindings, dlsym); other builds have the range-named ones alone.
 */
#define QRCODE_LINK_NAME(name) QRCODE_LINK_NAME_EXPAND(name, QRCODE_MIN_VERSION, QRCODE_MAX_VERSION)
#define QRCODE_LINK_NAME_EXPAND(name, min, max) QRCODE_LINK_NAME_PASTE(name, min, max)
#define QRCODE_LINK_NAME_PASTE(name, min, max) name##_for_versions_##min##_to_##max
#define qrcode_initText QRCODE_LINK_NAME(qrcode_initText)
#define qrcode_initBytes QRCODE_LINK_NAME(qrcode_initBytes)
#define qrcode_initTextWith QRCODE_LINK_NAME(qrcode_initTextWith)
#define qrcode_initBytesWith QRCODE_LINK_NAME(qrcode_initBytesWith)
#define qrcode_initTextSized QRCODE_LINK_NAME(qrcode_initTextSized)
#define qrcode_initBytesSized QRCODE_LINK_NAME(qrcode_initBytesSized)
#define qrcode_initBytesEci QRCODE_LINK_NAME(qrcode_initBytesEci)
#define qrcode_initPart QRCODE_LINK_NAME(qrcode_initPart)

/* Pass as the version to get the smallest version of the range that fits. */
#define QRCODE_VERSION_AUTO 0

/* Error-correction levels, as the ecc argument and record field carry them. */
#define QRCODE_ECC_LOW 0
#define QRCODE_ECC_MEDIUM 1
#define QRCODE_ECC_QUARTILE 2
#define QRCODE_ECC_HIGH 3

/* Data modes, as the record's mode field reports them. */
#define QRCODE_MODE_NUMERIC 0
#define QRCODE_MODE_ALPHANUMERIC 1
#define QRCODE_MODE_BYTE 2

/*
 * Results. The four plain functions (qrcode_getBufferSize, qrcode_initText,
 * qrcode_initBytes, qrcode_getModule) answer -1 for every refusal; the
 * functions with options, the sized ones and the drawing functions say why,
 * with one of these. QRCODE_ERROR_ARGUMENT is -1, so a test for -1 on a bad
 * argument holds everywhere.
 */
#define QRCODE_OK 0
#define QRCODE_ERROR_ARGUMENT ((int8_t)-1) /* a null pointer, an undefined option bit */
#define QRCODE_ERROR_VERSION ((int8_t)-2)  /* neither 0 nor a version of the built range */
#define QRCODE_ERROR_LEVEL ((int8_t)-3)    /* ecc above QRCODE_ECC_HIGH */
#define QRCODE_ERROR_TOO_LONG ((int8_t)-4) /* data that does not fit; a text over QRCODE_MAX_LENGTH */
#define QRCODE_ERROR_BUFFER ((int8_t)-5)   /* a grid buffer or a line too small */
#define QRCODE_ERROR_RECORD ((int8_t)-6)   /* a record that holds no symbol */
#define QRCODE_ERROR_SCALE ((int8_t)-7)    /* scale 0, or a side above QRCODE_MAX_DRAWN_SIDE */
#define QRCODE_ERROR_SURFACE ((int8_t)-8)  /* a surface's pixels, dark, stride or bytes */
#define QRCODE_ERROR_ROW ((int8_t)-9)      /* a row outside the drawing */

/* Side in modules of a version (21 for 1, 29 for 3, 177 for 40). */
#define QRCODE_SIZE(version) ((version)*4 + 17)

/* Grid buffer bytes of a version, a constant expression: an array size in C
 * and C++ (56 for 1, 106 for 3, 3917 for 40). */
#define QRCODE_BUFFER_SIZE(version) ((QRCODE_SIZE(version) * QRCODE_SIZE(version) + 7) / 8)

/* Grid buffer bytes that hold a symbol of any version of the built range. */
#define QRCODE_MAX_BUFFER_SIZE QRCODE_BUFFER_SIZE(QRCODE_MAX_VERSION)

#ifdef __cplusplus
extern "C" {
#endif

/* The module at column x, row y of a symbol of side size is bit
 * y * size + x of modules: byte (bit >> 3), mask 0x80 >> (bit & 7), 1 dark.
 * A record whose modules is NULL (zeroed, or given a size by hand to plan a
 * layout before encoding) holds no symbol: qrcode_getModule answers light
 * and the drawing functions refuse it, none of them reading through it, and
 * qrcode_getScaleToFit, which needs the size alone, answers for that size. */
typedef struct QRCode {
    uint8_t version;  /* the version encoded (the one chosen, for version 0) */
    uint8_t size;     /* side in modules: version * 4 + 17; 0 after a refusal */
    uint8_t ecc;      /* 0 LOW, 1 MEDIUM, 2 QUARTILE, 3 HIGH */
    uint8_t mode;     /* 0 numeric, 1 alphanumeric, 2 byte */
    uint8_t mask;     /* chosen mask pattern, 0 to 7 */
    uint8_t *modules; /* the caller's grid buffer, bit-packed, row after row */
} QRCode;

/* Bytes of grid buffer a symbol of this version needs: QRCODE_BUFFER_SIZE
 * computed at run time, for any version 1 to QRCODE_LARGEST_VERSION. For 0
 * (QRCODE_VERSION_AUTO), QRCODE_MAX_BUFFER_SIZE of the range tamsel.c was
 * built for: the buffer that holds whichever version 0 picks. 0 for any
 * other version. */
uint16_t qrcode_getBufferSize(uint8_t version);

/*
 * Encode a NUL-terminated text at the given level, in one segment of the
 * densest mode that holds all of it. version is one of the built range, or
 * 0 (QRCODE_VERSION_AUTO) for the smallest of the range that holds the data;
 * modules must hold qrcode_getBufferSize(version) bytes, which is not
 * checked (qrcode_initTextSized checks it).
 * Returns 0 on success. Returns -1 when qrcode, modules or data is NULL, the
 * version is neither 0 nor in the range, ecc is above QRCODE_ECC_HIGH, the
 * text is longer than QRCODE_MAX_LENGTH bytes, or the data does not fit the
 * version (for 0: the largest version of the range). A refusal writes
 * nothing to the grid buffer, and to a record only the version, ecc and
 * modules passed and a size of 0 (mode and mask keep what they held). The
 * record is written, never read: it may hold anything before the call.
 * version and ecc are uint8_t: an int of 259 arrives as 3, which no function
 * can tell from 3 (compilers warn of a constant that changes, and
 * -Wconversion of any int).
 */
int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data);

/* As qrcode_initText, for length bytes of arbitrary data; data may be NULL
 * when length is 0 (the empty text). */
int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length);

/* True for a dark module; false for light, for any x or y at or beyond size,
 * and for a NULL qrcode or a record whose modules is NULL (nothing read). */
bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y);

/*
 * Options of qrcode_initTextWith, qrcode_initBytesWith and
 * qrcode_getCapacity, ORed together; 0 encodes as qrcode_initText does.
 *
 * QRCODE_OPTION_UTF8: data encoded in byte mode is marked as UTF-8, with an
 * ECI designator (assignment 26) ahead of it, so that a reader shows it as
 * UTF-8 instead of guessing. Costs 12 bits of the symbol's capacity; numeric
 * and alphanumeric data, the same in every character set, stay unmarked.
 */
#define QRCODE_OPTION_UTF8 0x01u

#if QRCODE_FEATURES
/* QRCODE_OPTION_MASK(m): mask pattern m (0 to 7) instead of the best of the
 * eight, which skips the trials and their scoring (most of a call's time);
 * the record's mask is m. Any m is taken modulo 8. Without it the mask is
 * chosen, as always. */
#define QRCODE_OPTION_MASK(m) ((uint8_t)(0x08u | (((unsigned)(m)&7u) << 4)))
#endif

/* As qrcode_initText and qrcode_initBytes, with options, and a refusal says
 * why, the first of these that applies: QRCODE_ERROR_ARGUMENT for a NULL
 * qrcode, modules or data (NULL data of length 0 is the empty text) or an
 * option bit not defined above; QRCODE_ERROR_LEVEL; QRCODE_ERROR_VERSION;
 * QRCODE_ERROR_TOO_LONG for data that does not fit or a text over
 * QRCODE_MAX_LENGTH bytes. 0 on success. */
int8_t qrcode_initTextWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const char *data, uint8_t options);
int8_t qrcode_initBytesWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                            const uint8_t *data, uint16_t length, uint8_t options);

/* As qrcode_initTextWith and qrcode_initBytesWith, for a grid buffer of
 * modulesSize bytes: also QRCODE_ERROR_BUFFER, after the others, when it is
 * smaller than the version encoded needs (for version 0, the version chosen:
 * a buffer of QRCODE_BUFFER_SIZE(1) takes any data that fits version 1).
 * Nothing is written to the buffer on a refusal. */
int8_t qrcode_initTextSized(QRCode *qrcode, uint8_t *modules, uint16_t modulesSize,
                            uint8_t version, uint8_t ecc, const char *data, uint8_t options);
int8_t qrcode_initBytesSized(QRCode *qrcode, uint8_t *modules, uint16_t modulesSize,
                             uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length,
                             uint8_t options);

/* A result in a few words for a log line: "ok", "bad version", "too long",
 * and so on; "unknown" for a value that is none of the results above. On
 * the AVR the text is in program memory, as tamsel.c's tables are: print it
 * with printf_P's %S, or on an Arduino as (const __FlashStringHelper *).
 * A firmware that never calls it links neither it nor its texts. */
const char *qrcode_errorName(int8_t code);

/* The most characters of the mode (QRCODE_MODE_*) that fit the version at
 * the level, encoded with these options: digits, alphanumeric characters or
 * bytes. For version 0, those of the largest version of the range. 0 when
 * the version is neither 0 nor in the range, ecc is above QRCODE_ECC_HIGH,
 * the mode above QRCODE_MODE_BYTE or an option undefined. */
uint16_t qrcode_getCapacity(uint8_t version, uint8_t ecc, uint8_t mode, uint8_t options);

#if QRCODE_FEATURES
/*
 * Any ECI designator: the data in one byte segment behind the designator
 * (0 to QRCODE_ECI_LARGEST), which tells a reader its character set, as
 * qrcode_initBytesWith encodes otherwise. The designator takes 12 bits of
 * the symbol below 128, 20 below 16384, 28 above. Options:
 * QRCODE_OPTION_MASK alone (QRCODE_OPTION_UTF8 is the shortcut for 26).
 * Refusals as qrcode_initBytesWith's; QRCODE_ERROR_ARGUMENT also for a
 * designator above QRCODE_ECI_LARGEST or any other option.
 */
#define QRCODE_ECI_LARGEST 999999UL
int8_t qrcode_initBytesEci(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const uint8_t *data, uint16_t length, uint32_t designator,
                           uint8_t options);

/*
 * Structured append: one message of length bytes over up to QRCODE_MAX_PARTS
 * symbols of one version (of the range, not 0) and level, which a reader
 * joins again. The message takes one mode, qrcode_getMode's over all of it;
 * every symbol but the last holds as many of its characters as fit behind
 * the 20 bits of the symbol's position, the count and the parity (the XOR
 * of every byte of the message).
 */
#define QRCODE_MAX_PARTS 16
/* Symbols the message needs: 1 to QRCODE_MAX_PARTS (1 for the empty one);
 * 0 for more, a version not in the range, ecc above QRCODE_ECC_HIGH, or NULL
 * data with a length above 0. */
uint8_t qrcode_getPartCount(uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length);
/* Which bytes go into symbol index: data[*offset] on, *partLength of them.
 * Returns 0, or QRCODE_ERROR_ARGUMENT (-1) for an index at or beyond the
 * count, a NULL offset or partLength, or any argument qrcode_getPartCount
 * answers 0 for. */
int8_t qrcode_getPart(uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length,
                      uint8_t index, uint16_t *offset, uint16_t *partLength);
/* Encodes symbol index of the message. Options: QRCODE_OPTION_MASK alone.
 * Refusals as qrcode_initBytesWith's, and also: QRCODE_ERROR_VERSION for
 * version 0; QRCODE_ERROR_TOO_LONG for a message of more than
 * QRCODE_MAX_PARTS symbols; QRCODE_ERROR_ARGUMENT for an index at or beyond
 * the count or any other option. */
int8_t qrcode_initPart(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const uint8_t *data, uint16_t length, uint8_t index, uint8_t options);
#endif /* QRCODE_FEATURES */

/* The mode (QRCODE_MODE_*) that qrcode_initBytes would encode these length
 * bytes in, found without encoding them; -1 for NULL data with a length
 * above 0. A text's mode is that of its strlen bytes. */
int8_t qrcode_getMode(const uint8_t *data, uint16_t length);

/*
 * Drawing into the caller's memory: a 1-bit surface in one of two layouts, one
 * row of pixels at a time, or a display library's rectangles. A drawing is the
 * symbol in a light quiet zone of `quiet` modules, `scale` pixels a module; a
 * reader expects QRCODE_QUIET_ZONE. Nothing outside the surface or line is
 * read or written.
 */
#define QRCODE_QUIET_ZONE 4
#define QRCODE_MAX_DRAWN_SIDE 65535u /* pixels; a larger drawing is refused */

/* Side in pixels, and bytes of one qrcode_getPixelRow line (constant expressions). */
#define QRCODE_DRAWN_SIDE(size, scale, quiet) \
    (((uint32_t)(size) + 2u * (uint32_t)(quiet)) * (uint32_t)(scale))
#define QRCODE_ROW_BYTES(size, scale, quiet) ((QRCODE_DRAWN_SIDE(size, scale, quiet) + 7u) / 8u)

/*
 * A 1-bit surface, laid out as the function that draws into it says:
 *   qrcode_drawRows:  pixel (x, y) is bit 7 - x % 8 of byte y * stride + x / 8,
 *                     and stride >= (width + 7) / 8;
 *   qrcode_drawPages: pixel (x, y) is bit y % 8 of byte (y / 8) * stride + x,
 *                     and stride >= width.
 * dark is 1 for most panels, printers and PBM images, 0 where a set bit shows
 * light. Bytes and bits that hold no pixel are never written. With bytes set, a
 * surface whose lines (rows or pages) span more, (lines - 1) * stride + the
 * bytes of one, is refused; an initialiser of the first five fields leaves it 0.
 */
typedef struct QRCodeSurface {
    uint8_t *pixels;
    uint16_t width, height; /* pixels */
    uint16_t stride;        /* bytes from one row (or page) to the next */
    uint8_t dark;           /* the bit of a dark pixel: 0 or 1 */
    size_t bytes;           /* bytes at pixels (sizeof the framebuffer); 0: not checked */
} QRCodeSurface;

/*
 * Draws the symbol into a surface, the quiet zone's top-left pixel at (x, y),
 * which may lie off the surface: what falls outside is clipped. The quiet zone
 * is written light, pixels outside the drawing are kept. Returns 0, also when
 * nothing falls on the surface; else writes nothing and returns the first of:
 *   QRCODE_ERROR_ARGUMENT: qrcode or surface null;
 *   QRCODE_ERROR_RECORD:   qrcode->size no symbol's side (0 after a refusal);
 *   QRCODE_ERROR_SCALE:    scale 0, or QRCODE_DRAWN_SIDE above QRCODE_MAX_DRAWN_SIDE;
 *   QRCODE_ERROR_RECORD:   the record's modules null;
 *   QRCODE_ERROR_SURFACE:  pixels null, dark above 1, a short stride, or lines
 *                          beyond the address space or the stated bytes.
 * qrcode_drawPages takes 8-row pages (SSD1306, SH1106, ST7565 and the like).
 */
int8_t qrcode_drawRows(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                       uint8_t scale, uint8_t quiet);
int8_t qrcode_drawPages(const QRCode *qrcode, const QRCodeSurface *surface, int16_t x, int16_t y,
                        uint8_t scale, uint8_t quiet);

/*
 * Writes row y of the drawing (0: the quiet zone's top) into line as
 * qrcode_drawRows would, first pixel in bit 7 of line[0], the bits after the
 * last light: for a printer or display that takes lines. Returns 0, else
 * writes nothing and returns the first of: QRCODE_ERROR_ARGUMENT (qrcode or
 * line null), the record and scale refusals of qrcode_drawRows,
 * QRCODE_ERROR_SURFACE (dark above 1), QRCODE_ERROR_BUFFER (lineBytes below
 * QRCODE_ROW_BYTES), QRCODE_ERROR_ROW (y not a row of the drawing).
 */
int8_t qrcode_getPixelRow(const QRCode *qrcode, uint8_t *line, uint16_t lineBytes, uint16_t y,
                          uint8_t scale, uint8_t quiet, uint8_t dark);

/* The largest scale, at most 255, at which the drawing fits width x height
 * pixels; 0 when it does not fit at 1, or qrcode is null or its size no
 * symbol's side. Reads the size alone: a record sized by hand plans a layout. */
uint8_t qrcode_getScaleToFit(const QRCode *qrcode, uint16_t width, uint16_t height, uint8_t quiet);

/*
 * The dark modules as rectangles that do not overlap (a row's dark run, grown
 * down over the rows that repeat it exactly), for a display library's filled
 * rectangle. Paint the drawing's area light, then:
 *
 *   QRCodeRects r;
 *   qrcode_startRects(&r, &qrcode, width, height, x, y, scale, quiet);
 *   while (qrcode_nextRect(&r)) fillRect(r.x, r.y, r.width, r.height, dark);
 *
 * Laid out as qrcode_drawRows, clipped to a width x height surface: every
 * rectangle lies inside it, so no figure is negative or wraps, and each fits
 * an int16_t on a surface of at most 32767 pixels a side.
 */
typedef struct QRCodeRects {
    uint16_t x, y, width, height; /* the rectangle found, in the surface's pixels */
    /* State, for qrcode_nextRect alone. */
    const uint8_t *modules;
    uint16_t low[2], high[2]; /* the surface's part of the drawing: x, then y */
    uint16_t offset[2];       /* drawing to surface, modulo 65536 */
    uint8_t size, scale, quiet;
    uint8_t row, column; /* where the search resumes */
} QRCodeRects;

/* Returns 0, also when nothing falls on the surface; -1, leaving no rectangle
 * to give, when rects, qrcode or its modules is null, or qrcode_drawRows would
 * refuse the record or the scale. */
int8_t qrcode_startRects(QRCodeRects *rects, const QRCode *qrcode, uint16_t width, uint16_t height,
                         int16_t x, int16_t y, uint8_t scale, uint8_t quiet);

/* The next rectangle into rects (none empty); false when none is left, and for
 * a null, zeroed or refused rects. The record and its grid must not change
 * between the calls. */
bool qrcode_nextRect(QRCodeRects *rects);

#ifdef __cplusplus
}
#endif

#endif /* TAMSEL_H */
