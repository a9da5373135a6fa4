// SPDX-License-Identifier: MIT
/*
 * The drawings the device harness and its host twin make after the cases,
 * with the record of the last case (version 3): four into one 128 x 64 page
 * framebuffer, as an SSD1306 takes it, each over what the one before left
 * there, and four rows of pixels. Shared by the firmware and the host
 * program, so that both make exactly the same calls.
 */
#ifndef AVR_HARNESS_DRAWING_H
#define AVR_HARNESS_DRAWING_H

#include <stdint.h>

#include "tamsel.h"

#define HARNESS_FRAME_WIDTH 128
#define HARNESS_FRAME_HEIGHT 64
#define HARNESS_FRAME_BYTES (HARNESS_FRAME_WIDTH * HARNESS_FRAME_HEIGHT / 8)

/* Rows of pixels at scale 3: 111 pixels, 14 bytes each. */
#define HARNESS_ROW_SCALE 3
#define HARNESS_ROW_BYTES QRCODE_ROW_BYTES(QRCODE_SIZE(3), HARNESS_ROW_SCALE, QRCODE_QUIET_ZONE)
#define HARNESS_ROW_COUNT 4
#define HARNESS_DRAWING_COUNT 4

/* What the frame holds before the first drawing: pixels a drawing must keep. */
static inline void harnessFillFrame(uint8_t *frame) {
    for (uint16_t i = 0; i < HARNESS_FRAME_BYTES; ++i) frame[i] = (uint8_t)(i * 29u + 0x35u);
}

/* Drawing k into the frame: centred at the scale that fits (1) across page
 * boundaries; across the right and top edges, dark 0; across the left and
 * bottom edges at scale 3; refused (scale 0). */
static inline int8_t harnessDraw(const QRCode *qrcode, uint8_t *frame, uint8_t k) {
    QRCodeSurface surface = {frame, HARNESS_FRAME_WIDTH, HARNESS_FRAME_HEIGHT, HARNESS_FRAME_WIDTH,
                             1, HARNESS_FRAME_BYTES};
    int16_t x = 45, y = 13;
    uint8_t scale = qrcode_getScaleToFit(qrcode, HARNESS_FRAME_WIDTH, HARNESS_FRAME_HEIGHT,
                                         QRCODE_QUIET_ZONE);
    uint8_t quiet = QRCODE_QUIET_ZONE;
    if (k == 1) {
        x = 100;
        y = -20;
        scale = 2;
        quiet = 0;
        surface.dark = 0;
    } else if (k == 2) {
        x = -30;
        y = 40;
        scale = 3;
    } else if (k == 3) {
        scale = 0;
    }
    return qrcode_drawPages(qrcode, &surface, x, y, scale, quiet);
}

/* Row k of the rows drawn: the first, one inside the finder, one across
 * the symbol's middle, the last. */
static inline int8_t harnessRow(const QRCode *qrcode, uint8_t *line, uint8_t k) {
    static const uint8_t ROWS[HARNESS_ROW_COUNT] = {0, 13, 55, 110};
    return qrcode_getPixelRow(qrcode, line, HARNESS_ROW_BYTES, ROWS[k], HARNESS_ROW_SCALE,
                              QRCODE_QUIET_ZONE, 1);
}

/*
 * Checks at the drawing size limits, where a 16-bit int or size_t falls
 * short first, with the record of the last case (29 modules a side): check
 * k runs one call into the frame (its pages, or its bytes as 128 x 64 rows)
 * or the line, sets *want to what the call must return and returns what it
 * did. At the largest side (QRCODE_MAX_DRAWN_SIDE, 257 modules at scale 255)
 * the drawing is accepted, placed so that the symbol's top-left module
 * covers the frame's last 8 x 8 pixels; one past it (65,538 pixels, 2 in 16
 * bits) and far past it (137,445, 6,373 in 16 bits) it is refused. A
 * surface of zero width and zero stride over more rows than one spans no
 * byte: nothing to draw, and nothing to divide by.
 */
#define HARNESS_LIMIT_COUNT 12

static inline int16_t harnessLimit(const QRCode *qrcode, uint8_t *frame, uint8_t *line, uint8_t k,
                                   int16_t *want) {
    QRCodeSurface pages = {frame, HARNESS_FRAME_WIDTH, HARNESS_FRAME_HEIGHT, HARNESS_FRAME_WIDTH,
                           1, HARNESS_FRAME_BYTES};
    QRCodeSurface rows = {frame, HARNESS_FRAME_WIDTH, HARNESS_FRAME_HEIGHT,
                          HARNESS_FRAME_WIDTH / 8, 1, HARNESS_FRAME_BYTES};
    QRCodeSurface empty = {frame, 0, HARNESS_FRAME_HEIGHT, 0, 1, HARNESS_FRAME_BYTES};
    const int16_t farX = (int16_t)(HARNESS_FRAME_WIDTH - 8 - 114 * 255);
    const int16_t farY = (int16_t)(HARNESS_FRAME_HEIGHT - 8 - 114 * 255);
    *want = QRCODE_ERROR_SCALE; /* the refusals: a side past QRCODE_MAX_DRAWN_SIDE */
    switch (k) {
    case 0: *want = 0; return qrcode_drawPages(qrcode, &pages, farX, farY, 255, 114);
    case 1: return qrcode_drawPages(qrcode, &pages, 0, 0, 198, 151);
    case 2: return qrcode_drawPages(qrcode, &pages, 0, 0, 255, 255);
    case 3: *want = 0; return qrcode_drawRows(qrcode, &rows, farX, farY, 255, 114);
    case 4: return qrcode_drawRows(qrcode, &rows, 0, 0, 198, 151);
    case 5: return qrcode_drawRows(qrcode, &rows, 0, 0, 255, 255);
    case 6: return qrcode_getPixelRow(qrcode, line, HARNESS_ROW_BYTES, 0, 198, 151, 1);
    case 7: return qrcode_getPixelRow(qrcode, line, HARNESS_ROW_BYTES, 0, 255, 255, 1);
    case 8: *want = 255; return qrcode_getScaleToFit(qrcode, 65535u, 65535u, 114);
    case 9: *want = 197; return qrcode_getScaleToFit(qrcode, 65535u, 65535u, 151);
    case 10: *want = 0; return qrcode_drawPages(qrcode, &empty, 0, 0, 1, 4);
    default: *want = 0; return qrcode_drawRows(qrcode, &empty, 0, 0, 1, 4);
    }
}

/* A sum of the frame's bytes, by which the checks show what they drew. */
static inline uint16_t harnessFrameSum(const uint8_t *frame) {
    uint16_t sum = 0;
    for (uint16_t i = 0; i < HARNESS_FRAME_BYTES; ++i) sum = (uint16_t)(sum * 31u + frame[i]);
    return sum;
}

#endif /* AVR_HARNESS_DRAWING_H */
