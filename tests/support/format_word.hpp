// SPDX-License-Identifier: MIT
// Reads the two copies of the 15-bit format word back out of a symbol,
// through any module predicate isDark(x, y).
#pragma once

#include <cstdint>

namespace qrtest {

// Around the top-left finder: column 8 downwards, then row 8 leftwards,
// passing over the timing modules.
template <typename IsDark>
uint16_t readFormatWord(IsDark isDark) {
    uint16_t bits = 0;
    auto put = [&](int i, int x, int y) {
        if (isDark(x, y)) bits = static_cast<uint16_t>(bits | (1u << i));
    };
    for (int i = 0; i <= 5; i++) put(i, 8, i);
    put(6, 8, 7);
    put(7, 8, 8);
    put(8, 7, 8);
    for (int i = 9; i < 15; i++) put(i, 14 - i, 8);
    return bits;
}

// The second copy: row 8 from the right edge, then the bottom of column 8.
template <typename IsDark>
uint16_t readFormatWordCopy(IsDark isDark, int side = 29) {
    uint16_t bits = 0;
    for (int i = 0; i < 8; i++)
        if (isDark(side - 1 - i, 8)) bits = static_cast<uint16_t>(bits | (1u << i));
    for (int i = 8; i < 15; i++)
        if (isDark(8, side - 15 + i)) bits = static_cast<uint16_t>(bits | (1u << i));
    return bits;
}

}  // namespace qrtest
