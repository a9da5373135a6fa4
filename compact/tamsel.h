/* SPDX-License-Identifier: MIT */
/* Tamsel: a compact QR Code encoder (ISO/IEC 18004, model 2) for small microcontrollers, usable
 * from C and C++. No heap, no writable static data, reentrant: the caller owns every byte, a
 * QRCode record and a grid buffer. The versions it encodes are fixed when it is built; a call
 * takes one of them, or the smallest that fits. */
#ifndef TAMSEL_H
#define TAMSEL_H

#include <stdbool.h>
#include <stdint.h>
#include <string.h> /* size_t */

#define TAMSEL_VERSION_MAJOR 0
#define TAMSEL_VERSION_MINOR 1
#define TAMSEL_VERSION_PATCH 0
#define TAMSEL_VERSION_STRING "0.1.0"

#define QRCODE_LARGEST_VERSION 40 /* versions run from 1 to 40 */
#define QRCODE_MAX_LENGTH 65535u  /* bytes of one text or data, at most */

/* Build-time settings: -D (or the CMake cache options of the same names); build the caller and
 * tamsel.c with the same range.
 *
 * QRCODE_MIN_VERSION, QRCODE_MAX_VERSION (1 to 40, decimal; 3 and 3): the versions a call may
 * encode. Tables cost 8 bytes for one version and 80 for each ten (1-10, 11-20, ...) a range
 * touches, plus a row of generator coefficients a block width; the stack stays a few lines of
 * modules at every version.
 *
 * QRCODE_PROFILE (tamsel.c alone): the form of the stages that have two; symbols are the same in
 * each. Unset, it follows the target: 8-bit for 16-bit pointers (the AVR) and with SDCC (the STM8,
 * and the 8051, whose generic pointers are 3 bytes), host for 64-bit pointers, portable otherwise
 * (the Cortex-M, other 32-bit cores, a compiler without UINTPTR_MAX).
 *
 * QRCODE_LANE_BITS, QRCODE_WIDE_CORE and QRCODE_SMALL are settings no longer: setting one stops
 * the build with a message naming QRCODE_PROFILE. */
#define QRCODE_PROFILE_PORTABLE 1 /* any C99 compiler: the least flash */
#define QRCODE_PROFILE_8BIT 2     /* byte lanes and tables: an 8-bit core's speed for 512 bytes */
#define QRCODE_PROFILE_HOST 3     /* the eight masks scored at once: stack and flash for speed */

/* QRCODE_FEATURES (0): 1 adds a fixed mask (QRCODE_OPTION_MASK), any ECI designator
 * (qrcode_initBytesEci) and structured append (qrcode_initPart). They share the pipeline, so 1
 * costs flash even when none is called (the stages no longer fold into one caller); each entry
 * point costs nothing more where the linker drops unused sections. 2 adds the fewest bits
 * (QRCODE_OPTION_FEWEST_BITS), whose code the pipeline carries, called or not.
 * scripts/feature-flash.sh measures each. */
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

#if QRCODE_MIN_VERSION == QRCODE_MAX_VERSION
#define QRCODE_FIXED_VERSION QRCODE_MIN_VERSION /* the one version of a one-version build */
#endif

/* The functions that write carry the range in their link names, so a caller built for another
 * range (whose grid buffers fit other versions) fails to link:
 * "undefined reference to `qrcode_initText_for_versions_3_to_3'" means tamsel.c was built for
 * other versions than 3 to 3. The default build answers to the plain names too, for callers that
 * declare the functions themselves (bindings, dlsym). */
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

#define QRCODE_VERSION_AUTO 0 /* as the version: the smallest of the range that fits */

#define QRCODE_ECC_LOW 0 /* levels, as the ecc argument and record field carry them */
#define QRCODE_ECC_MEDIUM 1
#define QRCODE_ECC_QUARTILE 2
#define QRCODE_ECC_HIGH 3

#define QRCODE_MODE_NUMERIC 0 /* modes, as the record's mode field reports them */
#define QRCODE_MODE_ALPHANUMERIC 1
#define QRCODE_MODE_BYTE 2

/* Results. The four plain functions (qrcode_getBufferSize, qrcode_initText, qrcode_initBytes,
 * qrcode_getModule) answer -1 to every refusal; the others say why, QRCODE_ERROR_ARGUMENT as -1. */
