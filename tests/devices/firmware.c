/* SPDX-License-Identifier: MIT */
/*
 * The device firmware of every simulated target but the AVR (which has its
 * own, with its drawings and its UART): encodes each case of the generated
 * case list (the AVR harness's cases.h, through the host twin's --c-cases)
 * and reports, one line per item:
 *
 *   QR-DEV cases=<n> record=<bytes of the record>
 *   CAL loop=<n> count=<n>            (three lines: no work, then two loops)
 *   C <case> rc=<r> version=<v> size=<s> ecc=<e> mode=<m> mask=<k> modules=<grid|other>
 *   G <case> <up to 100 grid bytes in upper-case hex>  (as many lines as the buffer takes)
 *   T <case> count=<n> stack=<n>
 *   END
 *
 * count is the port's counter across one qrcode_initText call; the CAL lines
 * count loops of a known length, from which the test checks that the
 * counter counts what it says and takes off the measuring frame. stack is
 * the bytes of stack the call took below the caller's, found by painting.
 */
#include <stdint.h>
#include <string.h>

#include "device-cases.h"
#include "port.h"
#include "tamsel.h"

/* The caller's memory, kept off the stack so that the stack figure is the
 * encoder's alone. */
static QRCode record;
static uint8_t grid[QRCODE_MAX_BUFFER_SIZE];

static void putText(const char *s) {
    while (*s != '\0') port_put(*s++);
}

static void putUnsigned(uint32_t v) {
    char digits[10];
    uint8_t n = 0;
    do {
        digits[n++] = (char)('0' + (uint8_t)(v % 10u));
        v /= 10u;
    } while (v != 0u);
    while (n != 0u) port_put(digits[--n]);
}

static void putField(const char *name, uint32_t v) {
    port_put(' ');
    putText(name);
    port_put('=');
    putUnsigned(v);
}

static char hexDigit(uint8_t d) { return (char)(d < 10u ? '0' + d : 'A' - 10 + d); }

/* Both digits through one string: SDCC 4.2 for the STM8 compiled the
 * second port_put as a tail call whose frame pop overwrote its argument. */
static void putHexByte(uint8_t v) {
    char pair[3];
    pair[0] = hexDigit((uint8_t)(v >> 4));
    pair[1] = hexDigit((uint8_t)(v & 0x0Fu));
    pair[2] = '\0';
    putText(pair);
}

static void scramble(void) {
    /* The encoder must not depend on what the caller's memory held. */
    memset(&record, 0xEE, sizeof record);
    memset(grid, 0x5A, sizeof grid);
}

static int8_t encode(uint8_t i) {
    return (int8_t)qrcode_initText(&record, grid, QRCODE_FIXED_VERSION, DEVICE_CASE_ECC[i],
                                   DEVICE_CASE_TEXT[i]);
}

/* Counts across a loop of known length (0: no work, the frame alone). */
static uint32_t countLoop(uint32_t loop) {
    uint32_t start = port_count();
    if (loop != 0u) port_loop(loop);
    return (port_count() - start) & PORT_COUNT_MASK;
}

#ifndef PORT_OWN_PAINT
static volatile uint8_t *paintTop;

/* Paints the stack below the current stack pointer down to the port's
 * limit, through a volatile pointer so that no memset, whose own frame
 * would lie in the painted area, does it. */
static void port_paint(uint8_t paint) {
    volatile uint8_t *p;
    paintTop = port_sp() - 64; /* clear of this frame's own bytes */
    for (p = port_stack_limit(); p < paintTop; ++p) *p = paint;
}

/* Bytes below the caller's stack pointer no longer holding the paint;
 * 0xFFFFFFFF if none does. */
static uint32_t port_painted(uint8_t paint) {
    volatile uint8_t *bottom = port_stack_limit();
    volatile uint8_t *p;
    for (p = bottom; p < paintTop && *p == paint; ++p) {
    }
    if (p == bottom) return 0xFFFFFFFFu;
    return (uint32_t)(port_sp() - p);
}
#endif

/* Encodes case i over a stack painted with paint, counting the call;
 * returns the bytes of stack it took. */
static uint32_t runCase(uint8_t i, uint8_t paint, uint32_t *count, int8_t *rc) {
    uint32_t start;
    port_paint(paint);
    start = port_count();
    *rc = encode(i);
    *count = (port_count() - start) & PORT_COUNT_MASK;
    return port_painted(paint);
}

static void putCalibration(uint32_t loop) {
    uint32_t count = countLoop(loop);
    putText("CAL");
    putField("loop", loop);
    putField("count", count);
    port_put('\n');
}

int main(void) {
    uint8_t i;
    port_init();
    putText("QR-DEV");
    putField("cases", DEVICE_CASE_COUNT);
    putField("record", sizeof record);
    port_put('\n');
    putCalibration(0);
    putCalibration(100000u);
    putCalibration(200000u);

    for (i = 0; i < DEVICE_CASE_COUNT; ++i) {
        uint32_t depth, count;
        uint16_t b;
        int8_t rc;
        scramble();
        /* The cases take the two paints in turn, so that a call that happens
         * to store one paint byte cannot hide its depth from the peak. */
        depth = runCase(i, (i & 1u) != 0u ? 0x5Au : 0xA5u, &count, &rc);
#ifdef DEVICE_PLANT
        /* The test's proof that one wrong byte fails the comparison. */
        if (i == DEVICE_PLANT) grid[sizeof grid / 2u] ^= 0x10u;
#endif

        putText("C ");
        putUnsigned(i);
        putText(" rc=");
        if (rc < 0) port_put('-');
        putUnsigned((uint8_t)(rc < 0 ? -rc : rc));
        putField("version", record.version);
        putField("size", record.size);
        putField("ecc", record.ecc);
        putField("mode", record.mode);
        putField("mask", record.mask);
        putText(record.modules == grid ? " modules=grid" : " modules=other");
        port_put('\n');
        for (b = 0; b < sizeof grid; ++b) {
            if (b % 100u == 0u) {
                if (b != 0u) port_put('\n');
                putText("G ");
                putUnsigned(i);
                port_put(' ');
            }
            putHexByte(grid[b]);
        }
        port_put('\n');
        putText("T ");
        putUnsigned(i);
        putField("count", count);
        putField("stack", depth);
        port_put('\n');
    }
    putText("END\n");
    port_end();
    return 0;
}
