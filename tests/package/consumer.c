/* SPDX-License-Identifier: MIT */
/*
 * A program from outside the project, built against Tamsel as a user would
 * build it (add_subdirectory, find_package or pkg-config). It checks that the
 * build handed it the library version and version range expected, encodes a
 * text and checks two modules:
 *
 *   (0, 0)  the outer corner of the top-left finder pattern: dark in every
 *           symbol, whatever the data;
 *   (28, 27) in "hello, world" at version 3, MEDIUM: the third bit of the mode
 *           indicator (byte mode 0100, so a 0), placed by the first column
 *           pair from the bottom-right corner and inverted by mask 6, which
 *           this text gets ((x * y) % 2 + (x * y) % 3 is 0 for 28 * 27): dark.
 *           The reference encoder draws this module dark too, with mask 6.
 *
 *   consumer EXPECTED_VERSION EXPECTED_MIN EXPECTED_MAX
 */
#include <tamsel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void expect(int ok, const char *what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        failures++;
}

int main(int argc, char **argv) {
    static uint8_t modules[QRCODE_BUFFER_SIZE(3)];
    QRCode qrcode;

    if (argc != 4) {
        fprintf(stderr, "usage: %s EXPECTED_VERSION EXPECTED_MIN EXPECTED_MAX\n", argv[0]);
        return 2;
    }
    expect(strcmp(TAMSEL_VERSION_STRING, argv[1]) == 0, "the header is of the expected version");
    expect(QRCODE_MIN_VERSION == atoi(argv[2]) && QRCODE_MAX_VERSION == atoi(argv[3]),
           "the build passed the library's version range");
    if (QRCODE_MIN_VERSION > 3 || QRCODE_MAX_VERSION < 3) {
        printf("version 3 is outside the range %d to %d: no symbol to check\n",
               QRCODE_MIN_VERSION, QRCODE_MAX_VERSION);
        return failures ? 1 : 0;
    }

    expect(qrcode_initText(&qrcode, modules, 3, QRCODE_ECC_MEDIUM, "hello, world") == 0 &&
               qrcode.size == 29 && qrcode.mode == QRCODE_MODE_BYTE,
           "\"hello, world\" encodes at version 3 in byte mode");
    expect(qrcode_getModule(&qrcode, 0, 0), "the finder corner (0, 0) is dark");
    expect(qrcode.mask == 6 && qrcode_getModule(&qrcode, 28, 27),
           "mask 6 and the data module (28, 27) dark");
    return failures ? 1 : 0;
}
