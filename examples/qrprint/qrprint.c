/* SPDX-License-Identifier: MIT */
/*
 * qrprint: encodes a text with Tamsel, prints the symbol to a terminal with
 * UTF-8 half blocks (two rows of modules a line) inside its 4-module quiet
 * zone, and can write it as a PGM image at a chosen scale.
 *
 *   qrprint [-l L|M|Q|H] [-i] [-u] [-s SCALE] [-o FILE.pgm] [--] TEXT
 *
 *   -h, --help  print the usage line and exit
 *   -l  error-correction level (default M)
 *   -i  draw the dark modules as blocks, for a terminal with dark text on a
 *       light background; by default the light ones are drawn, which reads
 *       right on the usual light-on-dark terminal
 *   -o  also write a binary PGM image (0 dark, 255 light) to FILE.pgm
 *   -s  pixels per module in that image (default 8)
 *   -u  mark text in byte mode as UTF-8 (an ECI designator, 12 bits), so
 *       that readers show it as UTF-8 instead of guessing its character set
 *
 * The text is encoded as given: UTF-8 goes in as bytes, in byte mode, with no
 * character-set marker unless -u asks for one; an all-upper-case text in the
 * 45 characters 0-9 A-Z space $ % * + - . / : goes in the denser
 * alphanumeric mode.
 */
#include <tamsel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Light modules every symbol needs around it so that a reader finds it. */
#define QUIET_ZONE 4

/* Room for a symbol of the largest version this build of Tamsel encodes. */
static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];

/* Dark at (x, y) of the symbol drawn with its quiet zone; light beyond. */
static int darkAt(const QRCode *qrcode, int x, int y) {
    x -= QUIET_ZONE;
    y -= QUIET_ZONE;
    if (x < 0 || y < 0 || x >= qrcode->size || y >= qrcode->size)
        return 0;
    return qrcode_getModule(qrcode, (uint8_t)x, (uint8_t)y);
}

static void printHalfBlocks(const QRCode *qrcode, int inkIsDark) {
    /* Indexed by (upper row inked) * 2 + (lower row inked). */
    static const char *const glyphs[4] = {" ", "\xE2\x96\x84", "\xE2\x96\x80", "\xE2\x96\x88"};
    int side = qrcode->size + 2 * QUIET_ZONE;
    int x, y;
    for (y = 0; y < side; y += 2) {
        for (x = 0; x < side; x++) {
            /* An odd side leaves the last line's lower half outside: light. */
            int upper = darkAt(qrcode, x, y) == inkIsDark;
            int lower = y + 1 < side ? darkAt(qrcode, x, y + 1) == inkIsDark : !inkIsDark;
            fputs(glyphs[upper * 2 + lower], stdout);
        }
        putchar('\n');
    }
}

static int writePgm(const QRCode *qrcode, const char *path, int scale) {
    int side = qrcode->size + 2 * QUIET_ZONE;
    int pixels = side * scale;
    int x, y, row, i;
    FILE *file = fopen(path, "wb");
    if (!file)
        return -1;
    fprintf(file, "P5\n%d %d\n255\n", pixels, pixels);
    for (y = 0; y < side; y++) {
        for (row = 0; row < scale; row++) {
            for (x = 0; x < side; x++) {
                int grey = darkAt(qrcode, x, y) ? 0 : 255;
                for (i = 0; i < scale; i++)
                    fputc(grey, file);
            }
        }
    }
    return fclose(file) == 0 ? 0 : -1;
}

/* The usage line: on standard output for -h (status 0), on standard error
 * for a bad command line (status 2). */
static int usage(const char *program, FILE *to) {
    fprintf(to, "usage: %s [-l L|M|Q|H] [-i] [-u] [-s SCALE] [-o FILE.pgm] [--] TEXT\n", program);
    return to == stdout ? 0 : 2;
}

int main(int argc, char **argv) {
    const char *levels = "LMQH"; /* QRCODE_ECC_LOW ... QRCODE_ECC_HIGH */
    const char *text = NULL, *pgm = NULL;
    uint8_t ecc = QRCODE_ECC_MEDIUM, options = 0;
    int inkIsDark = 0, scale = 8, i;
    QRCode qrcode;

    for (i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            return usage(argv[0], stdout);
        } else if (strcmp(arg, "--") == 0 && i + 2 == argc && !text) {
            text = argv[++i]; /* a text that starts with '-' */
        } else if (strcmp(arg, "-i") == 0) {
            inkIsDark = 1;
        } else if (strcmp(arg, "-u") == 0) {
            options = QRCODE_OPTION_UTF8;
        } else if (strcmp(arg, "-l") == 0 && i + 1 < argc && strlen(argv[i + 1]) == 1 &&
                   strchr(levels, argv[i + 1][0])) {
            ecc = (uint8_t)(strchr(levels, argv[++i][0]) - levels);
        } else if (strcmp(arg, "-s") == 0 && i + 1 < argc) {
            scale = atoi(argv[++i]);
            if (scale < 1 || scale > 64)
                return usage(argv[0], stderr);
        } else if (strcmp(arg, "-o") == 0 && i + 1 < argc) {
            pgm = argv[++i];
        } else if (arg[0] == '-' || text) {
            return usage(argv[0], stderr);
        } else {
            text = arg;
        }
    }
    if (!text)
        return usage(argv[0], stderr);

    /* Version 0: the smallest version of the built range that holds the text. */
    if (qrcode_initTextWith(&qrcode, modules, QRCODE_VERSION_AUTO, ecc, text, options) != 0) {
        static const char *const modeNames[3] = {"digits", "alphanumeric characters", "bytes"};
        size_t length = strlen(text);
        uint16_t counted = (uint16_t)(length > QRCODE_MAX_LENGTH ? QRCODE_MAX_LENGTH : length);
        int8_t mode = qrcode_getMode((const uint8_t *)text, counted);
        fprintf(stderr,
                "%s: the text (%u bytes) does not fit version %d at level %c, which holds "
                "%u %s. Use a lower level, shorter or upper-case text, or build Tamsel with a "
                "larger QRCODE_MAX_VERSION.\n",
                argv[0], (unsigned)length, QRCODE_MAX_VERSION, levels[ecc],
                (unsigned)qrcode_getCapacity(QRCODE_VERSION_AUTO, ecc, (uint8_t)mode, options),
                modeNames[mode]);
        return 1;
    }

    printHalfBlocks(&qrcode, inkIsDark);
    if (pgm && writePgm(&qrcode, pgm, scale) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], pgm);
        return 1;
    }
    return 0;
}