#define QRCODE_OK 0
#define QRCODE_ERROR_ARGUMENT ((int8_t)-1) /* a null pointer, an undefined option bit */
#define QRCODE_ERROR_VERSION ((int8_t)-2)  /* neither 0 nor a version of the built range */
#define QRCODE_ERROR_LEVEL ((int8_t)-3)    /* ecc above QRCODE_ECC_HIGH */
#define QRCODE_ERROR_TOO_LONG ((int8_t)-4) /* data that does not fit; text over QRCODE_MAX_LENGTH */
#define QRCODE_ERROR_BUFFER ((int8_t)-5)   /* a grid buffer or a line too small */
#define QRCODE_ERROR_RECORD ((int8_t)-6)   /* a record that holds no symbol */
#define QRCODE_ERROR_SCALE ((int8_t)-7)    /* scale 0, or a side above QRCODE_MAX_DRAWN_SIDE */
#define QRCODE_ERROR_SURFACE ((int8_t)-8)  /* a surface's pixels, dark, stride or bytes */
#define QRCODE_ERROR_ROW ((int8_t)-9)      /* a row outside the drawing */

#define QRCODE_SIZE(version) ((version)*4 + 17) /* side in modules: 21 for 1, 177 for 40 */

/* Grid buffer bytes of a version, a constant expression (106 for 3). */
#define QRCODE_BUFFER_SIZE(version) ((QRCODE_SIZE(version) * QRCODE_SIZE(version) + 7) / 8)

#define QRCODE_MAX_BUFFER_SIZE QRCODE_BUFFER_SIZE(QRCODE_MAX_VERSION) /* any version of the range */

#ifdef __cplusplus
extern "C" {
#endif

/* The module at column x, row y is bit y * size + x of modules: byte bit >> 3, mask
 * 0x80 >> (bit & 7), 1 dark. A record whose modules is NULL (zeroed, or sized by hand to plan a
 * layout) holds no symbol: nothing reads through it, qrcode_getModule answers light, the drawing
 * functions refuse it and qrcode_getScaleToFit answers for its size. */
typedef struct QRCode {
    uint8_t version;  /* the version encoded (the one chosen, for version 0) */
    uint8_t size;     /* side in modules: version * 4 + 17; 0 after a refusal */
    uint8_t ecc;      /* 0 LOW, 1 MEDIUM, 2 QUARTILE, 3 HIGH */
    uint8_t mode;     /* 0 numeric, 1 alphanumeric, 2 byte */
    uint8_t mask;     /* chosen mask pattern, 0 to 7 */
    uint8_t *modules; /* the caller's grid buffer, bit-packed, row after row */
} QRCode;

/* QRCODE_BUFFER_SIZE at run time, for any version 1 to 40; for 0, QRCODE_MAX_BUFFER_SIZE of the
 * range tamsel.c was built for; else 0. */
uint16_t qrcode_getBufferSize(uint8_t version);

/* Encodes a NUL-terminated text at level ecc in one segment of the densest mode that holds all of
 * it, at version (of the built range, or 0 for the smallest that holds it) into modules, which
 * must hold qrcode_getBufferSize(version) bytes (qrcode_initTextSized checks it). Returns 0, or -1
 * when qrcode, modules or data is NULL, the version is neither 0 nor in the range, ecc is above
 * QRCODE_ECC_HIGH, the text is over QRCODE_MAX_LENGTH bytes or does not fit (for 0: the largest
 * version). A refusal writes nothing to the grid buffer, and to the record only the version, ecc
 * and modules passed and a size of 0. The record is written, never read. An int of 259 passed as
 * the version arrives as 3. */
int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data);

/* As qrcode_initText, for length bytes; data may be NULL when length is 0. */
int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length);

/* True for a dark module; false for light, x or y at or beyond size, a NULL qrcode or a record
 * whose modules is NULL. */
bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y);

/* Options of the functions below, ORed; 0 encodes as qrcode_initText does. QRCODE_OPTION_UTF8:
 * byte-mode data is marked as UTF-8 by an ECI designator (assignment 26, 12 bits of capacity), so
 * that a reader shows it as UTF-8; numeric and alphanumeric data, the same in every character
 * set, stay unmarked. */
#define QRCODE_OPTION_UTF8 0x01u

#if QRCODE_FEATURES != 0
/* QRCODE_OPTION_MASK(m): mask pattern m (modulo 8), the record's mask, instead of the best of the
 * eight; skips the trials (most of a call's time). */
#define QRCODE_OPTION_MASK(m) ((uint8_t)(0x08u | (((unsigned)(m)&7u) << 4)))
#endif

/* As qrcode_initText and qrcode_initBytes, with options; a refusal says why, the first that
 * applies: QRCODE_ERROR_ARGUMENT (a NULL pointer as above, an undefined option bit),
 * QRCODE_ERROR_LEVEL, QRCODE_ERROR_VERSION, QRCODE_ERROR_TOO_LONG. */
int8_t qrcode_initTextWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const char *data, uint8_t options);
int8_t qrcode_initBytesWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                            const uint8_t *data, uint16_t length, uint8_t options);

/* As the two above, for a grid buffer of modulesSize bytes: last, QRCODE_ERROR_BUFFER when it is
 * smaller than the version encoded needs (for 0, the version chosen). */
