/* SPDX-License-Identifier: MIT */
/* The sweep driver is compiled once for every build, so it cannot carry a
 * build's range in the link names of the functions that write (tamsel.h).
 * This file is compiled with the range of the build it is linked with and
 * passes the driver's calls on. */
#include "tamsel.h"

int8_t sweep_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                      const char *data);
int8_t sweep_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const uint8_t *data, uint16_t length);

int8_t sweep_initText(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                      const char *data) {
    return qrcode_initText(qrcode, modules, version, ecc, data);
}

int8_t sweep_initBytes(QRCode *qrcode, uint8_t *modules, uint8_t version, uint8_t ecc,
                       const uint8_t *data, uint16_t length) {
    return qrcode_initBytes(qrcode, modules, version, ecc, data, length);
}
