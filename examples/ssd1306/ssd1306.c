/* SPDX-License-Identifier: MIT */
/*
 * ssd1306: draws a symbol, centred, into the framebuffer of a 128 x 64
 * SSD1306-class OLED (pages of 8 rows, one byte a column, least significant
 * bit at the top: what the controller takes in its horizontal addressing
 * mode), and writes the frame as a PBM image to look at.
 *
 *   ssd1306 [-o FILE.pbm] [--] TEXT      (-h, --help: the usage line)
 *
 * A set bit lights an OLED pixel, so a dark module is a clear bit and the
 * quiet zone is lit. On a device, send the 1,024 bytes of `frame` to the
 * display instead of writing the image.
 */
#include <tamsel.h>

#include <stdio.h>
#include <string.h>

#define USAGE "usage: %s [-o FILE.pbm] [--] TEXT\n"

#define WIDTH 128
#define HEIGHT 64

static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];
static uint8_t frame[WIDTH * HEIGHT / 8];

/* Binary PBM: rows of bits, most significant first, 1 black. A lit pixel is
 * white. */
static int writePbm(const char *path) {
    FILE *file = fopen(path, "wb");
    int x, y;
    if (!file)
        return -1;
    fprintf(file, "P4\n%d %d\n", WIDTH, HEIGHT);
    for (y = 0; y < HEIGHT; y++) {
        for (x = 0; x < WIDTH; x += 8) {
            int byte = 0, bit;
            for (bit = 0; bit < 8; bit++) {
                int lit = (frame[(y / 8) * WIDTH + x + bit] >> (y % 8)) & 1;
                byte |= (!lit) << (7 - bit);
            }
            fputc(byte, file);
        }
    }
    return fclose(file) == 0 ? 0 : -1;
}

int main(int argc, char **argv) {
    const char *out = "frame.pbm", *text = NULL;
    QRCode qrcode;
    QRCodeSurface display = {frame, WIDTH, HEIGHT, WIDTH, 0, sizeof frame}; /* dark: bit clear */
    uint8_t scale;
    int side, i;

    for (i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            printf(USAGE, argv[0]);
            return 0;
        } else if (strcmp(arg, "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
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
    if (qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, QRCODE_ECC_MEDIUM, text) != 0) {
        fprintf(stderr, "%s: the text does not fit\n", argv[0]);
        return 1;
    }
    scale = qrcode_getScaleToFit(&qrcode, WIDTH, HEIGHT, QRCODE_QUIET_ZONE);
    if (scale == 0) {
        fprintf(stderr, "%s: version %u does not fit %d x %d pixels\n", argv[0], qrcode.version, WIDTH,
                HEIGHT);
        return 1;
    }
    side = (int)QRCODE_DRAWN_SIDE(qrcode.size, scale, QRCODE_QUIET_ZONE);

    memset(frame, 0x00, sizeof frame); /* all dark */
    qrcode_drawPages(&qrcode, &display, (int16_t)((WIDTH - side) / 2), (int16_t)((HEIGHT - side) / 2),
                     scale, QRCODE_QUIET_ZONE);

    if (writePbm(out) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], out);
        return 1;
    }
    printf("version %u, %d x %d pixels at %u a module, in %s\n", qrcode.version, side, side, scale, out);
    return 0;
}
