// SPDX-License-Identifier: MIT
// The mask conditions and the four penalty rules read module by module, the
// plain way: an oracle for the fast masking and scoring of both encoders.
#pragma once

namespace qrtest {

// Whether mask 0 to 7 inverts the module at column x, row y.
inline bool maskInverts(int mask, int x, int y) {
    switch (mask) {
        case 0: return (x + y) % 2 == 0;
        case 1: return y % 2 == 0;
        case 2: return x % 3 == 0;
        case 3: return (x + y) % 3 == 0;
        case 4: return (x / 3 + y / 2) % 2 == 0;
        case 5: return (x * y) % 2 + (x * y) % 3 == 0;
        case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
        default: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
}

// The penalty of an n x n grid whose module (x, y) is dark when at(x, y).
template <typename At>
int plainPenalty(int n, At at) {
    int score = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (int a = 0; a < n; a++) {
            const auto m = [&](int b) { return pass == 0 ? at(b, a) : at(a, b); };
            int run = 1;
            unsigned window = m(0) ? 1u : 0u;
            for (int b = 1; b < n; b++) {
                run = m(b) == m(b - 1) ? run + 1 : 1;
                if (run == 5) score += 3;
                if (run > 5) score += 1;
                window = ((window << 1) & 0x7FF) | (m(b) ? 1u : 0u);
                if (b >= 10 && (window == 0x05D || window == 0x5D0)) score += 40;
            }
        }
    }
    int dark = 0;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const bool c = at(x, y);
            dark += c ? 1 : 0;
            if (x > 0 && y > 0 && c == at(x - 1, y) && c == at(x, y - 1) && c == at(x - 1, y - 1))
                score += 3;
        }
    }
    const int total = n * n;
    for (int k = 0; dark * 20 < (9 - k) * total || dark * 20 > (11 + k) * total; k++) score += 10;
    return score;
}

}  // namespace qrtest
