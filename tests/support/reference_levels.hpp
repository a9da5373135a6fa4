// SPDX-License-Identifier: MIT
// The levels as the reference encoder takes them, indexed LOW to HIGH as the
// compact record numbers them.
#pragma once

#include "QrCode.hpp"

namespace qrtest {

inline const tessel::QrCode::Ecc* const kReferenceLevels[4] = {
    &tessel::QrCode::Ecc::LOW, &tessel::QrCode::Ecc::MEDIUM, &tessel::QrCode::Ecc::QUARTILE,
    &tessel::QrCode::Ecc::HIGH};

inline const tessel::QrCode::Ecc& referenceLevel(int level) { return *kReferenceLevels[level]; }

}  // namespace qrtest
