/* SPDX-License-Identifier: MIT */
/*
 * Entry point for Frama-C's value analysis (EVA) of the compact encoder,
 * through its public functions alone so that it holds whatever the stages
 * inside look like. One run proves one version argument at one level:
 *
 *   EVA_VERSION  the version passed: 0 (automatic) or one of the range
 *   EVA_LEVEL    the ecc argument, 0 to 3
 *
 * The data bytes are unknown and their length is anywhere from 0 to
 * EVA_DATA_MAX (past every capacity); the text is unknown bytes with its
 * NUL anywhere up to EVA_TEXT_MAX. The grid buffer is exactly as large as the
 * interface asks for the version and is left uninitialised (but for version
 * 0 of a ranged build, below), so a read of a byte the encoder did not
 * write, or a byte past the end, is an alarm.
 * Coordinates and buffer-size arguments cover all 256 values, and every run
 * also passes every level above 3, every version outside the range and
 * every unknown option. The bytes are encoded once more marked as UTF-8, and
 * the capacity and mode queries take any arguments. The drawing functions
 * draw the symbol, a refused record, a record without modules of any size
 * and no record at all, from any position at any scale, quiet zone and dark
 * value (drawAny below says onto which surfaces and lines). The rectangles
 * of a symbol's record and of a refused one are taken on any surface, at any
 * place, scale and quiet zone.
 */
#include "tamsel.h"

#include <stddef.h>
#include <stdint.h>

#include "__fc_builtin.h"

#ifndef EVA_VERSION
#error "EVA_VERSION: the version argument of this run"
#endif
#ifndef EVA_LEVEL
#error "EVA_LEVEL: the ecc argument of this run"
#endif

#if EVA_VERSION == 0
#define EVA_BUFFER_SIZE QRCODE_MAX_BUFFER_SIZE
#else
#define EVA_BUFFER_SIZE QRCODE_BUFFER_SIZE(EVA_VERSION)
#endif

/* More bytes than the densest mode fits into any version: 7089 digits at
 * version 40. The text may be 65536 bytes long, one more than the encoder
 * takes, except where size_t is 16 bits and no object is that large. */
#ifndef EVA_DATA_MAX
#define EVA_DATA_MAX 8000
#endif
#if SIZE_MAX > 65535u
#define EVA_TEXT_MAX 65536u
#else
#define EVA_TEXT_MAX EVA_DATA_MAX
#endif

/* A module at any coordinates of the record a call left: a symbol's or a
 * refused one's (size 0). eva.sh splits the encoder's return states on its
 * result, so that the grid a refusal left unwritten is not mixed into the
 * symbol's. */
static void readAnyModule(const QRCode *qrcode) {
    (void)qrcode_getModule(qrcode, (uint8_t)Frama_C_interval(0, 255),
                           (uint8_t)Frama_C_interval(0, 255));
}


/* ---- Drawing ------------------------------------------------------------------ */

static uint8_t anyByte(void) { return Frama_C_unsigned_char_interval(0, 255); }
static uint16_t anyLength(void) { return Frama_C_unsigned_short_interval(0, 65535); }
static int16_t anyPosition(void) { return Frama_C_short_interval(INT16_MIN, INT16_MAX); }

/* Bytes a surface spans, its last row (page) ending at its last pixel, as
 * tamsel.h describes the layouts. */
#define ROWS_BYTES(w, h, stride) ((h - 1ul) * (stride) + ((w) + 7ul) / 8u)
#define PAGES_BYTES(w, h, stride) (((h + 7ul) / 8u - 1u) * (stride) + (w))

/* One surface of this shape over a buffer of exactly the bytes it spans,
 * left unknown, drawn on from any position at any scale, quiet zone and
 * dark value: a byte written past it, or read before it was set, is an
 * alarm. */
