// SPDX-License-Identifier: MIT
// Version sweep of one build of the compact encoder against the reference
// encoder.
//
//   compact_version_sweep <min> <max> <each|auto>
//
// One object, linked with the build of every range: compiled once, it cannot
// see the build's range through the header, so the range comes on the command
// line, and the program holds the build to it (every version outside it
// refused, MIN and MAX encoded).
//
// each: every version of the range is encoded explicitly, at every level and
//   in every mode: the empty text, the largest text and three seeded random
//   lengths between. Each symbol must equal, module for module with the
//   border, the reference symbol of the same version built from the same one
//   segment (no level boost, automatic mask); the record must report the
//   version, side, level, mode and the reference's mask; nothing outside the
//   version's grid bytes may change. zbar reads the largest texts back, and
//   one character more must be refused.
// Both modes check version 0 (the smallest version of the range that fits)
// against the reference's own version search over the range, at the
// boundaries of every version; auto checks version 0 only, for wide ranges
// (see sweepAutomaticVersion).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "check.hpp"
#include "guarded.hpp"
#include "facts.hpp"
#include "reference_levels.hpp"
#include "sample_texts.hpp"
#include "tamsel.h"
#ifdef QR_SWEEP_WITH_ZBAR
#include "zbar_reader.hpp"
#endif

namespace {

using qrtest::ALPHANUMERIC;
using qrtest::BYTE;
using qrtest::GuardedGrid;
using qrtest::NUMERIC;
using DataMode = qrtest::Mode;
using tessel::QrCode;
using tessel::QrSegment;

int minVersion = 0, maxVersion = 0;
int failures = 0;
long symbolsCompared = 0, symbolsRead = 0, refusalsChecked = 0, autoChoices = 0;

using qrtest::escaped;

// What a case is, for failure messages: version asked, level, mode and text.
struct Case {
    int version;  // as passed to the compact encoder; 0 for automatic
    int level;
    DataMode mode;
    std::string text;

    std::string describe() const {
        std::string shown = text.size() > 40 ? escaped(text.substr(0, 40)) + "..." : escaped(text);
        const std::string levelName =
            level < 4 ? qrtest::kLevelNames[level] : "level " + std::to_string(level);
        return "version " + std::to_string(version) + ", " + levelName + ", " +
               qrtest::kModeNames[mode] + " text of " + std::to_string(text.size()) + " (\"" + shown + "\")";
    }
};

void fail(const Case& c, const std::string& what) {
    if (++failures <= 25)
        std::printf("FAIL: %s: %s\n", c.describe().c_str(), what.c_str());
}

// Random text of exactly the mode: an alphanumeric text holds a letter, a byte
// text a byte outside the alphanumeric set, so neither falls to a denser mode.
std::string randomText(DataMode mode, int length, std::mt19937& rng) {
    std::string text;
    for (int i = 0; i < length; i++) {
        switch (mode) {
        case NUMERIC: text += static_cast<char>('0' + rng() % 10); break;
        case ALPHANUMERIC: text += qrtest::kAlphanumericSet[rng() % 45]; break;
        case BYTE: text += static_cast<char>(rng() % 256); break;
        }
    }
    if (length > 0 && mode != NUMERIC) {
        static const char NOT_ALPHANUMERIC[] = "az!#&,;@\x80\xFF";
        text[rng() % length] = mode == ALPHANUMERIC ? static_cast<char>('A' + rng() % 26)
                                                    : NOT_ALPHANUMERIC[rng() % 10];
    }
    return text;
}

// The compact encoder's one segment, as the reference builds it. The empty
// text is an empty numeric segment, as the compact encoder writes it.
std::vector<QrSegment> segmentOf(const Case& c) {
    switch (c.mode) {
    case NUMERIC: return {QrSegment::makeNumeric(c.text.c_str())};
    case ALPHANUMERIC: return {QrSegment::makeAlphanumeric(c.text.c_str())};
    default: return {QrSegment::makeBytes(std::vector<std::uint8_t>(c.text.begin(), c.text.end()))};
    }
}

QRCode scrambledRecord() {
    QRCode record;
    std::memset(&record, 0xEE, sizeof record);
    return record;
}

}  // namespace

// qrcode_initText and qrcode_initBytes of the build linked in, through
// range_entry.c, which is compiled with that build's range.
extern "C" std::int8_t sweep_initText(QRCode* qrcode, std::uint8_t* modules, std::uint8_t version,
                                      std::uint8_t ecc, const char* data);
extern "C" std::int8_t sweep_initBytes(QRCode* qrcode, std::uint8_t* modules,
                                       std::uint8_t version, std::uint8_t ecc,
                                       const std::uint8_t* data, std::uint16_t length);

