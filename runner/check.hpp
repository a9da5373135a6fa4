// SPDX-License-Identifier: MIT
// Module-by-module comparison of a reference symbol with a compact record.
// Defined in an unnamed namespace: internal to each file that includes it.
#pragma once

#include <cstdint>

#include "QrCode.hpp"
#include "tamsel.h"

namespace {

// 0 when the symbols agree over the symbol and a light border of 4 modules;
// otherwise the number of differing positions, plus 0x100000 if the sizes
// differ (the area never holds that many positions).
std::int32_t check(const tessel::QrCode& reference, const QRCode* compact) {
    std::int32_t score = 0;
    if (reference.size != static_cast<int>(compact->size))
        score += 0x100000;
    for (int y = -4; y < reference.size + 4; y++) {
        for (int x = -4; x < reference.size + 4; x++) {
            const bool a = reference.getModule(x, y) != 0;
            // -4 to -1 arrive as 252 to 255, which lie outside the symbol.
            const bool b = qrcode_getModule(compact, static_cast<std::uint8_t>(x),
                                            static_cast<std::uint8_t>(y));
            if (a != b)
                score++;
        }
    }
    return score;
}

}  // namespace