#define DRAW_ON(layout, function, w, h, stride)                                            \
    do {                                                                                   \
        static uint8_t pixels_[layout##_BYTES(w, h, stride)];                              \
        QRCodeSurface surface_ = {pixels_, w, h, stride, 0, 0};                               \
        Frama_C_make_unknown((char *)pixels_, sizeof pixels_);                             \
        surface_.dark = anyByte();                                                         \
        (void)function(qrcode, &surface_, anyPosition(), anyPosition(), anyByte(), anyByte()); \
    } while (0)
#define DRAW_ROWS(w, h, stride) DRAW_ON(ROWS, qrcode_drawRows, w, h, stride)
#define DRAW_PAGES(w, h, stride) DRAW_ON(PAGES, qrcode_drawPages, w, h, stride)

/* A line of exactly lineBytes bytes, any row of any drawing of the record. */
#define ROW_INTO(lineBytes)                                                                \
    do {                                                                                   \
        static uint8_t line_[lineBytes];                                                   \
        (void)qrcode_getPixelRow(qrcode, line_, lineBytes, anyLength(), anyByte(), anyByte(), \
                                 anyByte());                                               \
    } while (0)

/*
 * Every drawing call on a record. Surfaces of the shapes that reach each
 * path (a display's, rows that end inside a byte, padding, a last page
 * partly unused, one pixel, the longest and the tallest side), and of any
 * width, height and stride where they hold no pixel or the drawing lies
 * beside them: those reach every refusal, a 16-bit size_t's included.
 */
static void drawAny(const QRCode *qrcode) {
    static uint8_t none[1];
    QRCodeSurface empty = {none + 1, 0, 0, 0, 0, 0}; /* no byte at all */
    DRAW_ROWS(128, 64, 16);
    DRAW_PAGES(128, 64, 128);
    DRAW_ROWS(61, 45, 9);
    DRAW_PAGES(61, 45, 62);
    DRAW_ROWS(9, 17, 2);
    DRAW_PAGES(9, 17, 9);
    DRAW_ROWS(1, 1, 1);
    DRAW_PAGES(1, 1, 1);
    DRAW_ROWS(65535, 1, 8192);
    DRAW_PAGES(65535, 1, 65535);
    DRAW_ROWS(1, 65535, 1);
    DRAW_PAGES(1, 65535, 1);

    /* No pixel: a zero width (any stride, 0 too, over any rows), a zero height. */
    empty.height = anyLength();
    empty.stride = anyLength();
    empty.dark = anyByte();
    (void)qrcode_drawRows(qrcode, &empty, anyPosition(), anyPosition(), anyByte(), anyByte());
    (void)qrcode_drawPages(qrcode, &empty, anyPosition(), anyPosition(), anyByte(), anyByte());
    empty.width = anyLength();
    empty.height = 0;
    (void)qrcode_drawRows(qrcode, &empty, anyPosition(), anyPosition(), anyByte(), anyByte());
    (void)qrcode_drawPages(qrcode, &empty, anyPosition(), anyPosition(), anyByte(), anyByte());
    /* Any shape, the drawing (at most 177 pixels at scale 1) wholly left of it. */
    empty.height = anyLength();
    (void)qrcode_drawRows(qrcode, &empty, Frama_C_short_interval(INT16_MIN, -177), anyPosition(), 1,
                          0);
    (void)qrcode_drawPages(qrcode, &empty, Frama_C_short_interval(INT16_MIN, -177), anyPosition(),
                           1, 0);
    (void)qrcode_drawRows(qrcode, NULL, anyPosition(), anyPosition(), anyByte(), anyByte());
    (void)qrcode_drawPages(qrcode, NULL, anyPosition(), anyPosition(), anyByte(), anyByte());

    /* Lines of no byte up to the longest row (8192 bytes) and one short of it. */
    (void)qrcode_getPixelRow(qrcode, none + 1, 0, anyLength(), anyByte(), anyByte(), anyByte());
    (void)qrcode_getPixelRow(qrcode, NULL, anyLength(), anyLength(), anyByte(), anyByte(),
                             anyByte());
    ROW_INTO(1);
    ROW_INTO(3);
    ROW_INTO(14);
    ROW_INTO(23);
    ROW_INTO(8191);
    ROW_INTO(8192);

    (void)qrcode_getScaleToFit(qrcode, anyLength(), anyLength(), anyByte());
}

/* What takes a record, given one without modules (zeroed, or sized by hand
 * to plan a layout) of any size, and none at all: nothing reads through it. */
static void withoutModules(void) {
    QRCode planned = {0, 0, 0, 0, 0, NULL};
    planned.version = anyByte();
    planned.size = anyByte();
    planned.ecc = anyByte();
    planned.mode = anyByte();
    planned.mask = anyByte();
    readAnyModule(&planned);
    drawAny(&planned);
    readAnyModule(NULL);
    drawAny(NULL);
}

#if QRCODE_FEATURES
/* ---- The features (QRCODE_FEATURES): a fixed mask, ECI, structured append ---- */

/* Each new entry point at the run's version and level over the same data:
 * any mask, with and without the UTF-8 marker; the fewest bits, also into
 * a buffer of any size; any designator and options;
 * the split of the data and any part of it (version 0 refused). */
static void featuresAny(uint8_t *modules, const uint8_t *data, uint16_t length) {
    QRCode qrcode;
    uint16_t offset, partLength;
    /* Each set of options apart: as one interval, the analysis would take
     * it for every option between the least and the largest. */
    (void)qrcode_initBytesWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length,
                               QRCODE_OPTION_MASK(Frama_C_interval(0, 7)));
    readAnyModule(&qrcode);
    (void)qrcode_initBytesWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length,
                               (uint8_t)(QRCODE_OPTION_MASK(Frama_C_interval(0, 7)) |
                                         QRCODE_OPTION_UTF8));
    readAnyModule(&qrcode);
    /* eva.sh splits the return states of the functions it names alone: at
     * the return of the calls below a refusal's state and a symbol's meet, so
     * the grid starts with unknown bytes that are set. The pipeline they
     * share has been proved above to read no byte it did not write. */
    Frama_C_make_unknown((char *)modules, EVA_BUFFER_SIZE);
