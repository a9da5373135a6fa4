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

#define TAMSEL_VERSION_MAJOR 0
#define TAMSEL_VERSION_MINOR 1
#define TAMSEL_VERSION_PATCH 0
#define TAMSEL_VERSION_STRING "0.1.0"

/*
 * Build-time settings. Set both with -D (or the CMake cache options of the
 * same names), and build the caller and tamsel.c with the same values.
 *
 * QRCODE_MIN_VERSION, QRCODE_MAX_VERSION: the versions a call may encode,
 * each 1 to 40. Costs 12 bytes of constant tables per version in the range;
 * the stack of one call grows with QRCODE_MAX_VERSION, to about two grid
 * buffers of that version (the README has the table).
 *
 * QRCODE_LANE_BITS (tamsel.c alone): how many lines of modules the mask
 * scoring takes at once, 8, 16, 32 or 64. Symbols are the same at every
 * width. 8 by default where pointers are 16 bits (AVR: least flash, and
 * fastest there), 32 elsewhere.
 */
#ifndef QRCODE_MIN_VERSION
#define QRCODE_MIN_VERSION 3
#endif
#ifndef QRCODE_MAX_VERSION
#define QRCODE_MAX_VERSION 3
#endif
#if QRCODE_MIN_VERSION < 1 || QRCODE_MAX_VERSION > 40 || QRCODE_MIN_VERSION > QRCODE_MAX_VERSION
#error "QRCODE_MIN_VERSION and QRCODE_MAX_VERSION must satisfy 1 <= MIN <= MAX <= 40"
#endif

/* The one version of a one-version build (MIN == MAX); 3 by default. */
#if QRCODE_MIN_VERSION == QRCODE_MAX_VERSION
#define QRCODE_FIXED_VERSION QRCODE_MIN_VERSION
#endif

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

/* Side in modules of a version (21 for 1, 29 for 3, 177 for 40). */
#define QRCODE_SIZE(version) ((version) * 4 + 17)

/* Grid buffer bytes of a version, a constant expression: an array size in C
 * and C++ (56 for 1, 106 for 3, 3917 for 40). */
#define QRCODE_BUFFER_SIZE(version) ((QRCODE_SIZE(version) * QRCODE_SIZE(version) + 7) / 8)

/* Grid buffer bytes that hold a symbol of any version of the built range. */
#define QRCODE_MAX_BUFFER_SIZE QRCODE_BUFFER_SIZE(QRCODE_MAX_VERSION)

#ifdef __cplusplus
extern "C" {
#endif

/* The module at column x, row y of a symbol of side size is bit
 * y * size + x of modules: byte (bit >> 3), mask 0x80 >> (bit & 7), 1 dark. */
typedef struct QRCode {
    uint8_t version;  /* the version encoded (the one chosen, for version 0) */
    uint8_t size;     /* side in modules: version * 4 + 17; 0 after a refusal */
    uint8_t ecc;      /* 0 LOW, 1 MEDIUM, 2 QUARTILE, 3 HIGH */
    uint8_t mode;     /* 0 numeric, 1 alphanumeric, 2 byte */
    uint8_t mask;     /* chosen mask pattern, 0 to 7 */
    uint8_t *modules; /* the caller's grid buffer, bit-packed, row after row */
} QRCode;

/* Bytes of grid buffer a symbol of this version needs: QRCODE_BUFFER_SIZE
 * computed at run time, for any version 1 to 40. */
uint16_t qrcode_getBufferSize(uint8_t version);

/*
 * Encode a NUL-terminated text at the given level, in one segment of the
 * densest mode that holds all of it. version is one of the built range, or
 * 0 (QRCODE_VERSION_AUTO) for the smallest of the range that holds the data;
 * modules must hold qrcode_getBufferSize of the version encoded.
 * Returns 0 on success. Returns -1, with the grid buffer untouched and the
 * record's size set to 0, when the version is neither 0 nor in the range,
 * ecc is above 3, the text is longer than 65535 bytes, or the data does not
 * fit the version (for 0: the largest version of the range).
 */
int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data);

/* As qrcode_initText, for length bytes of arbitrary data. */
int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length);

/* True for a dark module; false for light and for any x or y at or beyond size. */
bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y);

#ifdef __cplusplus
}
#endif

#endif /* TAMSEL_H */
