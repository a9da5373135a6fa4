// SPDX-License-Identifier: MIT
// A grid buffer and a record of the compact encoder, each between guard
// bytes, for the tests that hold it to writing nothing but what a call owns,
// and the record a refusal must leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tamsel.h"

namespace qrtest {

// size grid bytes between guards. Guards, and the grid unless a fill is
// given, start with a pattern of their own, so that a write anywhere shows.
class GuardedGrid {
public:
    static constexpr std::size_t kGuard = 64;

    explicit GuardedGrid(std::size_t size = QRCODE_BUFFER_SIZE(40), int fill = -1)
        : bytes_(kGuard + size + kGuard), size_(size) {
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            bytes_[i] = static_cast<std::uint8_t>(i * 13 + 0xA7);
        if (fill >= 0) std::memset(grid(), fill, size);
        pristine_ = bytes_;
    }
    std::uint8_t* grid() { return bytes_.data() + kGuard; }
    const std::uint8_t* grid() const { return bytes_.data() + kGuard; }
    std::size_t size() const { return size_; }
    bool untouched() const { return bytes_ == pristine_; }
    // Nothing changed but, at most, the first `used` bytes of the grid.
    bool untouchedOutside(std::size_t used) const {
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            if ((i < kGuard || i >= kGuard + used) && bytes_[i] != pristine_[i]) return false;
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_, pristine_;
    std::size_t size_;
};

// A record between guards, every byte of it `fill` to begin with.
class GuardedRecord {
public:
    static constexpr std::uint8_t kGuardByte = 0x5A;

    explicit GuardedRecord(std::uint8_t fill = 0xEE) {
        std::memset(&frame_, kGuardByte, sizeof frame_);
        std::memset(&frame_.record, fill, sizeof frame_.record);
    }
    QRCode* get() { return &frame_.record; }
    const QRCode* get() const { return &frame_.record; }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < sizeof frame_.before; ++i)
            if (frame_.before[i] != kGuardByte || frame_.after[i] != kGuardByte) return false;
        return true;
    }

private:
    struct {
        std::uint8_t before[32];
        QRCode record;
        std::uint8_t after[32];
    } frame_;
};

// What a refusal leaves in the record: size 0; version, ecc and the grid
// pointer as the call passed them; mode and mask as they were (`before`).
// Returns "" when the record is so, or the first field that is not.
inline std::string refusedRecordDifference(const QRCode& r, std::uint8_t version, std::uint8_t ecc,
                                           const std::uint8_t* modules, std::uint8_t before) {
    auto field = [](const char* name, unsigned got, unsigned want) {
        return std::string(name) + " " + std::to_string(got) + ", expected " + std::to_string(want);
    };
    if (r.size != 0) return field("size", r.size, 0);
    if (r.version != version) return field("version", r.version, version);
    if (r.ecc != ecc) return field("ecc", r.ecc, ecc);
    if (r.modules != modules) return "modules does not point at the grid buffer passed";
    if (r.mode != before) return field("mode", r.mode, before);
    if (r.mask != before) return field("mask", r.mask, before);
    return "";
}

}  // namespace qrtest
