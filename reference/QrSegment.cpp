// SPDX-License-Identifier: MIT
#include "QrSegment.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <string>
#include <utility>

#include "BitBuffer.hpp"

namespace tessel {

const QrSegment::Mode QrSegment::Mode::NUMERIC(0x1, 10, 12, 14);
const QrSegment::Mode QrSegment::Mode::ALPHANUMERIC(0x2, 9, 11, 13);
const QrSegment::Mode QrSegment::Mode::BYTE(0x4, 8, 16, 16);
const QrSegment::Mode QrSegment::Mode::KANJI(0x8, 8, 10, 12);
const QrSegment::Mode QrSegment::Mode::ECI(0x7, 0, 0, 0);
const QrSegment::Mode QrSegment::Mode::STRUCTURED_APPEND(0x3, 0, 0, 0);

QrSegment::Mode::Mode(int modeBits, int cc1to9, int cc10to26, int cc27to40)
    : modeBits(modeBits), charCountBits{{cc1to9, cc10to26, cc27to40}} {}

int QrSegment::Mode::numCharCountBits(int version) const {
    if (1 <= version && version <= 9)
        return charCountBits.at(0);
    if (10 <= version && version <= 26)
        return charCountBits.at(1);
    if (27 <= version && version <= 40)
        return charCountBits.at(2);
    throw "Version number out of range";
}

// Indexed by character code - 0x20.
const std::array<std::int8_t, 59> QrSegment::ALPHANUMERIC_ENCODING_TABLE{{
    // SP   !   "   #   $   %   &   '   (   )   *   +   ,   -   .   /
    36, -1, -1, -1, 37, 38, -1, -1, -1, -1, 39, 40, -1, 41, 42, 43,
    //  0  1  2  3  4  5  6  7  8  9   :   ;   <   =   >   ?   @
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 44, -1, -1, -1, -1, -1, -1,
    //  A   B   C   D   E   F   G   H   I   J   K   L   M   N   O   P   Q
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    //  R   S   T   U   V   W   X   Y   Z
    27, 28, 29, 30, 31, 32, 33, 34, 35,
}};

int QrSegment::alphanumericValue(char c) {
    // Signed comparison: codes 0x80 and above fall below the table.
    const int code = static_cast<signed char>(c);
    if (code < 0x20 || code > 0x5A)
        return -1;
    return ALPHANUMERIC_ENCODING_TABLE.at(static_cast<std::size_t>(code - 0x20));
}

QrSegment::QrSegment(const Mode& mode, int numChars, const std::vector<std::uint8_t>& data,
                     int bitLength)
    : mode(mode), numChars(numChars), data(data), bitLength(bitLength) {
    if (numChars < 0 || bitLength < 0 ||
        this->data.size() != (static_cast<std::size_t>(bitLength) + 7) / 8)
        throw "Invalid value";
}

QrSegment::QrSegment(const Mode& mode, int numChars, std::vector<std::uint8_t>&& data,
                     int bitLength)
    : mode(mode), numChars(numChars), data(std::move(data)), bitLength(bitLength) {
    if (numChars < 0 || bitLength < 0 ||
        this->data.size() != (static_cast<std::size_t>(bitLength) + 7) / 8)
        throw "Invalid value";
}

QrSegment QrSegment::makeBytes(const std::vector<std::uint8_t>& data) {
    // Both the count and the bit length must fit an int.
    if (data.size() > static_cast<std::size_t>(INT_MAX / 8))
        throw "Data too long";
    const int n = static_cast<int>(data.size());
    return QrSegment(Mode::BYTE, n, data, n * 8);
}

QrSegment QrSegment::makeNumeric(const char* digits) {
    BitBuffer bb;
    int group = 0;
    int groupCount = 0;
    int charCount = 0;
    for (; *digits != '\0'; digits++, charCount++) {
        const char c = *digits;
        if (c < '0' || c > '9')
            throw "String contains non-numeric characters";
        group = group * 10 + (c - '0');
        groupCount++;
        if (groupCount == 3) {
            bb.appendBits(static_cast<std::uint32_t>(group), 10);
            group = 0;
            groupCount = 0;
        }
    }
    if (groupCount > 0)  // 4 bits for one digit, 7 for two
        bb.appendBits(static_cast<std::uint32_t>(group), groupCount * 3 + 1);
    return QrSegment(Mode::NUMERIC, charCount, bb.getBytes(), bb.getBitLength());
}

QrSegment QrSegment::makeAlphanumeric(const char* text) {
    BitBuffer bb;
    int pair = 0;
    int pairCount = 0;
    int charCount = 0;
    for (; *text != '\0'; text++, charCount++) {
        const int value = alphanumericValue(*text);
        if (value == -1)
            throw "String contains unencodable characters in alphanumeric mode";
        pair = pair * 45 + value;
        pairCount++;
        if (pairCount == 2) {
            bb.appendBits(static_cast<std::uint32_t>(pair), 11);
            pair = 0;
            pairCount = 0;
        }
    }
    if (pairCount > 0)
        bb.appendBits(static_cast<std::uint32_t>(pair), 6);
    return QrSegment(Mode::ALPHANUMERIC, charCount, bb.getBytes(), bb.getBitLength());
}

QrSegment QrSegment::makeEci(long assignVal) {
    // The designator's leading bits say its length: 0 for 8 bits, 10 for 16, 110 for 24.
    BitBuffer bb;
    if (assignVal < 0)
        throw "ECI assignment value out of range";
    if (assignVal < (1 << 7)) {
        bb.appendBits(static_cast<std::uint32_t>(assignVal), 8);
    } else if (assignVal < (1 << 14)) {
        bb.appendBits(2, 2);
        bb.appendBits(static_cast<std::uint32_t>(assignVal), 14);
    } else if (assignVal < 1000000) {
        bb.appendBits(6, 3);
        bb.appendBits(static_cast<std::uint32_t>(assignVal), 21);
    } else {
        throw "ECI assignment value out of range";
    }
    return QrSegment(Mode::ECI, 0, bb.getBytes(), bb.getBitLength());
}

QrSegment QrSegment::makeStructuredAppend(int index, int total, std::uint8_t parity) {
    if (total < 1 || total > 16 || index < 0 || index >= total)
        throw "Value out of range";
    BitBuffer bb;
    bb.appendBits(static_cast<std::uint32_t>(index), 4);
    bb.appendBits(static_cast<std::uint32_t>(total - 1), 4);
    bb.appendBits(parity, 8);
    return QrSegment(Mode::STRUCTURED_APPEND, 0, bb.getBytes(), bb.getBitLength());
}

namespace {

// The three modes of a split, in the order of the tie rule.
enum SplitMode : int { NUMERIC_RUN, ALPHANUMERIC_RUN, BYTE_RUN, NO_RUN };

// Where a split stands after a character: the mode of the segment in
// progress and how many of its characters wait in an unfinished group.
// The six states: numeric with 0, 1 or 2 digits pending, alphanumeric with
// 0 or 1 character pending, byte.
constexpr int NUM_STATES = 6;

int stateOf(int mode, int pending) {
    return mode == NUMERIC_RUN ? pending : mode == ALPHANUMERIC_RUN ? 3 + pending : 5;
}
int modeOfState(int state) {
    return state < 3 ? NUMERIC_RUN : state < 5 ? ALPHANUMERIC_RUN : BYTE_RUN;
}
int pendingOfState(int state) {
    return state < 3 ? state : state < 5 ? state - 3 : 0;
}
int groupSize(int mode) {
    return mode == NUMERIC_RUN ? 3 : mode == ALPHANUMERIC_RUN ? 2 : 1;
}

// Bits one more character adds to a segment, by how many of its group came
// before it: a digit group takes 4, 7, 10 bits, a pair 6, 11, a byte 8.
int characterBits(int mode, int pending) {
    if (mode == NUMERIC_RUN)
        return pending == 0 ? 4 : 3;
    if (mode == ALPHANUMERIC_RUN)
        return pending == 0 ? 6 : 5;
    return 8;
}

bool fitsMode(int mode, std::uint8_t byte) {
    const int code = static_cast<signed char>(byte);
    if (mode == NUMERIC_RUN)
        return '0' <= code && code <= '9';
    if (mode == ALPHANUMERIC_RUN) {
        const char one[2] = {static_cast<char>(byte), '\0'};
        return byte != 0 && QrSegment::isAlphanumeric(one);
    }
    return true;
}

}  // namespace

std::vector<QrSegment> QrSegment::makeSegmentsOptimally(const char* text, int version) {
    std::vector<std::uint8_t> bytes;
    for (; *text != '\0'; text++)
        bytes.push_back(static_cast<std::uint8_t>(*text));
    return makeSegmentsOptimally(bytes, version);
}

std::vector<QrSegment> QrSegment::makeSegmentsOptimally(const std::vector<std::uint8_t>& data,
                                                        int version) {
    const std::array<int, 3> header{{4 + Mode::NUMERIC.numCharCountBits(version),
                                     4 + Mode::ALPHANUMERIC.numCharCountBits(version),
                                     4 + Mode::BYTE.numCharCountBits(version)}};
    const std::size_t n = data.size();
    if (n > static_cast<std::size_t>(INT_MAX / 8))
        throw "Data too long";

    // One step from `state` (NUM_STATES: before the first character) over
    // character i: continue the segment, or start one of mode `start`.
    // Returns the state after it and its bits, or -1 where the step is not
    // allowed. A new segment of the mode in progress is never shorter than
    // continuing it, so it is not a step.
    struct Step {
        int state;
        long long bits;
    };
    const auto step = [&](int state, std::size_t i, int start) -> Step {
        const int current = state == NUM_STATES ? NO_RUN : modeOfState(state);
        if (start == NO_RUN) {
            if (current == NO_RUN || !fitsMode(current, data[i]))
                return {-1, 0};
            const int pending = pendingOfState(state);
            return {stateOf(current, (pending + 1) % groupSize(current)),
                    characterBits(current, pending)};
        }
        if (start == current || !fitsMode(start, data[i]))
            return {-1, 0};
        return {stateOf(start, 1 % groupSize(start)),
                header.at(static_cast<std::size_t>(start)) + characterBits(start, 0)};
    };
    // The decisions in the order of the tie rule: continue, then a new
    // numeric, alphanumeric or byte segment.
    constexpr std::array<int, 4> DECISIONS{{NO_RUN, NUMERIC_RUN, ALPHANUMERIC_RUN, BYTE_RUN}};

    // rest[i][s]: the fewest bits for characters i to n - 1, from state s
    // after character i - 1. Byte mode takes every character, so each is finite.
    std::vector<std::array<long long, NUM_STATES + 1>> rest(n + 1);
    const auto restAt = [&rest](std::size_t i, int state) -> long long& {
        return rest.at(i).at(static_cast<std::size_t>(state));
    };
    rest.at(n).fill(0);
    for (std::size_t i = n; i-- > 0;) {
        for (int s = 0; s <= NUM_STATES; s++) {
            long long best = LLONG_MAX;
            for (int decision : DECISIONS) {
                const Step t = step(s, i, decision);
                if (t.state >= 0)
                    best = std::min(best, t.bits + restAt(i + 1, t.state));
            }
            restAt(i, s) = best;
        }
    }

    // Forward, each character takes the first decision of the tie order that
    // still leads to the fewest bits; runs of one mode become segments.
    std::vector<QrSegment> result;
    std::vector<std::uint8_t> run;
    int runMode = NO_RUN;
    const auto flush = [&]() {
        if (runMode == BYTE_RUN) {
            result.push_back(makeBytes(run));
        } else if (runMode != NO_RUN) {
            const std::string chars(run.begin(), run.end());
            result.push_back(runMode == NUMERIC_RUN ? makeNumeric(chars.c_str())
                                                    : makeAlphanumeric(chars.c_str()));
        }
        run.clear();
    };
    int state = NUM_STATES;
    for (std::size_t i = 0; i < n; i++) {
        const long long target = restAt(i, state);
        for (int decision : DECISIONS) {
            const Step t = step(state, i, decision);
            if (t.state < 0 || t.bits + restAt(i + 1, t.state) != target)
                continue;
            if (decision != NO_RUN) {
                flush();
                runMode = decision;
            }
            state = t.state;
            break;
        }
        run.push_back(data[i]);
    }
    flush();
    return result;
}

std::vector<QrSegment> QrSegment::makeSegments(const char* text) {
    std::vector<QrSegment> result;
    if (*text == '\0')
        return result;  // an empty text has no segment at all
    if (isNumeric(text)) {
        result.push_back(makeNumeric(text));
    } else if (isAlphanumeric(text)) {
        result.push_back(makeAlphanumeric(text));
    } else {
        std::vector<std::uint8_t> bytes;
        for (; *text != '\0'; text++)
            bytes.push_back(static_cast<std::uint8_t>(*text));
        result.push_back(makeBytes(bytes));
    }
    return result;
}

bool QrSegment::isNumeric(const char* text) {
    for (; *text != '\0'; text++) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

bool QrSegment::isAlphanumeric(const char* text) {
    for (; *text != '\0'; text++) {
        if (alphanumericValue(*text) == -1)
            return false;
    }
    return true;
}

int QrSegment::getTotalBits(const std::vector<QrSegment>& segments, int version) {
    if (version < 1 || version > 40)
        throw "Version number out of range";
    // Segments from the public constructor can be huge: sum wide, answer -1
    // once the total leaves the int range.
    long long result = 0;
    for (const QrSegment& seg : segments) {
        const int ccbits = seg.mode.numCharCountBits(version);
        if (seg.numChars >= (1L << ccbits))
            return -1;
        result += 4LL + ccbits + seg.bitLength;
        if (result > INT_MAX)
            return -1;
    }
    return static_cast<int>(result);
}

}  // namespace tessel
