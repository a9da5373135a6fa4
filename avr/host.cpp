// SPDX-License-Identifier: MIT
// Host twin of the device harness: encodes the same cases with the host build
// of the compact encoder and prints the C and G lines exactly as the firmware
// does, plus one N line per case naming it for the comparison's messages.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cases.h"
#include "tamsel.h"

namespace {

const char *levelName(std::uint8_t ecc) {
    static const char *const NAMES[] = {"LOW", "MEDIUM", "QUARTILE", "HIGH"};
    return ecc < 4 ? NAMES[ecc] : "?";
}

void printName(unsigned index, const HarnessCase &c, const char *text) {
    std::printf("N %u %s ", index, levelName(c.ecc));
    switch (c.text) {
    case TEXT_DIGITS: std::printf("%u digits\n", unsigned{c.length}); break;
    case TEXT_ALPHANUMERIC: std::printf("%u alphanumeric characters\n", unsigned{c.length}); break;
    case TEXT_BYTES: std::printf("%u bytes\n", unsigned{c.length}); break;
    default: std::printf("\"%s\"\n", text); break;
    }
}

}  // namespace

int main() {
    for (unsigned i = 0; i < HARNESS_CASE_COUNT; ++i) {
        const HarnessCase &c = HARNESS_CASES[i];
        char text[HARNESS_TEXT_CAPACITY];
        harnessMakeText(c, text);

        QRCode record;
        std::uint8_t grid[106];
        std::memset(&record, 0xEE, sizeof record);
        std::memset(grid, 0x5A, sizeof grid);
        int rc = qrcode_initText(&record, grid, QRCODE_FIXED_VERSION, c.ecc, text);

        printName(i, c, text);
        std::printf("C %u rc=%d version=%u size=%u ecc=%u mode=%u mask=%u modules=%s\n", i, rc,
                    unsigned{record.version}, unsigned{record.size}, unsigned{record.ecc},
                    unsigned{record.mode}, unsigned{record.mask},
                    record.modules == grid ? "grid" : "other");
        std::printf("G %u ", i);
        for (std::uint8_t b : grid) std::printf("%02X", unsigned{b});
        std::printf("\n");
    }
    return 0;
}
