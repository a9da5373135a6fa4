// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tessel {

// A run of input in one encoding mode, already turned into its data bits.
class QrSegment final {
public:
    // Mode indicator and the widths of the character-count field.
    class Mode final {
    public:
        static const Mode NUMERIC;
        static const Mode ALPHANUMERIC;
        static const Mode BYTE;
        static const Mode KANJI;
        static const Mode ECI;  // no character count: the designator is the whole segment
        // No character count: position, count and parity are the whole segment.
        static const Mode STRUCTURED_APPEND;

        const int modeBits;

        // Width of the count field at a version; throws for versions outside 1 to 40.
        int numCharCountBits(int version) const;

    private:
        // Widths for versions 1-9, 10-26 and 27-40.
        const std::array<int, 3> charCountBits;

        Mode(int modeBits, int cc1to9, int cc10to26, int cc27to40);
    };

    static QrSegment makeBytes(const std::vector<std::uint8_t>& data);
    static QrSegment makeNumeric(const char* digits);
    static QrSegment makeAlphanumeric(const char* text);
    // An ECI designator for the assignment number (0 to 999999; 26 is UTF-8),
    // which sets how a reader takes the bytes of the segments after it.
    static QrSegment makeEci(long assignVal);
    // The header of symbol `index` (0 to total - 1) of `total` (1 to 16) that
    // together hold one message, with the XOR of all the message's bytes;
    // throws "Value out of range" outside those ranges.
    static QrSegment makeStructuredAppend(int index, int total, std::uint8_t parity);
    static std::vector<QrSegment> makeSegments(const char* text);

    // The text as numeric, alphanumeric and byte segments in the fewest bits
    // at the version, count fields included (their widths change at versions
    // 10 and 27). Never more bits than the best single mode; the empty text
    // has no segment. Throws "Version number out of range".
    //
    // Tie rule, which any other encoder that splits a text must follow to
    // draw the same symbols: describe a split by one decision per character,
    // "continue the current segment" or "start a numeric / alphanumeric /
    // byte segment" (the first character always starts one). Among the
    // splits of the fewest bits, take the one whose decisions come first
    // when compared character by character from the start, in the order
    // continue, numeric, alphanumeric, byte. So a segment runs on as long as
    // the fewest bits allow, and where a new one may start in several modes
    // the earlier mode of that order wins.
    static std::vector<QrSegment> makeSegmentsOptimally(const char* text, int version);
    static std::vector<QrSegment> makeSegmentsOptimally(const std::vector<std::uint8_t>& data,
                                                        int version);
    static bool isNumeric(const char* text);
    static bool isAlphanumeric(const char* text);

    // Bits the segments take at a version, headers included; -1 when a count
    // does not fit its field or the total does not fit an int.
    static int getTotalBits(const std::vector<QrSegment>& segments, int version);

    const Mode mode;
    const int numChars;
    const std::vector<std::uint8_t> data;
    const int bitLength;

    QrSegment(const Mode& mode, int numChars, const std::vector<std::uint8_t>& data,
              int bitLength);
    // Takes the bytes over instead of copying them: for large segments.
    QrSegment(const Mode& mode, int numChars, std::vector<std::uint8_t>&& data, int bitLength);

private:
    // Values of the codes 0x20 to 0x5A in alphanumeric mode, -1 for none.
    static const std::array<std::int8_t, 59> ALPHANUMERIC_ENCODING_TABLE;

    static int alphanumericValue(char c);
};

}  // namespace tessel
