// SPDX-License-Identifier: MIT
// FramebufferPrint: draws a symbol, centred, into the framebuffer of a
// 128 x 64 SSD1306-class OLED (pages of 8 rows, one byte a column, least
// significant bit at the top), then prints the frame over the serial port
// (115200 baud) as a plain PBM image between the lines "TAMSEL FRAME" and
// "TAMSEL END": save those lines as frame.pbm to look at it. With a display
// attached, send the 1,024 bytes of `frame` to it instead.

#include <string.h>
#include <tamsel.h>

// An upper-case URL: all of it is in the alphanumeric set (0-9 A-Z space
// $%*+-./:), which packs 5.5 bits a character instead of 8.
static const char TEXT[] = "HTTPS://EXAMPLE.COM/TAMSEL";

static const uint16_t WIDTH = 128;
static const uint16_t HEIGHT = 64;

// At 1 pixel a module, 64 rows hold a symbol of up to version 9 (53 modules)
// with its quiet zone: the grid buffer is sized for that, 352 bytes, beside
// the 1,024 of the frame. Static, so that neither is on the stack beside the
// encoder's working storage.
#define LARGEST_VERSION (QRCODE_MAX_VERSION < 9 ? QRCODE_MAX_VERSION : 9)
static uint8_t modules[QRCODE_BUFFER_SIZE(LARGEST_VERSION)];
static uint8_t frame[WIDTH * HEIGHT / 8];

void setup() {
  Serial.begin(115200);

  // Version 0 takes the smallest version that holds the text: at most
  // LARGEST_VERSION if the text fits that one, so ask first.
  uint16_t length = (uint16_t)strlen(TEXT);
  uint8_t mode = (uint8_t)qrcode_getMode((const uint8_t *)TEXT, length);
  QRCode qrcode;
  if (length > qrcode_getCapacity(LARGEST_VERSION, QRCODE_ECC_MEDIUM, mode, 0) ||
      qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, QRCODE_ECC_MEDIUM, TEXT) != 0) {
    Serial.println(F("TAMSEL the text does not fit"));
    return;
  }
  // The largest whole number of pixels a module at which the symbol and its
  // quiet zone fit the screen: 1 for versions 2 to 9 on 64 rows.
  uint8_t scale = qrcode_getScaleToFit(&qrcode, WIDTH, HEIGHT, QRCODE_QUIET_ZONE);
  int16_t side = (int16_t)QRCODE_DRAWN_SIDE(qrcode.size, scale, QRCODE_QUIET_ZONE);

  // A set bit lights an OLED pixel: dark modules are clear bits, and the
  // quiet zone is lit.
  QRCodeSurface display = {frame, WIDTH, HEIGHT, WIDTH, 0, sizeof frame};
  memset(frame, 0x00, sizeof frame);
  unsigned long start = micros();
  qrcode_drawPages(&qrcode, &display, (int16_t)((WIDTH - side) / 2), (int16_t)((HEIGHT - side) / 2),
                   scale, QRCODE_QUIET_ZONE);
  unsigned long elapsed = micros() - start;

  Serial.print(F("Version "));
  Serial.print(qrcode.version);
  Serial.print(F(", scale "));
  Serial.print(scale);
  Serial.print(F(", drawn in "));
  Serial.print(elapsed);
  Serial.println(F(" us"));

  // PBM: 1 is black, an unlit pixel.
  Serial.println(F("TAMSEL FRAME"));
  Serial.println(F("P1"));
  Serial.print(WIDTH);
  Serial.print(' ');
  Serial.println(HEIGHT);
  for (uint16_t y = 0; y < HEIGHT; y++) {
    for (uint16_t x = 0; x < WIDTH; x++)
      Serial.print((frame[(y / 8) * WIDTH + x] >> (y % 8)) & 1 ? '0' : '1');
    Serial.println();
  }
  Serial.println(F("TAMSEL END"));
}

void loop() {}