namespace {

int8_t encodeCompact(const Case& c, QRCode* record, std::uint8_t* grid) {
    // Texts without NUL go through initText as a caller of strings would; the
    // others through initBytes.
    if (c.text.find('\0') == std::string::npos)
        return sweep_initText(record, grid, static_cast<std::uint8_t>(c.version),
                              static_cast<std::uint8_t>(c.level), c.text.c_str());
    return sweep_initBytes(record, grid, static_cast<std::uint8_t>(c.version),
                           static_cast<std::uint8_t>(c.level),
                           reinterpret_cast<const std::uint8_t*>(c.text.data()),
                           static_cast<std::uint16_t>(c.text.size()));
}

std::string firstDifference(const QrCode& reference, const QRCode& record) {
    if (reference.size != record.size)
        return "sides " + std::to_string(record.size) + " and " + std::to_string(reference.size) +
               " (reference)";
    for (int y = -4; y < reference.size + 4; y++)
        for (int x = -4; x < reference.size + 4; x++)
            if ((reference.getModule(x, y) != 0) !=
                qrcode_getModule(&record, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)))
                return "first differing module at x=" + std::to_string(x) + ", y=" + std::to_string(y);
    return "";
}

void expectRefused(const Case& c, std::size_t bufferBytes) {
    refusalsChecked++;
    GuardedGrid buffer(bufferBytes);
    QRCode record = scrambledRecord();
    const int8_t result = encodeCompact(c, &record, buffer.grid());
    if (result != -1) {
        fail(c, "returned " + std::to_string(result) + ", expected the refusal -1");
        return;
    }
    if (!buffer.untouched()) fail(c, "refused, but the grid buffer or its guards changed");
    const std::string wrong = qrtest::refusedRecordDifference(
        record, static_cast<std::uint8_t>(c.version), static_cast<std::uint8_t>(c.level),
        buffer.grid(), 0xEE);
    if (!wrong.empty()) fail(c, "refused, but the record's " + wrong);
    for (int y = 0; y < 256; y += 5)
        for (int x = 0; x < 256; x++)
            if (qrcode_getModule(&record, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))) {
                fail(c, "refused, but qrcode_getModule reads a dark module");
                return;
            }
}

// The compact symbol of the case against the reference symbol of the version
// the reference takes from [first, last]; a refusal when the reference finds
// no version. zbar reads the compact symbol back when asked.
void expectSame(const Case& c, int first, int last, std::size_t bufferBytes, bool read) {
    int version = 0;
    for (int v = first; v <= last && version == 0; v++)
        if (static_cast<int>(c.text.size()) <= qrtest::capacity(c.mode, v, c.level)) version = v;
    if (version == 0) {
        // Hold the prediction to the reference's own search, then refuse.
        try {
            QrCode::encodeSegments(segmentOf(c), qrtest::referenceLevel(c.level), first, last,
                                   -1, false);
            fail(c, "the reference encodes what its capacities say does not fit");
        } catch (const char* message) {
            if (std::strcmp(message, "Data too long") != 0)
                fail(c, std::string("the reference threw \"") + message + "\"");
        }
        expectRefused(c, bufferBytes);
        return;
    }
    const QrCode reference = QrCode::encodeSegments(
        segmentOf(c), qrtest::referenceLevel(c.level), first, last, -1, false);
    if (reference.version != version) {
        fail(c, "the reference chose version " + std::to_string(reference.version) +
                    " where its capacities give " + std::to_string(version));
        return;
    }

    symbolsCompared++;
    if (c.version == 0) autoChoices++;
    GuardedGrid buffer(bufferBytes);
    QRCode record = scrambledRecord();
    const int8_t result = encodeCompact(c, &record, buffer.grid());
    if (result != 0) {
        fail(c, "refused (" + std::to_string(result) + "); the reference encodes it at version " +
                    std::to_string(version));
        return;
    }
    if (record.version != version)
        fail(c, "record version " + std::to_string(record.version) + ", reference " +
                    std::to_string(version));
    if (record.size != QRCODE_SIZE(version))
        fail(c, "record size " + std::to_string(record.size));
    if (record.ecc != c.level) fail(c, "record ecc " + std::to_string(record.ecc));
    if (record.mode != c.mode) fail(c, "record mode " + std::to_string(record.mode));
    if (record.modules != buffer.grid()) fail(c, "record does not point at the grid buffer");
    if (record.version != version || record.size != QRCODE_SIZE(version)) return;
    if (record.mask != reference.getMask())
        fail(c, "mask " + std::to_string(record.mask) + ", reference " +
                    std::to_string(reference.getMask()));
    if (!buffer.untouchedOutside(QRCODE_BUFFER_SIZE(version)))
        fail(c, "wrote outside the " + std::to_string(QRCODE_BUFFER_SIZE(version)) +
                    " grid bytes of version " + std::to_string(version));
    if (check(reference, &record) != 0) fail(c, "symbols differ: " + firstDifference(reference, record));

#ifdef QR_SWEEP_WITH_ZBAR
    if (read) {
        symbolsRead++;
        const qrtest::DecodeResult decoded = qrtest::decodeSymbol(
            record.size, [&](int x, int y) {
                return qrcode_getModule(&record, static_cast<std::uint8_t>(x),
                                        static_cast<std::uint8_t>(y));
            });
        if (!decoded.ok)
            fail(c, "zbar: " + decoded.error);
        else if (decoded.data != std::vector<std::uint8_t>(c.text.begin(), c.text.end()))
            fail(c, "zbar read \"" + qrtest::escapeBytes(decoded.data) + "\"");
    }
#else
    (void)read;
#endif
}

