// SPDX-License-Identifier: MIT
// SerialPrint: encodes a URL with Tamsel and prints the symbol over the
// serial port (115200 baud) as text: between the lines "TAMSEL BEGIN" and
// "TAMSEL END", one line per row of modules, quiet zone included, "##" for a
// dark module and two spaces for a light one. A phone reads it off the Serial
// Monitor's window.

#include <string.h>
#include <tamsel.h>

// A lower-case URL with a query goes in byte mode, 8 bits a byte: 66 bytes
// here, more than version 3 holds (42 at level M), so it takes version 5.
static const char TEXT[] = "https://example.com/tamsel/devices/sensor-0042/status?unit=celsius";

// Light modules every symbol needs around it so that a reader finds it.
static const int QUIET_ZONE = 4;

// The library encodes any version from 1 to 40; this sketch allows up to
// version 6 (41 x 41 modules), whose grid buffer takes 211 of the Uno's 2,048
// bytes of RAM. Static, so that it is not on the stack beside the encoder's
// own working storage.
#define LARGEST_VERSION (QRCODE_MAX_VERSION < 6 ? QRCODE_MAX_VERSION : 6)
static uint8_t modules[QRCODE_BUFFER_SIZE(LARGEST_VERSION)];

static bool darkAt(const QRCode *qrcode, int x, int y) {
  return x >= 0 && y >= 0 && x < qrcode->size && y < qrcode->size &&
         qrcode_getModule(qrcode, (uint8_t)x, (uint8_t)y);
}

void setup() {
  Serial.begin(115200);

  // Version 0 takes the smallest version that holds the text, which is at
  // most LARGEST_VERSION if the text fits that one: ask first, so the
  // encoder never needs more than this buffer.
  uint16_t length = (uint16_t)strlen(TEXT);
  uint8_t mode = (uint8_t)qrcode_getMode((const uint8_t *)TEXT, length);
  if (length > qrcode_getCapacity(LARGEST_VERSION, QRCODE_ECC_MEDIUM, mode, 0)) {
    Serial.println(F("TAMSEL the text does not fit"));
    return;
  }
  QRCode qrcode;
  unsigned long start = millis();
  int8_t result = qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, QRCODE_ECC_MEDIUM, TEXT);
  unsigned long elapsed = millis() - start;
  if (result != 0) {
    Serial.println(F("TAMSEL the text does not fit"));
    return;
  }

  Serial.print(F("Version "));
  Serial.print(qrcode.version);
  Serial.print(F(", mask "));
  Serial.print(qrcode.mask);
  Serial.print(F(", encoded in "));
  Serial.print(elapsed);
  Serial.println(F(" ms"));

  Serial.println(F("TAMSEL BEGIN"));
  for (int y = -QUIET_ZONE; y < qrcode.size + QUIET_ZONE; y++) {
    for (int x = -QUIET_ZONE; x < qrcode.size + QUIET_ZONE; x++)
      Serial.print(darkAt(&qrcode, x, y) ? F("##") : F("  "));
    Serial.println();
  }
  Serial.println(F("TAMSEL END"));
}

void loop() {}
