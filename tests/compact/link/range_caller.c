/* SPDX-License-Identifier: MIT */
/*
 * A C caller of every function of tamsel.h, built by tests/compact/interface.cmake with
 * some version range and linked with a library built for some range: it
 * must link only when the two ranges are the same. Run, it checks that it
 * got the library it was built for.
 *
 * Built with AS_BINDING, it is a caller that declares the record and the
 * functions itself under their plain names, as a binding from another
 * language does: only the default build answers to those.
 */
#include <stdio.h>
#include <string.h>

#ifndef AS_BINDING
#include "tamsel.h"
#else
#include <stdbool.h>
#include <stdint.h>
typedef struct QRCode {
    uint8_t version, size, ecc, mode, mask;
    uint8_t *modules;
} QRCode;
uint16_t qrcode_getBufferSize(uint8_t version);
int8_t qrcode_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const char *data);
int8_t qrcode_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                        const uint8_t *data, uint16_t length);
int8_t qrcode_initTextWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                           const char *data, uint8_t options);
int8_t qrcode_initBytesWith(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                            const uint8_t *data, uint16_t length, uint8_t options);
bool qrcode_getModule(const QRCode *qrcode, uint8_t x, uint8_t y);
uint16_t qrcode_getCapacity(uint8_t version, uint8_t ecc, uint8_t mode, uint8_t options);
int8_t qrcode_getMode(const uint8_t *data, uint16_t length);
#define QRCODE_MAX_VERSION 3 /* the plain names are the default build's */
#define QRCODE_MAX_BUFFER_SIZE 106
#endif

int main(void) {
    static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];
    static const uint8_t bytes[] = {'h', 'i'};
    QRCode qrcode;
    int ok = qrcode_getBufferSize(0) == sizeof modules;
    ok = ok && qrcode_initText(&qrcode, modules, 0, 1, "HELLO") == 0 &&
         qrcode_getModule(&qrcode, 0, 0);
    ok = ok && qrcode_initBytes(&qrcode, modules, 0, 1, bytes, sizeof bytes) == 0;
    ok = ok && qrcode_initTextWith(&qrcode, modules, 0, 1, "hi", 1) == 0;
    ok = ok && qrcode_initBytesWith(&qrcode, modules, 0, 1, bytes, sizeof bytes, 1) == 0;
    ok = ok && qrcode_getMode(bytes, sizeof bytes) == 2 && qrcode_getCapacity(0, 0, 2, 0) != 0;
    printf("%s: a caller built for versions up to %d\n", ok ? "ok" : "FAILED", QRCODE_MAX_VERSION);
    return ok ? 0 : 1;
}
