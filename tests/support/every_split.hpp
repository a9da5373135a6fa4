// SPDX-License-Identifier: MIT
// Every segmentation of a text into numeric, alphanumeric and byte segments,
// from the published packing alone: the fewest bits and, among those, the
// split whose decisions come first. An oracle shared by the reference's and
// the compact encoder's tests of the fewest bits.
#ifndef QR_TEST_EVERY_SPLIT_HPP
#define QR_TEST_EVERY_SPLIT_HPP

#include <climits>
#include <cstddef>
#include <string>

namespace qrtest {

// A split as the tie rule reads it: one decision per character, 0 to go on
// with the segment, 1, 2, 3 to start a numeric, alphanumeric, byte one.
struct Split {
    long long bits = LLONG_MAX;
    std::string decisions;
};

// The mode a character class allows, and the bits of a segment of n
// characters from the published packing: 10 bits per 3 digits (4 or 7 for
// the rest), 11 per 2 characters (6 for one), 8 per byte.
inline bool allows(int mode, char c) {
    const bool digit = c >= '0' && c <= '9';
    const bool alnum =
        digit || (c >= 'A' && c <= 'Z') || std::string(" $%*+-./:").find(c) != std::string::npos;
    return mode == 0 ? digit : mode == 1 ? alnum : true;
}
inline long long segmentBits(int mode, int n, int version) {
    const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    static const int widths[3][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}};
    const long long data = mode == 0   ? 10LL * (n / 3) + (n % 3 == 0   ? 0
                                                           : n % 3 == 1 ? 4
                                                                        : 7)
                           : mode == 1 ? 11LL * (n / 2) + 6 * (n % 2)
                                       : 8LL * n;
    return 4 + widths[mode][group] + data;
}
inline std::string decisionsOf(int mode, int n) {
    return std::string(1, static_cast<char>('1' + mode)) +
           std::string(static_cast<std::size_t>(n - 1), '0');
}

// Every segmentation, adjacent segments of one mode included: the fewest
// bits, and among those the first in the decisions' order.
inline void everySplit(const std::string &text, std::size_t at, int version, long long bits,
                       std::string &decisions, Split &best) {
    if (at == text.size()) {
        if (bits < best.bits || (bits == best.bits && decisions < best.decisions))
            best = {bits, decisions};
        return;
    }
    for (int mode = 0; mode < 3; ++mode) {
        for (std::size_t end = at + 1; end <= text.size() && allows(mode, text[end - 1]); ++end) {
            const int n = static_cast<int>(end - at);
            const std::size_t mark = decisions.size();
            decisions += decisionsOf(mode, n);
            everySplit(text, end, version, bits + segmentBits(mode, n, version), decisions, best);
            decisions.resize(mark);
        }
    }
}

} // namespace qrtest

#endif
