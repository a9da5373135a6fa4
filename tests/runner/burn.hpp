// SPDX-License-Identifier: MIT
// What run-tests-burn spends, where the environment variable RUN_TESTS_BURN_IN
// says: "reference" (inside each tessel::QrCode::encodeText), "compact"
// (inside each qrcode_initText) or "check" (inside check's first
// qrcode_getModule of each case). Unset: nothing.
#pragma once

namespace qrtest::burn {

// Processor time, by clock(), spent at the chosen place once per case.
constexpr long MILLISECONDS_PER_CASE = 20;
constexpr int CASES = 12;

}  // namespace qrtest::burn
