// SPDX-License-Identifier: MIT
// Largest text of each data mode at a version and level, as the reference
// encoder counts it: the longest one-segment text whose bits, header
// included, fit the version's data codewords. Shared by the version sweep and
// the README's version table.
#pragma once

#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"

namespace qrversions {

enum DataMode { NUMERIC = 0, ALPHANUMERIC = 1, BYTE = 2 };  // the compact record's numbering

inline const tessel::QrCode::Ecc& referenceLevel(int level) {
    static const tessel::QrCode::Ecc* const LEVELS[4] = {
        &tessel::QrCode::Ecc::LOW, &tessel::QrCode::Ecc::MEDIUM, &tessel::QrCode::Ecc::QUARTILE,
        &tessel::QrCode::Ecc::HIGH};
    return *LEVELS[level];
}

// A segment of n characters of the mode; the characters do not change its bit count.
inline tessel::QrSegment segmentOfLength(DataMode mode, int n) {
    switch (mode) {
    case NUMERIC: return tessel::QrSegment::makeNumeric(std::string(n, '7').c_str());
    case ALPHANUMERIC: return tessel::QrSegment::makeAlphanumeric(std::string(n, 'Q').c_str());
    default: return tessel::QrSegment::makeBytes(std::vector<std::uint8_t>(n, 0xA5));
    }
}

inline bool fits(DataMode mode, int n, int version, int level) {
    const int bits = tessel::QrSegment::getTotalBits({segmentOfLength(mode, n)}, version);
    return bits != -1 &&
           bits <= tessel::QrCode::getNumDataCodewords(version, referenceLevel(level)) * 8;
}

// Bisection over the length: whether n characters fit only gets worse with n.
inline int capacity(DataMode mode, int version, int level) {
    int fitting = 0, tooLong = 8000;  // 7089 digits at version 40, LOW is the most there is
    while (tooLong - fitting > 1) {
        const int middle = (fitting + tooLong) / 2;
        (fits(mode, middle, version, level) ? fitting : tooLong) = middle;
    }
    return fitting;
}

}  // namespace qrversions