#if QRCODE_FEATURES >= 2
    /* The fewest bits of up to half the data array, any mask: the analysis
     * does not relate a segment's start to the data's end, only each to
     * the array, which then holds the segment wherever it starts. */
    uint16_t fewest = (uint16_t)Frama_C_interval(0, EVA_DATA_MAX / 2);
    (void)qrcode_initBytesWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, fewest,
                               (uint8_t)(QRCODE_OPTION_FEWEST_BITS |
                                         QRCODE_OPTION_MASK(Frama_C_interval(0, 7))));
    readAnyModule(&qrcode);
    (void)qrcode_initBytesSized(&qrcode, modules, anyLength(), EVA_VERSION, EVA_LEVEL, data,
                                fewest, QRCODE_OPTION_FEWEST_BITS);
    readAnyModule(&qrcode);
#endif
    (void)qrcode_initBytesEci(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length,
                              (uint32_t)Frama_C_unsigned_long_interval(0, 0xFFFFFFFFul),
                              anyByte());
    readAnyModule(&qrcode);
    /* Messages of up to 500 bytes (1 to 16 symbols at the small versions):
     * the analysis does not relate a part's start to the message's length,
     * only each to the array, which then holds the part wherever it starts. */
    length = (uint16_t)Frama_C_interval(0, 500);
    (void)qrcode_getPartCount(EVA_VERSION, EVA_LEVEL, data, length);
    (void)qrcode_getPart(EVA_VERSION, EVA_LEVEL, data, length, anyByte(), &offset, &partLength);
    (void)qrcode_initPart(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length, anyByte(),
                          anyByte());
    readAnyModule(&qrcode);
    (void)qrcode_getPartCount(anyByte(), anyByte(), data, length);
}
#endif

/* The final values of these are read back from the analysis log: each
 * encoding must be able to succeed, and the bad arguments always refused. */
int8_t bytesResult, textResult, utf8Result, refusedResult;

/* Every rectangle of a record, drawn on a surface of any size at any place,
 * scale and quiet zone; the result of qrcode_startRects. */
static int8_t takeAnyRects(const QRCode *qrcode) {
    QRCodeRects rects;
    int8_t result = qrcode_startRects(
        &rects, qrcode, Frama_C_unsigned_short_interval(0, 65535),
        Frama_C_unsigned_short_interval(0, 65535), Frama_C_short_interval(-32768, 32767),
        Frama_C_short_interval(-32768, 32767), (uint8_t)Frama_C_interval(0, 255),
        (uint8_t)Frama_C_interval(0, 255));
    while (qrcode_nextRect(&rects)) {
    }
    return result;
}
int8_t rectsResult, refusedRectsResult;
/* ---- Sized calls ----------------------------------------------------------------- */

/* The grid buffer the smallest version of the call needs: the version
 * passed, or for version 0 the range's first. */
#if EVA_VERSION == 0
#define SIZED_BYTES QRCODE_BUFFER_SIZE(QRCODE_MIN_VERSION)
#else
#define SIZED_BYTES QRCODE_BUFFER_SIZE(EVA_VERSION)
#endif

/* Its final values in the log: the call on a buffer of exactly that many
 * bytes can succeed, refusing (for version 0) the versions it cannot hold;
 * one byte short it is always refused. */
int8_t sizedResult, sizedShortResult;

/* The sized calls, each on a buffer of exactly the bytes it states: a
 * write past it, for whichever version the call chose, is an alarm. */
