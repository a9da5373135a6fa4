// SPDX-License-Identifier: MIT
// A call writes the record and the grid buffer of the version it encodes and
// nothing else: not the bytes after QRCODE_BUFFER_SIZE(version) (which a
// caller sized for a larger version still owns), not the bytes before the
// buffer, not the bytes around the record. Built against the 1-40 library,
// at versions 1, 7, 22 and 40, every level, with short texts and texts that
// fill the symbol, given the version or version 0.
#include "tamsel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "facts.hpp"
#include "guarded.hpp"

namespace qrtest {
namespace {

static_assert(QRCODE_MIN_VERSION == 1 && QRCODE_MAX_VERSION == 40, "built against the 1-40 library");

// The longest byte text of the version and level.
std::string fillingText(int version, int level) {
    return std::string(std::size_t(qrtest::capacity(qrtest::BYTE, version, level)), 'q');
}

}  // namespace

TEST(CompactBufferBounds, NothingOutsideTheVersionsBufferAndTheRecordIsWritten) {
    for (int version : {1, 7, 22, 40}) {
        const std::size_t size = QRCODE_BUFFER_SIZE(version);
        ASSERT_EQ(qrcode_getBufferSize(std::uint8_t(version)), size);
        for (int level = 0; level < 4; level++) {
            for (const std::string& text : {std::string("HELLO"), fillingText(version, level)}) {
                for (std::uint8_t asked : {std::uint8_t(version), std::uint8_t(QRCODE_VERSION_AUTO)}) {
                    // Version 0 picks the smallest that fits: only the filling
                    // text is sure to land on this version.
                    if (asked == QRCODE_VERSION_AUTO && text == "HELLO" && version != 1) continue;
                    SCOPED_TRACE("version " + std::to_string(version) + ", level " + std::to_string(level) +
                                 ", " + std::to_string(text.size()) + " bytes, asked " + std::to_string(asked));
                    // Room for the largest symbol, guarded on both sides.
                    GuardedGrid memory(QRCODE_MAX_BUFFER_SIZE);
                    std::uint8_t* grid = memory.grid();
                    GuardedRecord r;
                    ASSERT_EQ(qrcode_initText(r.get(), grid, asked, std::uint8_t(level), text.c_str()), 0);
                    ASSERT_EQ(r.get()->version, version);
                    EXPECT_TRUE(memory.untouchedOutside(size))
                        << "before the buffer or after the version's " << size << " bytes";
                    EXPECT_TRUE(r.guardsIntact()) << "beside the record";
                    // The bits after the last module of the last byte are zero.
                    const unsigned side = unsigned(version) * 4 + 17;
                    const unsigned spare = unsigned(size) * 8 - side * side;
                    EXPECT_EQ(grid[size - 1] & ((1u << spare) - 1u), 0u);
                }
            }
        }
    }
}

}  // namespace qrtest
