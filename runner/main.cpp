// SPDX-License-Identifier: MIT
// run-tests: encodes twelve cases with both encoders and compares the symbols.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "QrCode.hpp"
#include "check.hpp"
#include "tamsel.h"

namespace {

// Runs each level and text through the reference encoder and then the compact one, at the single
// version the compact encoder is built for, and counts the cases where check finds no difference.
// Processor time is summed separately for the two encoders, and the comparison falls outside both
// measurements. Mismatches are printed as they occur, followed by the tally and the two sums.
constexpr int FIXED_SIDE = QRCODE_FIXED_VERSION * 4 + 17;
// One bit per module, rounded up to whole bytes: a side of 29 gives 841 modules and (841 + 7) / 8
// = 106 bytes.
constexpr std::size_t GRID_BYTES = (FIXED_SIDE * FIXED_SIDE + 7) / 8;

// One text per mode: alphanumeric, byte (because of the lower-case letters) and numeric.
const char* const TEXTS[3] = {"HELLO", "Hello", "1234"};

}  // namespace

int main() {
    std::int32_t passed = 0;
    std::int32_t total = 0;
    std::uint64_t referenceTime = 0;
    std::uint64_t compactTime = 0;
    // The order must follow the compact encoder's ecc numbers, because one index selects the level
    // for both.
    const tessel::QrCode::Ecc* const levels[4] = {
        &tessel::QrCode::Ecc::LOW, &tessel::QrCode::Ecc::MEDIUM,
        &tessel::QrCode::Ecc::QUARTILE, &tessel::QrCode::Ecc::HIGH};
    QRCode record;

    for (std::int8_t version = 1; version <= 40; version++) {
        // The compact encoder is built for one version only.
        if (version != QRCODE_FIXED_VERSION)
            continue;
        for (std::int8_t level = 0; level < 4; level++) {
            for (std::int8_t textIndex = 0; textIndex < 3; textIndex++) {
                const char* const text = TEXTS[textIndex];

                std::clock_t start = std::clock();
                const tessel::QrCode reference =
                    tessel::QrCode::encodeText(text, version, *levels[level]);
                std::clock_t end = std::clock();
                referenceTime += static_cast<std::uint64_t>(end - start);

                start = std::clock();
                const std::uint16_t bytes = qrcode_getBufferSize(static_cast<std::uint8_t>(version));
                // The record keeps a pointer to this buffer, so check has to run before the
                // iteration ends.
                std::uint8_t grid[GRID_BYTES];
                if (bytes > sizeof grid)
                    std::abort();  // only the fixed version runs
                qrcode_initText(&record, grid, static_cast<std::uint8_t>(version),
                                static_cast<std::uint8_t>(level), text);
                end = std::clock();
                compactTime += static_cast<std::uint64_t>(end - start);

                const std::int32_t score = check(reference, &record);
                if (score != 0) {
                    std::printf("Failed test case: version=%d, ecc=%d, data=\"%s\", faliured=%d\n",
                                static_cast<int>(version), static_cast<int>(level), text,
                                static_cast<int>(score));
                } else {
                    passed++;
                }
                total++;
            }
        }
    }

    std::printf("Tests complete: %d passed (out of %d)\n", static_cast<int>(passed),
                static_cast<int>(total));
    // Both sums are in clock() ticks, CLOCKS_PER_SEC to the second.
    std::printf("Timing: Orvane=%" PRIu64 ", Tamsel=%" PRIu64 "\n", referenceTime, compactTime);
    return 0;
}
