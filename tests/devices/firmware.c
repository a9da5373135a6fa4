/* SPDX-License-Identifier: MIT */
/*
 * The device firmware of every simulated target but the AVR (which has its
 * own, with its drawings and its UART): encodes each case of the generated
 * case list (the AVR harness's cases.h, through the host twin's --c-cases)
 * and reports, one line per item:
 *
 *   QR-DEV cases=<n>
 *   CAL loop=<n> count=<n>            (three lines: no work, then two loops)
 *   C <case> rc=<r> version=<v> size=<s> ecc=<e> mode=<m> mask=<k> modules=<grid|other>
 *   G <case> <up to 100 grid bytes in upper-case hex>  (as many lines as the buffer takes)
 *   T <case> count=<n> stack=<n>
 *   END
 *
 * count is the port's counter across one qrcode_initText call; the CAL lines
 * count loops of a known number of instructions, from which the test checks
 * that the counter counts what it says and takes off the measuring frame.
 * stack is the deeper of two runs over a stack painted with two bytes, so a
 * call that happens to store the paint byte cannot hide.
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

static void putHexByte(uint8_t v) {
    static const char HEX[] = "0123456789ABCDEF";
    port_put(HEX[v >> 4]);
    port_put(HEX[v & 0x0Fu]);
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

/* The same frame times every piece of work: a loop of 0 iterations means none. */
static uint32_t countWork(uint8_t i, uint32_t loop, int8_t *rc) {
    uint32_t start = port_count();
    if (loop != 0u)
        port_loop(loop);
    else if (rc != 0)
        *rc = encode(i);
    return (port_count() - start) & PORT_COUNT_MASK;
}

/* Bytes of stack one call takes below the current stack pointer, painted
 * down to the port's limit. The paint goes through a volatile pointer so
 * that no memset, whose own frame lies in the painted area, does it.
 * Returns 0xFFFFFFFF if the call used the whole area. */
static uint32_t stackDepth(uint8_t i, uint8_t paint) {
    volatile uint8_t *bottom = port_stack_limit();
    volatile uint8_t *top = port_sp() - 64; /* clear of this frame's own bytes */
    volatile uint8_t *p;
    for (p = bottom; p < top; ++p) *p = paint;
    (void)encode(i);
    for (p = bottom; p < top && *p == paint; ++p) {
    }
    if (p == bottom) return 0xFFFFFFFFu;
    return (uint32_t)(port_sp() - p);
}

static void putCalibration(uint32_t loop) {
    uint32_t count = countWork(0, loop, 0);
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
    port_put('\n');
    putCalibration(0);
    putCalibration(100000u);
    putCalibration(200000u);

    for (i = 0; i < DEVICE_CASE_COUNT; ++i) {
        uint32_t depth, depth2, count;
        uint16_t b;
        int8_t rc = 0;
        scramble();
        depth = stackDepth(i, 0xA5u);
        scramble();
        depth2 = stackDepth(i, 0x5Au);
        if (depth2 > depth) depth = depth2;
        scramble();
        count = countWork(i, 0, &rc);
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