int8_t qrcode_initTextSized(QRCode *qrcode, uint8_t *modules, uint16_t modulesSize, uint8_t version,
                            uint8_t ecc, const char *data, uint8_t options);
int8_t qrcode_initBytesSized(QRCode *qrcode, uint8_t *modules, uint16_t modulesSize,
                             uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length,
                             uint8_t options);

/* A result in a few words for a log ("ok", "bad version", ...; "unknown" for any other value). On
 * the AVR the text is in program memory: print it with printf_P's %S, or on an Arduino as
 * (const __FlashStringHelper *). */
const char *qrcode_errorName(int8_t code);

/* The most characters of the mode (digits, alphanumerics or bytes) that fit the version (0: the
 * largest of the range) at the level with these options; 0 for a version, level, mode or option
 * that no encoding call takes. */
uint16_t qrcode_getCapacity(uint8_t version, uint8_t ecc, uint8_t mode, uint8_t options);

#if QRCODE_FEATURES != 0
/* As qrcode_initBytesWith, the data in one byte segment behind an ECI designator (0 to
 * QRCODE_ECI_LARGEST: 12 bits of the symbol below 128, 20 below 16384, 28 above) that names its
 * character set. Options: QRCODE_OPTION_MASK alone; QRCODE_ERROR_ARGUMENT also for a larger
 * designator or any other option. */
#define QRCODE_ECI_LARGEST 999999UL
int8_t qrcode_initBytesEci(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const uint8_t *data, uint16_t length, uint32_t designator,
                           uint8_t options);

/* Structured append: a message of length bytes over up to QRCODE_MAX_PARTS symbols of one version
 * (of the range, not 0) and level, which a reader joins. The message keeps one mode,
 * qrcode_getMode's; each symbol but the last holds as many characters as fit behind the 20-bit
 * header (position, count, and the XOR of every byte of the message). */
#define QRCODE_MAX_PARTS 16
/* Symbols the message needs, 1 to QRCODE_MAX_PARTS (1 when empty); 0 for more, a version not in
 * the range, ecc above QRCODE_ECC_HIGH, or NULL data with a length. */
uint8_t qrcode_getPartCount(uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length);
/* The bytes of symbol index, *partLength of them from data[*offset]: 0, or -1 for an index at or
 * beyond the count, a NULL offset or partLength, or arguments qrcode_getPartCount answers 0 for. */
int8_t qrcode_getPart(uint8_t version, uint8_t ecc, const uint8_t *data, uint16_t length,
                      uint8_t index, uint16_t *offset, uint16_t *partLength);
/* Encodes symbol index of the message. Options: QRCODE_OPTION_MASK alone. Refusals as
 * qrcode_initBytesWith's, and QRCODE_ERROR_VERSION for version 0, QRCODE_ERROR_TOO_LONG for a
 * message of more than QRCODE_MAX_PARTS symbols, QRCODE_ERROR_ARGUMENT for an index at or beyond
 * the count or any other option. */
int8_t qrcode_initPart(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const uint8_t *data, uint16_t length, uint8_t index, uint8_t options);
#endif /* QRCODE_FEATURES */

/* The mode (QRCODE_MODE_*) that qrcode_initBytes would encode these length bytes in, found without
 * encoding them; -1 for NULL data with a length above 0. A text's mode is its strlen bytes'. */
int8_t qrcode_getMode(const uint8_t *data, uint16_t length);

#if QRCODE_FEATURES >= 2
/* QRCODE_OPTION_FEWEST_BITS (QRCODE_FEATURES 2), for qrcode_initTextWith, qrcode_initBytesWith
 * and the sized calls: the data split into numeric, alphanumeric and byte segments in the fewest
 * bits, counts included (their widths change at versions 10 and 27); among splits of equal bits,
 * the one that keeps each segment running longest and, where a new one starts, the mode first in
 * the order numeric, alphanumeric, byte. Version 0 takes the smallest version of the range that
 * the split for its count widths fits. The record's mode is that of the one segment,
 * QRCODE_MODE_MIXED for several (and for the empty text, which has none). With QRCODE_OPTION_UTF8
 * it is refused as an undefined option bit. The stack stays the same whatever the length; the
 * time grows with its square (a pass over the rest of the text for every eight characters). */
#define QRCODE_OPTION_FEWEST_BITS 0x02u
#define QRCODE_MODE_MIXED 3
#endif

/* Drawing into the caller's memory: a 1-bit surface in one of two layouts, one row of pixels at a
 * time, or a display library's rectangles. A drawing is the symbol in a light quiet zone of
 * `quiet` modules, `scale` pixels a module; a reader expects QRCODE_QUIET_ZONE. Nothing outside
 * the surface or line is read or written. */
#define QRCODE_QUIET_ZONE 4
#define QRCODE_MAX_DRAWN_SIDE 65535u /* pixels; a larger drawing is refused */