// Seeded by version, level and mode alone, so every build that covers a
// version meets the same texts there.
std::mt19937 rngFor(int version, int level, int mode) {
    return std::mt19937(static_cast<std::uint32_t>(10007 * version + 101 * level + mode));
}

void sweepVersion(int v) {
    const std::size_t bytes = QRCODE_BUFFER_SIZE(v);
    for (int level = 0; level < 4; level++) {
        for (int m = 0; m < 3; m++) {
            const DataMode mode = static_cast<DataMode>(m);
            std::mt19937 rng = rngFor(v, level, m);
            const int capacity = qrtest::capacity(mode, v, level);
            std::vector<int> lengths = {capacity};
            if (mode == NUMERIC) lengths.push_back(0);  // the empty text is numeric
            for (int i = 0; i < 3; i++)  // every capacity is at least 7
                lengths.push_back(1 + static_cast<int>(rng() % (capacity - 1)));
            for (const int length : lengths) {
                const Case c{v, level, mode, randomText(mode, length, rng)};
                expectSame(c, v, v, bytes, length == capacity);
            }
            expectRefused(Case{v, level, mode, randomText(mode, capacity + 1, rng)}, bytes);
        }
    }
}

// Version 0 against the reference's search over the range: the empty text
// at every level, and at every version and level the largest text and one
// character more (the next version up, or a refusal past MAX) in each mode.
// A wide range without an explicit sweep (auto) takes the boundary texts in
// one mode per version and level, turning with both so that every version
// meets every mode, but all three at MAX, where zbar reads the largest texts;
// it adds three random lengths per level and mode up to MAX's capacity.
void sweepAutomaticVersion(bool wide) {
    const std::size_t bytes = QRCODE_BUFFER_SIZE(maxVersion);
    for (int level = 0; level < 4; level++) {
        expectSame(Case{0, level, NUMERIC, ""}, minVersion, maxVersion, bytes, false);
        for (int m = 0; m < 3; m++) {
            const DataMode mode = static_cast<DataMode>(m);
            std::mt19937 rng = rngFor(0, level, m);
            for (int v = minVersion; v <= maxVersion; v++) {
                if (wide && v != maxVersion && (v + level) % 3 != m) continue;
                const int capacity = qrtest::capacity(mode, v, level);
                for (const int length : {capacity, capacity + 1})
                    expectSame(Case{0, level, mode, randomText(mode, length, rng)}, minVersion,
                               maxVersion, bytes, wide && v == maxVersion && length == capacity);
            }
            if (!wide) continue;
            const int largest = qrtest::capacity(mode, maxVersion, level);
            for (int i = 0; i < 3; i++)
                expectSame(Case{0, level, mode,
                                randomText(mode, 1 + static_cast<int>(rng() % largest), rng)},
                           minVersion, maxVersion, bytes, false);
        }
    }
}

// The build holds exactly the range given: its ends encode; every version
// below and above it, 41 and 255 are refused, as is a level above 3.
void checkRange() {
    const std::size_t bytes = QRCODE_BUFFER_SIZE(40);
    expectSame(Case{minVersion, 1, ALPHANUMERIC, "HELLO"}, minVersion, minVersion, bytes, false);
    expectSame(Case{maxVersion, 2, BYTE, "Hello"}, maxVersion, maxVersion, bytes, false);
    for (int v = 1; v <= 255; v++)
        if (v < minVersion || v > maxVersion) expectRefused(Case{v, 0, ALPHANUMERIC, "HELLO"}, bytes);
    for (const int v : {minVersion, 0}) expectRefused(Case{v, 4, NUMERIC, "1234"}, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    bool each = false;
    if (argc == 4) {
        minVersion = std::atoi(argv[1]);
        maxVersion = std::atoi(argv[2]);
        each = std::strcmp(argv[3], "each") == 0;
    }
    if (argc != 4 || minVersion < 1 || maxVersion > 40 || minVersion > maxVersion ||
        (!each && std::strcmp(argv[3], "auto") != 0)) {
        std::fprintf(stderr, "usage: %s <min version> <max version> <each|auto>\n", argv[0]);
        return 2;
    }

    checkRange();
    if (each)
        for (int v = minVersion; v <= maxVersion; v++) sweepVersion(v);
    sweepAutomaticVersion(!each);

    std::printf("versions %d to %d: %ld symbols compared with the reference (%ld of them by "
                "version 0), %ld read back by zbar, %ld refusals checked\n",
                minVersion, maxVersion, symbolsCompared, autoChoices, symbolsRead,
                refusalsChecked);
    if (failures > 0) {
        std::printf("%d failures\n", failures);
        return 1;
    }
    return 0;
}
