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
    QRCodeSurface surface = {frame, HARNESS_FRAME_WIDTH, HARNESS_FRAME_HEIGHT, HARNESS_FRAME_WIDTH, 1};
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

#endif /* AVR_HARNESS_DRAWING_H */
