// SPDX-License-Identifier: MIT
// The faults that run-tests-planted-faults draws into four of its twelve
// cases; the double plants them, the failure-report test predicts their lines.
#pragma once

#include <cstdint>

namespace qrtest::planted {

// Case 2 (LOW, "Hello"): these modules, as (x, y), are flipped after encoding.
constexpr int HELLO_LOW_FLIPS[3][2] = {{0, 0}, {28, 28}, {13, 17}};

// Case 7 (QUARTILE, "HELLO") is encoded at this level instead.
constexpr std::uint8_t HELLO_QUARTILE_ENCODED_AT = 3;  // HIGH

// Case 9 (QUARTILE, "1234") is refused: -1, record size 0, grid untouched.

// Case 12 (HIGH, "1234"): this one module is flipped after encoding.
constexpr int DIGITS_HIGH_FLIP[2] = {4, 25};

}  // namespace qrtest::planted
