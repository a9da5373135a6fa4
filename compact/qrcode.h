/*
 * Compact QR Code encoder: one fixed symbol version (3, 29 x 29 modules),
 * no heap, no writable static data, reentrant. The caller owns every byte:
 * a QRCode record and a grid buffer of qrcode_getBufferSize(3) bytes.
 *
 * Usable from C and C++.
 */
#ifndef COMPACT_QRCODE_H
#define COMPACT_QRCODE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error-correction levels, as the ecc argument and record field carry them. */
#define QRCODE_ECC_LOW 0
#define QRCODE_ECC_MEDIUM 1
#define QRCODE_ECC_QUARTILE 2
#define QRCODE_ECC_HIGH 3

/* Data modes, as the record's mode field reports them. */
#define QRCODE_MODE_NUMERIC 0
#define QRCODE_MODE_ALPHANUMERIC 1
#define QRCODE_MODE_BYTE 2

/* The one version this build encodes. */
#define QRCODE_FIXED_VERSION 3

typedef struct QRCode {
    uint8_t version;  /* as the caller passed it */
    uint8_t size;     /* side in modules: version * 4 + 17 */
    uint8_t ecc;      /* 0 LOW, 1 MEDIUM, 2 QUARTILE, 3 HIGH */
    uint8_t mode;     /* 0 numeric, 1 alphanumeric, 2 byte */
    uint8_t mask;     /* chosen mask pattern, 0 to 7 */
    uint8_t *modules; /* the caller's grid buffer, bit-packed, row after row */
} QRCode;

/* Bytes of grid buffer a symbol of this version needs (106 for version 3). */
uint16_t qrcode_getBufferSize(uint8_t version);

/*
 * Encode a NUL-terminated text. Returns 0 on success, -1 when the version is
 * not 3, ecc is above 3, the text is longer than 65535 bytes or the text does
 * not fit the level's capacity; on -1 the grid buffer is left untouched.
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

#endif /* COMPACT_QRCODE_H */
