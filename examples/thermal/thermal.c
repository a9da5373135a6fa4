/* SPDX-License-Identifier: MIT */
/*
 * thermal: prints a symbol on a 384-dot thermal receipt printer (58 mm paper,
 * 8 dots a millimetre) as ESC/POS raster graphics, one row of dots at a time
 * from qrcode_getPixelRow: no framebuffer, one 48-byte line.
 *
 *   thermal [-o FILE] [--force] [--] TEXT   (-h, --help: the usage line)
 *
 * writes the printer's bytes to FILE, or to standard output; a terminal there
 * would get raw printer commands, so that takes --force.
 *
 * The stream: ESC @ (reset), then GS v 0 commands (raster bit image, a set
 * bit burns a dot) of up to BAND rows each, then ESC d 3 (feed three lines).
 * The symbol takes the largest scale at which it fits the paper's width with
 * its quiet zone, centred to the byte.
 */
/* isatty() is POSIX; the example runs where the printer is a file or a pipe. */
#define _POSIX_C_SOURCE 200112L
#include <tamsel.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define USAGE "usage: %s [-o FILE] [--force] [--] TEXT\n"

#define DOTS 384
#define LINE_BYTES (DOTS / 8)
/* Rows per GS v 0 command: small enough for the receive buffer of a cheap printer. */
#define BAND 24

static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];

int main(int argc, char **argv) {
    QRCode qrcode;
    uint8_t line[LINE_BYTES];
    uint8_t scale;
    uint16_t side, rowBytes, offset, y;
    const char *path = NULL, *text = NULL;
    int force = 0, i;
    FILE *out = stdout;

    for (i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            printf(USAGE, argv[0]);
            return 0;
        } else if (strcmp(arg, "-o") == 0 && i + 1 < argc) {
            path = argv[++i];
        } else if (strcmp(arg, "--force") == 0) {
            force = 1;
        } else if (strcmp(arg, "--") == 0 && i + 2 == argc && !text) {
            text = argv[++i]; /* a text that starts with '-' */
        } else if (arg[0] == '-' || text) {
            break; /* an unknown option, or a second text */
        } else {
            text = arg;
        }
    }
    if (i < argc || !text) {
        fprintf(stderr, USAGE, argv[0]);
        return 2;
    }
    if (!path && !force && isatty(STDOUT_FILENO)) {
        fprintf(stderr, "%s: standard output is a terminal, not a printer: give -o FILE, a pipe, or --force\n",
                argv[0]);
        return 2;
    }
    if (qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, QRCODE_ECC_MEDIUM, text) != 0) {
        fprintf(stderr, "%s: the text does not fit\n", argv[0]);
        return 1;
    }
    if (path) {
        out = fopen(path, "wb");
        if (!out) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
            return 1;
        }
    }
    /* The paper is as long as it needs to be: only its width limits the scale. */
    scale = qrcode_getScaleToFit(&qrcode, DOTS, 65535u, QRCODE_QUIET_ZONE);
    side = (uint16_t)QRCODE_DRAWN_SIDE(qrcode.size, scale, QRCODE_QUIET_ZONE);
    rowBytes = (uint16_t)QRCODE_ROW_BYTES(qrcode.size, scale, QRCODE_QUIET_ZONE);
    offset = (uint16_t)((LINE_BYTES - rowBytes) / 2);

    fputs("\x1B@", out);
    memset(line, 0x00, sizeof line); /* the margins stay blank */
    for (y = 0; y < side; y++) {
        if (y % BAND == 0) {
            uint16_t rows = (uint16_t)(side - y < BAND ? side - y : BAND);
            const uint8_t command[8] = {0x1D, 0x76, 0x30, 0x00, LINE_BYTES % 256, LINE_BYTES / 256,
                                        (uint8_t)(rows % 256), (uint8_t)(rows / 256)};
            fwrite(command, 1, sizeof command, out);
        }
        qrcode_getPixelRow(&qrcode, line + offset, rowBytes, y, scale, QRCODE_QUIET_ZONE, 1);
        fwrite(line, 1, sizeof line, out);
    }
    fputs("\x1B" "d\x03", out);

    if (out != stdout && fclose(out) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
        return 1;
    }
    fprintf(stderr, "version %u, %u x %u dots at %u a module\n", qrcode.version, side, side, scale);
    return 0;
}
