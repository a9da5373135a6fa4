// SPDX-License-Identifier: MIT
// Deterministic texts of a given length for each data mode, shared by the
// decoder tests of both encoders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "facts.hpp"

namespace qrtest {

inline std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + (i * 7 + 3) % 10);
    return s;
}

// All 45 characters of the alphanumeric set; starts with a letter, so that
// even a one-character text is not all digits.
inline std::string alphanumerics(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += kAlphanumericSet[(i * 11 + 10) % 45];
    return s;
}

// Bytes as they can stand in a failure message: printable ASCII as it is,
// every other byte (and the quote and backslash) as \xHH.
inline std::string escapeBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            out += static_cast<char>(b);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

inline std::string escaped(const std::string& text) {
    return escapeBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace qrtest
