// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QrSegment.hpp"

namespace tessel {

// Gives the unit tests access to the private stages; defined only by the tests.
struct QrCodeTestAccess;

// One finished QR Code symbol (model 2, versions 1 to 40).
class QrCode final {
public:
    // Error-correction level. Every level in use is one of the four constants.
    class Ecc final {
    public:
        static const Ecc LOW;
        static const Ecc MEDIUM;
        static const Ecc QUARTILE;
        static const Ecc HIGH;

        const int ordinal;     // 0 to 3, LOW to HIGH
        const int formatBits;  // the 2-bit level code of the format information

        // Symbols keep a reference to their level: no copies of the constants.
        Ecc(const Ecc&) = delete;
        Ecc& operator=(const Ecc&) = delete;

    private:
        Ecc(int ordinal, int formatBits);
    };

    // A symbol of exactly the given version, mask chosen automatically.
    static QrCode encodeText(const char* text, int version, const Ecc& level);
    // The smallest symbol that holds the bytes, at the highest level that still fits.
    static QrCode encodeBinary(const std::vector<std::uint8_t>& data, const Ecc& level);
    // The same with the mask given: 0 to 7, or -1 for the automatic choice;
    // "Invalid value" for any other.
    static QrCode encodeText(const char* text, int version, const Ecc& level, int mask);
    static QrCode encodeBinary(const std::vector<std::uint8_t>& data, const Ecc& level, int mask);

    // The text in the fewest bits (QrSegment::makeSegmentsOptimally) at the
    // smallest version of the range that holds them, level as given; "Data
    // too long" where none does, "Invalid value" for a bad range or mask.
    static QrCode encodeTextOptimally(const char* text, const Ecc& level, int firstVersion = 1,
                                      int lastVersion = 40, int mask = -1);
    // The bytes as one byte segment behind an ECI designator (0 to 999999;
    // "ECI assignment value out of range" outside), at the smallest version
    // of the range that holds them, level as given.
    static QrCode encodeEci(long designator, const std::vector<std::uint8_t>& data,
                            const Ecc& level, int firstVersion = 1, int lastVersion = 40,
                            int mask = -1);

    // Structured append: a message over 1 to 16 symbols of one version and
    // level. The whole message takes one mode, the first of numeric,
    // alphanumeric and byte that holds every byte; each symbol holds the
    // structured-append header and one segment of that mode, and every
    // symbol but the last as many characters as fit, the last the rest.
    // The number of symbols the message needs; "Data too long" past 16,
    // "Version number out of range" outside 1 to 40.
    static int getStructuredAppendCount(const std::vector<std::uint8_t>& data, int version,
                                        const Ecc& level);
    // The bytes of symbol `index`: offset into the message, and length.
    static std::pair<std::size_t, std::size_t> getStructuredAppendPart(
        const std::vector<std::uint8_t>& data, int version, const Ecc& level, int index);
    // Symbol `index` ("Value out of range" outside 0 to count - 1), or all of them.
    static QrCode encodeStructuredAppendPart(const std::vector<std::uint8_t>& data, int version,
                                             const Ecc& level, int index, int mask = -1);
    static std::vector<QrCode> encodeStructuredAppend(const std::vector<std::uint8_t>& data,
                                                      int version, const Ecc& level,
                                                      int mask = -1);

    static QrCode encodeSegments(const std::vector<QrSegment>& segments, const Ecc& level,
                                 int firstVersion = 1, int lastVersion = 40, int mask = -1,
                                 bool boostLevel = true);

    // Modules left for data and error correction, remainder bits included.
    static int getNumRawDataModules(int version);
    static int getNumDataCodewords(int version, const Ecc& level);

    const int version;
    const int size;
    const Ecc& errorCorrectionLevel;

private:
    int mask;
    std::vector<std::vector<bool>> modules;          // [y][x], true = dark
    std::vector<std::vector<bool>> functionModules;  // [y][x], true = function pattern

public:
    // Builds the symbol from its data codewords; mask -1 chooses automatically.
    QrCode(int version, const Ecc& level, const std::vector<std::uint8_t>& dataCodewords,
           int mask);
    // A copy of qr with another mask (-1 chooses automatically).
    QrCode(const QrCode& qr, int mask);

    // 1 for a dark module, 0 for a light one or any position outside the symbol.
    int getModule(int x, int y) const;
    int getMask() const;

    // The symbol as an SVG 1.1 document with a light margin of border modules.
    std::string toSvgString(int border) const;

private:
    friend struct QrCodeTestAccess;

    class ReedSolomonGenerator final {
    public:
        explicit ReedSolomonGenerator(int degree);
        std::vector<std::uint8_t> getRemainder(const std::vector<std::uint8_t>& data) const;
        static std::uint8_t multiply(std::uint8_t x, std::uint8_t y);

    private:
        // From the coefficient of x^(degree-1) down to x^0; the leading 1 is implied.
        std::vector<std::uint8_t> coefficients;
    };

    static constexpr int PENALTY_N1 = 3;
    static constexpr int PENALTY_N2 = 3;
    static constexpr int PENALTY_N3 = 40;
    static constexpr int PENALTY_N4 = 10;

    // Indexed [ordinal][version]; column 0 is unused.
    static const std::array<std::array<std::int16_t, 41>, 4> NUM_ERROR_CORRECTION_CODEWORDS;
    static const std::array<std::array<std::int8_t, 41>, 4> NUM_ERROR_CORRECTION_BLOCKS;

    std::vector<std::uint8_t> appendErrorCorrection(const std::vector<std::uint8_t>& data) const;

    void setFunctionModule(int x, int y, bool dark);
    void drawFunctionPatterns();
    void drawFinderPattern(int x, int y);
    static std::vector<int> getAlignmentPatternPositions(int version);
    void drawAlignmentPattern(int x, int y);
    void drawFormatBits(int mask);
    void drawVersion();
    void drawCodewords(const std::vector<std::uint8_t>& allCodewords);

    void applyMask(int mask);
    int getPenaltyScore() const;
    int handleConstructorMasking(int mask);
};

}  // namespace tessel
