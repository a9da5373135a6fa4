// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace tessel {

class QrSegment;

// A growable bit sequence; bit i is bit 7 - i % 8 of byte i / 8.
class BitBuffer final {
public:
    BitBuffer();

    int getBitLength() const;
    std::vector<std::uint8_t> getBytes() const;

    // Appends the low count bits of value, most significant first.
    void appendBits(std::uint32_t value, int count);
    // Appends the segment's data bits.
    void appendData(const QrSegment& segment);

private:
    std::vector<std::uint8_t> data;
    int bitLength;
};

}  // namespace tessel
