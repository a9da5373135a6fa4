// SPDX-License-Identifier: MIT
// The narrow seam through which the tests reach the private stages of
// tessel::QrCode. The header declares the struct a friend; only the tests define it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QrCode.hpp"

namespace tessel {

struct QrCodeTestAccess {
    using Grid = std::vector<std::vector<bool>>;

    static int ecCodewords(int ordinal, int version) {
        return QrCode::NUM_ERROR_CORRECTION_CODEWORDS.at(ordinal).at(version);
    }
    static int ecBlocks(int ordinal, int version) {
        return QrCode::NUM_ERROR_CORRECTION_BLOCKS.at(ordinal).at(version);
    }

    static std::uint8_t multiply(std::uint8_t x, std::uint8_t y) {
        return QrCode::ReedSolomonGenerator::multiply(x, y);
    }
    static std::vector<std::uint8_t> remainder(int degree, const std::vector<std::uint8_t>& data) {
        return QrCode::ReedSolomonGenerator(degree).getRemainder(data);
    }
    static std::vector<std::uint8_t> appendErrorCorrection(const QrCode& qr,
                                                           const std::vector<std::uint8_t>& data) {
        return qr.appendErrorCorrection(data);
    }

    static std::vector<int> alignmentPositions(int version) {
        return QrCode::getAlignmentPatternPositions(version);
    }
    static void drawFormatBits(QrCode& qr, int mask) { qr.drawFormatBits(mask); }
    static void drawCodewords(QrCode& qr, const std::vector<std::uint8_t>& codewords) {
        qr.drawCodewords(codewords);
    }

    static const Grid& modules(const QrCode& qr) { return qr.modules; }
    static const Grid& functionModules(const QrCode& qr) { return qr.functionModules; }
    static void setModules(QrCode& qr, const Grid& grid) { qr.modules = grid; }
    static void setFunctionModules(QrCode& qr, const Grid& grid) { qr.functionModules = grid; }

    static void applyMask(QrCode& qr, int mask) { qr.applyMask(mask); }
    static int penalty(const QrCode& qr) { return qr.getPenaltyScore(); }
    static int handleConstructorMasking(QrCode& qr, int mask) {
        return qr.handleConstructorMasking(mask);
    }

    // Penalty of qr's unmasked grid under mask m, scored as the mask trial scores it.
    static int trialPenalty(const QrCode& qr, int m) {
        QrCode copy(qr, qr.getMask());
        copy.applyMask(copy.getMask());  // unmasked
        copy.drawFormatBits(m);
        copy.applyMask(m);
        return copy.getPenaltyScore();
    }
};

}  // namespace tessel

namespace qrtest {

// The fixed message a call throws, or a marker when it throws none.
template <class F>
std::string thrownMessage(F&& f) {
    try {
        f();
    } catch (const char* message) {
        return message;
    }
    return "<nothing thrown>";
}

}  // namespace qrtest
