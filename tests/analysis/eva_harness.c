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
 * the capacity and mode queries take any arguments. The rectangles of a
 * symbol's record and of a refused one are taken on any surface, at any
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

    Frama_C_make_unknown(text, EVA_TEXT_MAX);
    text[EVA_TEXT_MAX] = '\0';
    textResult = qrcode_initText(&qrcode, modules, EVA_VERSION, EVA_LEVEL, text);
    readAnyModule(&qrcode);

    /* Byte mode marked as UTF-8: the designator ahead of the data. */
    utf8Result = qrcode_initBytesWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, data, length,
                                      QRCODE_OPTION_UTF8);
    readAnyModule(&qrcode);

    /* Refusals: a level above 3, and a version past the range (or below it,
     * where the range does not start at 1). */
    refusedResult = qrcode_initBytes(&qrcode, modules, EVA_VERSION, badLevel, data, length);
    refusedResult |= qrcode_initText(&qrcode, modules, badVersion, EVA_LEVEL & 3u, text);
    refusedResult |= qrcode_initTextWith(&qrcode, modules, EVA_VERSION, EVA_LEVEL, text,
                                         (uint8_t)Frama_C_interval(2, 255));
#if QRCODE_MIN_VERSION > 1
    refusedResult |= qrcode_initBytes(&qrcode, modules,
                                      (uint8_t)Frama_C_interval(1, QRCODE_MIN_VERSION - 1),
                                      EVA_LEVEL & 3u, data, length);
#endif
    readAnyModule(&qrcode);
    refusedRectsResult = takeAnyRects(&qrcode);

    (void)qrcode_getBufferSize((uint8_t)Frama_C_interval(0, 255));
    (void)qrcode_getCapacity((uint8_t)Frama_C_interval(0, 255), (uint8_t)Frama_C_interval(0, 255),
                             (uint8_t)Frama_C_interval(0, 255), (uint8_t)Frama_C_interval(0, 255));
    (void)qrcode_getMode(data, length);
    return 0;
}