/* Side in pixels, and bytes of one qrcode_getPixelRow line (constant expressions). */
#define QRCODE_DRAWN_SIDE(size, scale, quiet) \
    (((uint32_t)(size) + 2u * (uint32_t)(quiet)) * (uint32_t)(scale))
#define QRCODE_ROW_BYTES(size, scale, quiet) ((QRCODE_DRAWN_SIDE(size, scale, quiet) + 7u) / 8u)

/* A 1-bit surface, laid out as the function that draws into it says:
 *   qrcode_drawRows:  pixel (x, y) is bit 7 - x % 8 of byte y * stride + x / 8, and
 *                     stride >= (width + 7) / 8;
 *   qrcode_drawPages: pixel (x, y) is bit y % 8 of byte (y / 8) * stride + x, and stride >= width.
 * dark is 1 for most panels, printers and PBM images, 0 where a set bit shows light. Bytes and
 * bits that hold no pixel are never written. With bytes set, a surface whose lines (rows or pages)
 * span more, (lines - 1) * stride + the bytes of one, is refused; an initialiser of the first five
 * fields leaves it 0. */
typedef struct QRCodeSurface {
    uint8_t *pixels;
    uint16_t width, height; /* pixels */
    uint16_t stride;        /* bytes from one row (or page) to the next */
    uint8_t dark;           /* the bit of a dark pixel: 0 or 1 */
    size_t bytes;           /* bytes at pixels (sizeof the framebuffer); 0: not checked */
} QRCodeSurface;

/* Draws the symbol into a surface, the quiet zone's top-left pixel at (x, y), which may lie off the
 * surface: what falls outside is clipped. The quiet zone is written light, pixels outside the
 * drawing are kept. Returns 0, also when nothing falls on the surface; else writes nothing and
 * returns the first of:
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

/* Writes row y of the drawing (0: the quiet zone's top) into line as qrcode_drawRows would, first
 * pixel in bit 7 of line[0], the bits after the last light: for a printer or display that takes
 * lines. Returns 0, else writes nothing and returns the first of: QRCODE_ERROR_ARGUMENT (qrcode or
 * line null), qrcode_drawRows's record and scale refusals, QRCODE_ERROR_SURFACE (dark above 1),
 * QRCODE_ERROR_BUFFER (lineBytes below QRCODE_ROW_BYTES), QRCODE_ERROR_ROW (y off the drawing). */
int8_t qrcode_getPixelRow(const QRCode *qrcode, uint8_t *line, uint16_t lineBytes, uint16_t y,
                          uint8_t scale, uint8_t quiet, uint8_t dark);

/* The largest scale, at most 255, at which the drawing fits width x height pixels; 0 when it does
 * not fit at 1, or qrcode is null or its size no symbol's side. Reads the size alone: a record
 * sized by hand plans a layout. */
uint8_t qrcode_getScaleToFit(const QRCode *qrcode, uint16_t width, uint16_t height, uint8_t quiet);

/* The dark modules as rectangles that do not overlap (a row's dark run, grown down over the rows
 * that repeat it exactly), for a display library's filled rectangle. Paint the drawing's area
 * light, then:
 *
 *   QRCodeRects r;
 *   qrcode_startRects(&r, &qrcode, width, height, x, y, scale, quiet);
 *   while (qrcode_nextRect(&r)) fillRect(r.x, r.y, r.width, r.height, dark);
 *
 * Laid out as qrcode_drawRows, clipped to a width x height surface: every rectangle lies inside
 * it, so no figure is negative or wraps, and each fits an int16_t on a surface of at most 32767
 * pixels a side. */
typedef struct QRCodeRects {
    uint16_t x, y, width, height; /* the rectangle found, in the surface's pixels */
    /* State, for qrcode_nextRect alone. */
    const uint8_t *modules;
    uint16_t low[2], high[2]; /* the surface's part of the drawing: x, then y */
    uint16_t offset[2];       /* drawing to surface, modulo 65536 */
    uint8_t size, scale, quiet;
    uint8_t row, column; /* where the search resumes */
} QRCodeRects;

/* Returns 0, also when nothing falls on the surface; -1, leaving no rectangle to give, when rects,
 * qrcode or its modules is null, or qrcode_drawRows would refuse the record or the scale. */
int8_t qrcode_startRects(QRCodeRects *rects, const QRCode *qrcode, uint16_t width, uint16_t height,
                         int16_t x, int16_t y, uint8_t scale, uint8_t quiet);

/* The next rectangle into rects (none empty); false when none is left, and for a null, zeroed or
 * refused rects. The record and its grid must not change between the calls. */
bool qrcode_nextRect(QRCodeRects *rects);

#ifdef __cplusplus
}
#endif

#endif /* TAMSEL_H */
