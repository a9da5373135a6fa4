// SPDX-License-Identifier: MIT
// The stack arrays of one call are sized by per-version bounds, of which the
// largest error-correction block of each version (ECC_PER_BLOCK_OF) sizes the
// Reed-Solomon remainder: a bound one short at a version overflows only in the
// builds of that version alone whose arrays are bytes. Each version's bound is
// held here to the reference encoder's block table, which shares nothing with
// the compact encoder's.
// The reference first: the encoder's macros would rename its constants.
#include "test_access.hpp"

#include "tamsel.c"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(StackBounds, LargestBlockOfEveryVersionIsTheReferenceTables) {
    int largest = 0;
    for (int v = 1; v <= QRCODE_LARGEST_VERSION; ++v) {
        int block = 0;
        for (int level = 0; level < 4; ++level) {
            const int total = tessel::QrCodeTestAccess::ecCodewords(level, v);
            const int blocks = tessel::QrCodeTestAccess::ecBlocks(level, v);
            ASSERT_EQ(total % blocks, 0) << "version " << v;
            block = std::max(block, total / blocks);
        }
        EXPECT_EQ(ECC_PER_BLOCK_OF(v), block) << "version " << v;
        largest = std::max(largest, block);
    }
    // A build of more than one version takes the bound of them all.
    EXPECT_EQ(MAX_ECC_PER_BLOCK, largest);
}

}  // namespace
