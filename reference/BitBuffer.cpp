// SPDX-License-Identifier: MIT
#include "BitBuffer.hpp"

#include <climits>
#include <cstddef>

#include "QrSegment.hpp"

namespace tessel {

BitBuffer::BitBuffer() : data(), bitLength(0) {}

int BitBuffer::getBitLength() const {
    return bitLength;
}

// Returns a copy; when the length is not a multiple of 8, the last byte's unused low bits are 0.
std::vector<std::uint8_t> BitBuffer::getBytes() const {
    return data;
}

// Both checks come before any change, so a throw leaves the buffer as it was. Testing count < 32
// first avoids an undefined shift by 32.
void BitBuffer::appendBits(std::uint32_t value, int count) {
    if (count < 0 || count > 32 || (count < 32 && (value >> count) != 0))
        throw "Value out of range";
    // The length is an int: refuse what would carry it past the range.
    if (count > INT_MAX - bitLength)
        throw "Value out of range";
    // Rounds up to whole bytes: 4 bits held plus 8 new give (12 + 7) / 8 = 2. Added bytes are
    // zero, which the OR below needs.
    data.resize((static_cast<std::size_t>(bitLength) + static_cast<std::size_t>(count) + 7) / 8);
    for (int i = count - 1; i >= 0; i--, bitLength++) {
        const std::uint32_t bit = (value >> i) & 1u;
        data.at(static_cast<std::size_t>(bitLength) >> 3) |=
            static_cast<std::uint8_t>(bit << (7 - (bitLength & 7)));
    }
}

void BitBuffer::appendData(const QrSegment& segment) {
    if (segment.bitLength > INT_MAX - bitLength)
        throw "Value out of range";
    data.resize((static_cast<std::size_t>(bitLength) +
                 static_cast<std::size_t>(segment.bitLength) + 7) / 8);
    // Source and target can be aligned differently: at length 10, source bit 0 lands in byte 1,
    // shifted left by 5.
    for (int i = 0; i < segment.bitLength; i++, bitLength++) {
        const unsigned bit =
            (segment.data.at(static_cast<std::size_t>(i) >> 3) >> (7 - (i & 7))) & 1u;
        data.at(static_cast<std::size_t>(bitLength) >> 3) |=
            static_cast<std::uint8_t>(bit << (7 - (bitLength & 7)));
    }
}

}  // namespace tessel
