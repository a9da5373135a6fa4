/* SPDX-License-Identifier: MIT */
/* Compiled as C99: the public header must be usable from C, and all four
 * functions callable with C linkage. */
#include "tamsel.h"

#include <stdio.h>
#include <string.h>

/* Drives the compact encoder through one record and one buffer, so each group of checks reads what
   the latest init call left and the order of the steps matters. A failed expectation is printed
   and counted without stopping the run, and the count decides the exit status. */
static int failures = 0;

static void expect(int ok, const char *what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        failures++;
    }
}

int main(void) {
    QRCode qrcode;
    uint8_t modules[106];
    static const uint8_t bytes[] = {0x00, 0xFF, 0x80, 0x41};
    uint16_t size = qrcode_getBufferSize(3);
    int dark = 0;
    uint8_t x, y;

    expect(size == sizeof modules, "qrcode_getBufferSize(3) is 106");

    expect(qrcode_initText(&qrcode, modules, 3, QRCODE_ECC_MEDIUM, "HELLO") == 0, "initText succeeds");
    expect(qrcode.size == 29 && qrcode.ecc == 1 && qrcode.mode == QRCODE_MODE_ALPHANUMERIC,
           "initText fills the record");
    expect(qrcode.modules == modules, "record points at the caller's buffer");
    for (y = 0; y < 29; y++) {
        for (x = 0; x < 29; x++) {
            dark += qrcode_getModule(&qrcode, x, y) ? 1 : 0;
        }
    }
    expect(qrcode_getModule(&qrcode, 0, 0) && !qrcode_getModule(&qrcode, 7, 7), "finder corner");
    /* Of 841 modules, these bounds allow roughly 36% to 64% dark. */
    expect(dark > 300 && dark < 540, "a plausible share of dark modules");
    /* Column 29 is the first past the edge; 255 is what -1 becomes as a uint8_t. */
    expect(!qrcode_getModule(&qrcode, 29, 0) && !qrcode_getModule(&qrcode, 0, 255), "outside is light");

    expect(qrcode_initBytes(&qrcode, modules, 3, QRCODE_ECC_HIGH, bytes, sizeof bytes) == 0,
           "initBytes succeeds");
    expect(qrcode.mode == QRCODE_MODE_BYTE && qrcode.mask < 8, "initBytes fills the record");

    /* A known pattern makes a write to the first or last byte visible; version 4 would need 137
       bytes. */
    memset(modules, 0xA5, sizeof modules);
    expect(qrcode_initText(&qrcode, modules, 4, QRCODE_ECC_LOW, "HELLO") == -1, "version 4 refused");
    expect(modules[0] == 0xA5 && modules[105] == 0xA5, "refusal leaves the buffer alone");

    if (failures == 0) {
        printf("C interface: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
