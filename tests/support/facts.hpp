// SPDX-License-Identifier: MIT
// Facts of the symbology that the tests hold both encoders to, written once:
// the modes and levels, the alphanumeric set, the format words, the data
// codewords of every version and level and how many characters of each mode
// they hold. Plain C++11 with no library header, so that the ATmega328P
// harness takes them too.
#pragma once

#include <stdint.h>

namespace qrtest {

// Modes and levels numbered as the compact record numbers them.
enum Mode { NUMERIC = 0, ALPHANUMERIC = 1, BYTE = 2 };
constexpr const char* kModeNames[3] = {"numeric", "alphanumeric", "byte"};
constexpr const char* kLevelNames[4] = {"LOW", "MEDIUM", "QUARTILE", "HIGH"};

// The 45 characters of alphanumeric mode, in the order of their values.
#define QRTEST_ALPHANUMERIC_SET "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"
constexpr char kAlphanumericSet[] = QRTEST_ALPHANUMERIC_SET;

// The masked format word of each level (LOW to HIGH) and mask: what a reader
// looks up, BCH bits included.
constexpr uint16_t kFormatWords[4][8] = {
    {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976},
    {0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0},
    {0x355F, 0x3068, 0x3F31, 0x3A06, 0x24B4, 0x2183, 0x2EDA, 0x2BED},
    {0x1689, 0x13BE, 0x1CE7, 0x19D0, 0x0762, 0x0255, 0x0D0C, 0x083B},
};

// Character-count bits of a mode at versions 1-9, 10-26 and 27-40.
constexpr int countBits(int mode, int version) {
    return mode == NUMERIC        ? (version <= 9 ? 10 : version <= 26 ? 12 : 14)
           : mode == ALPHANUMERIC ? (version <= 9 ? 9 : version <= 26 ? 11 : 13)
                                  : (version <= 9 ? 8 : 16);
}

// The most characters of a mode whose data bits fit in `bits`.
constexpr long charactersIn(int mode, long bits) {
    return mode == NUMERIC        ? 3 * (bits / 10) + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0)
           : mode == ALPHANUMERIC ? 2 * (bits / 11) + (bits % 11 >= 6 ? 1 : 0)
                                  : bits / 8;
}

constexpr long smaller(long a, long b) { return a < b ? a : b; }

// Data codewords of each version (1 to 40), LOW to HIGH, as the standard's
// table publishes them.
constexpr int kDataCodewords[41][4] = {
    {0, 0, 0, 0},           {19, 16, 13, 9},        {34, 28, 22, 16},       {55, 44, 34, 26},
    {80, 64, 48, 36},       {108, 86, 62, 46},      {136, 108, 76, 60},     {156, 124, 88, 66},
    {194, 154, 110, 86},    {232, 182, 132, 100},   {274, 216, 154, 122},   {324, 254, 180, 140},
    {370, 290, 206, 158},   {428, 334, 244, 180},   {461, 365, 261, 197},   {523, 415, 295, 223},
    {589, 453, 325, 253},   {647, 507, 367, 283},   {721, 563, 397, 313},   {795, 627, 445, 341},
    {861, 669, 485, 385},   {932, 714, 512, 406},   {1006, 782, 568, 442},  {1094, 860, 614, 464},
    {1174, 914, 664, 514},  {1276, 1000, 718, 538}, {1370, 1062, 754, 596}, {1468, 1128, 808, 628},
    {1531, 1193, 871, 661}, {1631, 1267, 911, 701}, {1735, 1373, 985, 745}, {1843, 1455, 1033, 793},
    {1955, 1541, 1115, 845}, {2071, 1631, 1171, 901}, {2191, 1725, 1231, 961},
    {2306, 1812, 1286, 986}, {2434, 1914, 1354, 1054}, {2566, 1992, 1426, 1096},
    {2702, 2102, 1502, 1142}, {2812, 2216, 1582, 1222}, {2956, 2334, 1666, 1276},
};

// The most characters of a mode that one segment holds at a version and
// level, within what its count field can say.
constexpr long capacity(int mode, int version, int level) {
    return smaller(charactersIn(mode, 8L * kDataCodewords[version][level] - 4 - countBits(mode, version)),
                   (1L << countBits(mode, version)) - 1);
}

}  // namespace qrtest
