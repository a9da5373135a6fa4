// SPDX-License-Identifier: MIT
// SerialPrint: encodes a text with Tamsel and prints the symbol over the
// serial port (115200 baud) as text: between the lines "TAMSEL BEGIN" and
// "TAMSEL END", one line per row of modules, quiet zone included, "##" for a
// dark module and two spaces for a light one. A phone reads it off the Serial
// Monitor's window.

#include <tamsel.h>

// An upper-case URL: all of it is in the alphanumeric set (0-9 A-Z space
// $%*+-./:), which packs 5.5 bits a character instead of 8.
static const char TEXT[] = "HTTPS://EXAMPLE.COM/TAMSEL";

// Light modules every symbol needs around it so that a reader finds it.
static const int QUIET_ZONE = 4;

// The grid buffer, sized for the largest version of the built range. Static,
// so that it is not on the stack beside the encoder's own working storage.
static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];

static bool darkAt(const QRCode *qrcode, int x, int y) {
  return x >= 0 && y >= 0 && x < qrcode->size && y < qrcode->size &&
         qrcode_getModule(qrcode, (uint8_t)x, (uint8_t)y);
}

void setup() {
  Serial.begin(115200);

  QRCode qrcode;
  unsigned long start = millis();
  // Version 0: the smallest version of the built range that holds the text.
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
