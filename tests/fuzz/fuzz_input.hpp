// SPDX-License-Identifier: MIT
// Turns a fuzzer's byte string into the arguments of one call after another.
// Running out of input is not an error: every read then yields zeros, so any
// prefix of an interesting input is itself a valid, shorter input.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "facts.hpp"

namespace qrtest {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

    bool empty() const { return n_ == 0; }

    std::uint8_t u8() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    std::uint16_t u16() {
        const unsigned hi = u8();  // two statements: operand order is unspecified
        return static_cast<std::uint16_t>((hi << 8) | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t hi = u16();
        return (hi << 16) | u16();
    }
    bool flag() { return (u8() & 1) != 0; }

    // Mostly a value in [lo, hi]; now and then one of the values that break
    // careless arithmetic: the int extremes, and the first values outside the range.
    int number(int lo, int hi) {
        const std::uint8_t b = u8();
        if (b >= 0xF0) {
            const int extremes[] = {INT_MIN, INT_MAX, -1, 0, lo - 1, hi + 1, INT_MIN + 1,
                                    INT_MAX - 1, lo, hi, INT_MAX / 2, INT_MIN / 2,
                                    1 << 16, 1 << 30, -(1 << 16)};
            if (b == 0xFF) return static_cast<int>(u32());
            return extremes[b - 0xF0];
        }
        const unsigned span = static_cast<unsigned>(static_cast<long long>(hi) - lo + 1);
        return static_cast<int>(lo + static_cast<long long>(u16() % span));
    }

    // A text of up to maxLength characters drawn from one alphabet; a short run
    // of input bytes is repeated, so long texts cost little input.
    std::string text(std::size_t maxLength) {
        static const char kDigits[] = "0123456789";
        static const char kAlnum[] = QRTEST_ALPHANUMERIC_SET;
        static const char kPrintable[] =
            " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
            "abcdefghijklmnopqrstuvwxyz{|}~";
        const std::uint8_t kind = u8() % 4;
        const std::size_t length = u16() % (maxLength + 1);
        const std::vector<std::uint8_t> chunk = run();
        std::string s(length, ' ');
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t c = chunk.empty() ? static_cast<std::uint8_t>(i) : chunk[i % chunk.size()];
            switch (kind) {
                case 0: s[i] = kDigits[c % 10]; break;
                case 1: s[i] = kAlnum[c % 45]; break;
                case 2: s[i] = kPrintable[c % (sizeof kPrintable - 1)]; break;
                default: s[i] = static_cast<char>(c == 0 ? 1 : c); break;  // any byte but NUL
            }
        }
        return s;
    }

    // Up to maxLength arbitrary bytes (NUL included), built the same way.
    std::vector<std::uint8_t> bytes(std::size_t maxLength) {
        const std::size_t length = u16() % (maxLength + 1);
        const std::vector<std::uint8_t> chunk = run();
        std::vector<std::uint8_t> out(length);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = chunk.empty() ? static_cast<std::uint8_t>(i * 37) : chunk[i % chunk.size()];
        return out;
    }

private:
    std::vector<std::uint8_t> run() {
        std::vector<std::uint8_t> chunk(u8() % 33);
        for (std::uint8_t& b : chunk) b = u8();
        return chunk;
    }

    const std::uint8_t* p_;
    std::size_t n_;
};

// A broken property: say which, then abort so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz property broken: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace qrtest
