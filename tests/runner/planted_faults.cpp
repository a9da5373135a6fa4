// SPDX-License-Identifier: MIT
// Test double of the compact encoder for run-tests-planted-faults: the real
// encoder draws every case, then four cases get a planted fault
// (planted_faults.hpp), so that run-tests must report them.
//
// Seam: the program is linked with --wrap for qrcode_initText (by its link
// name, INIT_TEXT_SYMBOL from the build). The linker sends runner/main.cpp's
// calls of it to __wrap_<symbol>, defined here, and resolves __real_<symbol>
// to the product's own function in the unchanged version-3 library that
// run-tests links. run-tests itself is linked without the option and without
// this file.
#include <cstdint>
#include <cstring>

#include "planted_faults.hpp"
#include "tamsel.h"

extern "C" decltype(qrcode_initText) realInitText __asm__("__real_" INIT_TEXT_SYMBOL);
extern "C" decltype(qrcode_initText) plantedInitText __asm__("__wrap_" INIT_TEXT_SYMBOL);

namespace {

// Module (x, y) is bit y * size + x of the grid, 0x80 first (tamsel.h).
void flip(QRCode* qrcode, int x, int y) {
    const int bit = y * qrcode->size + x;
    qrcode->modules[bit >> 3] ^= static_cast<std::uint8_t>(0x80 >> (bit & 7));
}

}  // namespace

std::int8_t plantedInitText(QRCode* qrcode, std::uint8_t* modules, std::uint8_t version,
                            std::uint8_t ecc, const char* data) {
    using namespace qrtest::planted;
    const bool hello = std::strcmp(data, "Hello") == 0;
    const bool upperHello = std::strcmp(data, "HELLO") == 0;
    const bool digits = std::strcmp(data, "1234") == 0;

    if (ecc == QRCODE_ECC_QUARTILE && digits) {
        qrcode->size = 0;
        return -1;
    }
    const std::uint8_t level =
        ecc == QRCODE_ECC_QUARTILE && upperHello ? HELLO_QUARTILE_ENCODED_AT : ecc;
    const std::int8_t result = realInitText(qrcode, modules, version, level, data);
    if (ecc == QRCODE_ECC_LOW && hello) {
        for (const auto& f : HELLO_LOW_FLIPS)
            flip(qrcode, f[0], f[1]);
    }
    if (ecc == QRCODE_ECC_HIGH && digits)
        flip(qrcode, DIGITS_HIGH_FLIP[0], DIGITS_HIGH_FLIP[1]);
    return result;
}