static void sizedAny(const uint8_t *data, uint16_t length, const char *text) {
    static uint8_t exact[SIZED_BYTES];
    static uint8_t oneShort[SIZED_BYTES - 1];
    QRCode qrcode;
    sizedResult = qrcode_initBytesSized(&qrcode, exact, sizeof exact, EVA_VERSION, EVA_LEVEL, data,
                                        length, QRCODE_OPTION_UTF8);
    readAnyModule(&qrcode);
    sizedShortResult = qrcode_initTextSized(&qrcode, oneShort, sizeof oneShort, EVA_VERSION,
                                            EVA_LEVEL, text, 0);
    readAnyModule(&qrcode);
}

int main(void) {
    QRCode qrcode;
    uint8_t modules[EVA_BUFFER_SIZE];
    static uint8_t data[EVA_DATA_MAX];
    static char text[EVA_TEXT_MAX + 1];
    uint16_t length = (uint16_t)Frama_C_interval(0, EVA_DATA_MAX);
    uint8_t badVersion = (uint8_t)Frama_C_interval(QRCODE_MAX_VERSION + 1, 255);
    uint8_t badLevel = (uint8_t)Frama_C_interval(4, 255);

#if EVA_VERSION == 0 && QRCODE_MIN_VERSION != QRCODE_MAX_VERSION
    /* Version 0 of a ranged build: when the encoder returns, EVA joins the
     * states of every version it may have chosen and no longer knows how
     * many bytes of the grid the chosen one wrote, so here the grid starts
     * with unknown bytes that are set. The run of each version proves that
     * it reads no byte it did not write. */
    Frama_C_make_unknown((char *)modules, sizeof modules);
#endif
    Frama_C_make_unknown((char *)data, sizeof data);
    bytesResult = qrcode_initBytes(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length);
    readAnyModule(&qrcode);
    rectsResult = takeAnyRects(&qrcode);
    drawAny(&qrcode);

    Frama_C_make_unknown(text, EVA_TEXT_MAX);
    text[EVA_TEXT_MAX] = '\0';
    textResult = qrcode_initText(&qrcode, modules, EVA_VERSION, EVA_LEVEL, text);
    readAnyModule(&qrcode);

    /* Byte mode marked as UTF-8: the designator ahead of the data; any
     * refusal read as -1, as the plain calls answer. */
    utf8Result = qrcode_initBytesWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length,
                                      QRCODE_OPTION_UTF8) == QRCODE_OK
                     ? 0
                     : -1;
    readAnyModule(&qrcode);

    /* Refusals: a level above 3, and a version past the range (or below it,
     * where the range does not start at 1). */
    refusedResult = qrcode_initBytes(&qrcode, modules, EVA_VERSION, badLevel, data, length);
    refusedResult |= qrcode_initText(&qrcode, modules, badVersion, EVA_LEVEL & 3u, text);
#if QRCODE_FEATURES
    /* Bits 2 and 7 are no option, nor bit 1 but for the fewest bits, which
     * take no UTF-8 marker; the others may ask for a mask. */
    refusedResult |= qrcode_initTextWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, text,
                                         (uint8_t)Frama_C_interval(QRCODE_FEATURES >= 2 ? 3 : 2, 7));
    refusedResult |= qrcode_initTextWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, text,
                                         (uint8_t)Frama_C_interval(0x80, 0xFF));
#else
    refusedResult |= qrcode_initTextWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, text,
                                         (uint8_t)Frama_C_interval(2, 255));
#endif
#if QRCODE_MIN_VERSION > 1
    refusedResult |= qrcode_initBytes(&qrcode, modules,
                                      (uint8_t)Frama_C_interval(1, QRCODE_MIN_VERSION - 1),
                                      EVA_LEVEL & 3u, data, length);
#endif
    readAnyModule(&qrcode);
    refusedRectsResult = takeAnyRects(&qrcode);
    drawAny(&qrcode);
    withoutModules();
    sizedAny(data, length, text);

    (void)qrcode_getBufferSize((uint8_t)Frama_C_interval(0, 255));
    (void)qrcode_getCapacity((uint8_t)Frama_C_interval(0, 255), (uint8_t)Frama_C_interval(0, 255),
                             (uint8_t)Frama_C_interval(0, 255), (uint8_t)Frama_C_interval(0, 255));
    (void)qrcode_getMode(data, length);
#if QRCODE_FEATURES
    featuresAny(modules, data, length);
#endif
    return 0;
}
