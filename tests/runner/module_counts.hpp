// SPDX-License-Identifier: MIT
// Module counts of reference symbols, from which the runner tests work out
// the scores check must report.
#pragma once

#include "QrCode.hpp"

namespace qrtest {

inline int darkModules(const tessel::QrCode& qr) {
    int dark = 0;
    for (int y = 0; y < qr.size; y++) {
        for (int x = 0; x < qr.size; x++)
            dark += qr.getModule(x, y);
    }
    return dark;
}

inline int differingModules(const tessel::QrCode& a, const tessel::QrCode& b) {
    int differing = 0;
    for (int y = 0; y < a.size; y++) {
        for (int x = 0; x < a.size; x++)
            differing += a.getModule(x, y) != b.getModule(x, y);
    }
    return differing;
}

}  // namespace qrtest
