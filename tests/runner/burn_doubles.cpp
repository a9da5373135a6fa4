// SPDX-License-Identifier: MIT
// Test doubles for run-tests-burn: both encoders and check's module reads
// behave as the product's, and the one RUN_TESTS_BURN_IN names also spends a
// known amount of processor time per case (burn.hpp), so that the test sees
// which timing window, if any, encloses it.
//
// Seam: the program is linked with --wrap for qrcode_initText (by its link
// name, INIT_TEXT_SYMBOL from the build), qrcode_getModule and
// tessel::QrCode::encodeText (by its mangled name, ENCODE_TEXT_SYMBOL). The linker sends runner/main.cpp's calls
// of each to __wrap_<symbol>, defined here, and resolves __real_<symbol> to
// the product's own definition in the unchanged libraries; a wrong name fails
// the link. run-tests itself is linked without the option and without this file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "QrCode.hpp"
#include "burn.hpp"
#include "tamsel.h"

extern "C" decltype(qrcode_initText) realInitText __asm__("__real_" INIT_TEXT_SYMBOL);
extern "C" decltype(qrcode_initText) burningInitText __asm__("__wrap_" INIT_TEXT_SYMBOL);
extern "C" decltype(qrcode_getModule) realGetModule __asm__("__real_qrcode_getModule");
extern "C" decltype(qrcode_getModule) burningGetModule __asm__("__wrap_qrcode_getModule");
tessel::QrCode realEncodeText(const char* text, int version, const tessel::QrCode::Ecc& level)
    __asm__("__real_" ENCODE_TEXT_SYMBOL);
tessel::QrCode burningEncodeText(const char* text, int version, const tessel::QrCode::Ecc& level)
    __asm__("__wrap_" ENCODE_TEXT_SYMBOL);

namespace {

bool burnsIn(const char* place) {
    const char* const chosen = std::getenv("RUN_TESTS_BURN_IN");
    return chosen != nullptr && std::strcmp(chosen, place) == 0;
}

// A busy loop until clock() has advanced by the case's share.
void spendProcessorTime() {
    const std::clock_t ticks =
        static_cast<std::clock_t>(qrtest::burn::MILLISECONDS_PER_CASE * CLOCKS_PER_SEC / 1000);
    const std::clock_t start = std::clock();
    if (start == static_cast<std::clock_t>(-1))
        std::abort();  // no processor clock: the test would wait for ever
    while (std::clock() - start < ticks) {
    }
}

}  // namespace

tessel::QrCode burningEncodeText(const char* text, int version, const tessel::QrCode::Ecc& level) {
    if (burnsIn("reference"))
        spendProcessorTime();
    return realEncodeText(text, version, level);
}

std::int8_t burningInitText(QRCode* qrcode, std::uint8_t* modules, std::uint8_t version,
                            std::uint8_t ecc, const char* data) {
    if (burnsIn("compact"))
        spendProcessorTime();
    return realInitText(qrcode, modules, version, ecc, data);
}

bool burningGetModule(const QRCode* qrcode, std::uint8_t x, std::uint8_t y) {
    // check reads (0, 0) once per case; the other reads stay cheap.
    if (x == 0 && y == 0 && burnsIn("check"))
        spendProcessorTime();
    return realGetModule(qrcode, x, y);
}
