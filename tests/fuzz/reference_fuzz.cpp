// SPDX-License-Identifier: MIT
// Fuzz target for the reference encoder.
//
// The input is a program: each operation byte picks one public entry
// (encodeText, encodeBinary, encodeSegments over arbitrary segment lists,
// version ranges, masks and boost, makeNumeric, makeAlphanumeric, the
// QrSegment constructor, BitBuffer::appendBits and appendData, the capacity
// functions) and the following bytes give its arguments; every symbol made
// is then copied with new masks and written out as SVG with a drawn border.
//
// Only the fixed messages may escape, as const char*, and only the one that
// each call's arguments call for; "Assertion error" is never acceptable, as
// it marks a broken invariant. Any other exception, crash or sanitizer
// report is a finding. Every symbol has size 4 * version + 17, a mask of 0 to
// 7 and getModule answering only 0 or 1. Texts, segments and symbols are
// capped so that one input stays fast.

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BitBuffer.hpp"
#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "fixed_messages.hpp"
#include "fuzz_input.hpp"
#include "reference_levels.hpp"

namespace {

using qrtest::fail;
using qrtest::Input;
using tessel::BitBuffer;
using tessel::QrCode;
using tessel::QrSegment;
using Bytes = std::vector<std::uint8_t>;
using Ecc = QrCode::Ecc;
using Mode = QrSegment::Mode;

// Entries are pointers to levels, and level() indexes 0 to 3. They must point at the same objects
// that the encoder stores in its symbols, because the checks below compare levels by address.
const auto& kLevels = qrtest::kReferenceLevels;
const Mode* const kModes[] = {&Mode::NUMERIC, &Mode::ALPHANUMERIC, &Mode::BYTE, &Mode::KANJI};

// Counts attempts at operations 0, 1 and 2, even those that end in a refusal. The copies that
// exercise makes are not counted.
constexpr int kMaxSymbolsPerInput = 4;

// A thrown message must be one of the fixed texts, and the expected one.
void expectMessage(const char* thrown, const char* expected, const char* where) {
    if (!qrtest::isFixedMessage(thrown)) fail("unknown message from", std::string(where) + ": " + thrown);
    // A null expectation means that the arguments were valid, so whatever was thrown is then a
    // failure.
    if (expected == nullptr || std::strcmp(thrown, expected) != 0)
        fail("wrong message from", std::string(where) + ": " + thrown + ", expected " +
                                       (expected ? expected : "none"));
}

bool validVersion(int v) { return v >= 1 && v <= 40; }

// Sums the answers of getModule directly, so the count is right only if they are 0 or 1. exercise
// runs checkSymbol first, which establishes that.
int countDark(const QrCode& qr) {
    int dark = 0;
    for (int y = 0; y < qr.size; ++y)
        for (int x = 0; x < qr.size; ++x) dark += qr.getModule(x, y);
    return dark;
}

void checkSymbol(const QrCode& qr) {
    // Version 7, for example, must give a side of 4 * 7 + 17 = 45.
    if (!validVersion(qr.version) || qr.size != 4 * qr.version + 17) fail("bad version or size");
    if (qr.getMask() < 0 || qr.getMask() > 7) fail("bad mask");
    // From -1 to size inclusive, so the scan takes in a ring one module wide around the symbol,
    // which must read as light.
    for (int y = -1; y <= qr.size; ++y) {
        for (int x = -1; x <= qr.size; ++x) {
            const int m = qr.getModule(x, y);
            if (m != 0 && m != 1) fail("getModule neither 0 nor 1");
            if ((x < 0 || y < 0 || x >= qr.size || y >= qr.size) && m != 0) fail("dark outside");
        }
    }
    // The int extremes would show a bounds check that overflows or narrows its coordinates. Each
    // value is tried once as a column and once as a row.
    for (int c : {INT_MIN, INT_MAX, -5, qr.size + 5})
        if (qr.getModule(c, 0) != 0 || qr.getModule(0, c) != 0) fail("dark far outside");
    // The top left module belongs to a finder pattern, which masking leaves alone, so it is dark
    // under whichever mask was chosen.
    if (qr.getModule(0, 0) != 1) fail("finder corner light");
}

// The sizes must agree before the scan, since the bounds come from the first symbol alone. Mask,
// version and level are not compared.
bool sameModules(const QrCode& a, const QrCode& b) {
    if (a.size != b.size) return false;
    for (int y = 0; y < a.size; ++y)
        for (int x = 0; x < a.size; ++x)
            if (a.getModule(x, y) != b.getModule(x, y)) return false;
    return true;
}

// Copies with new masks and SVG documents of a finished symbol.
void exercise(const QrCode& qr, Input& in) {
    checkSymbol(qr);
    if (in.flag()) {
        // The usual range reaches one step past the valid -1 to 7 on either side; number() also
        // yields int extremes now and then.
        const int mask = in.number(-2, 8);
        try {
            const QrCode copy(qr, mask);
            // fail aborts instead of throwing, so a failure raised inside this try block cannot
            // land in the catch below and pass for a message from the encoder.
            if (mask < -1 || mask > 7) fail("copy accepted a bad mask");
            checkSymbol(copy);
            if (copy.version != qr.version || &copy.errorCorrectionLevel != &qr.errorCorrectionLevel)
                fail("copy changed version or level");
            // With -1 the constructor picks the mask itself, so there is no given value to compare
            // with.
            if (mask >= 0 && copy.getMask() != mask) fail("copy ignored its mask");
            // Masking back to the original mask restores the original symbol.
            const QrCode back(copy, qr.getMask());
            // Masking is an XOR, so applying the first mask again undoes it. Comparing whole
            // symbols also covers the format bits, which must name the original mask once more.
            if (!sameModules(back, qr)) fail("re-masked copy differs from the original");
        } catch (const char* msg) {
            expectMessage(msg, mask < -1 || mask > 7 ? "Mask value out of range" : nullptr,
                          "copy with new mask");
        }
    }
    if (in.flag()) {
        const int border = in.number(-2, 12);
        // Computed in 64 bits because the border may be near INT_MAX. With a size of 21 and a
        // border of 1073741823 the width is 2147483667, just over INT_MAX, and toSvgString must
        // refuse it.
        const long long width = qr.size + 2LL * border;
        try {
            const std::string svg = qr.toSvgString(border);
            if (border < 0 || width > INT_MAX) fail("toSvgString accepted a bad border");
            const std::string w = std::to_string(width);
            // The size test comes before compare because size() - 7 would wrap around on a shorter
            // string.
            if (svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0) != 0 ||
                svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n") != 0 ||
                svg.find("viewBox=\"0 0 " + w + " " + w + "\"") == std::string::npos)
                fail("malformed SVG document");
            int squares = 0;
            // Each dark module is expected to be one unit square with this path text, so the
            // number of matches must equal the number of dark modules, whatever the border.
            for (std::size_t p = svg.find("h1v1h-1z"); p != std::string::npos;
                 p = svg.find("h1v1h-1z", p + 1))
                ++squares;
            if (squares != countDark(qr)) fail("SVG squares differ from dark modules");
        } catch (const char* msg) {
            // The negative case is tested first, so its message takes precedence over the one for
            // width.
            expectMessage(msg,
                          border < 0         ? "Border must be non-negative"
                          : width > INT_MAX ? "Value out of range"
                                             : nullptr,
                          "toSvgString");
        }
    }
}

const Ecc& level(Input& in) { return *kLevels[in.u8() % 4]; }

// Symbols of high versions cost a lot under the sanitizers, so most inputs
// stay at small versions and small texts; one in eight may reach version 40.
int version(Input& in) { return in.u8() >= 0xE0 ? in.number(0, 41) : in.number(0, 13); }
// Bytes from 0xE0 up are 32 of 256, so one input value in eight selects the large limit.
std::size_t maxLength(Input& in, std::size_t small, std::size_t large) {
    return in.u8() >= 0xE0 ? large : small;
}

// The version that the search must pick, or 0 when nothing in range fits.
int expectedVersion(const std::vector<QrSegment>& segs, const Ecc& lvl, int first, int last) {
    // Goes upwards, so the first fit is the smallest version. Callers must pass bounds within 1 to
    // 40, because getTotalBits throws on others; the bit total is taken anew per version since the
    // character count fields widen with it.
    for (int v = first; v <= last; ++v) {
        const int used = QrSegment::getTotalBits(segs, v);
        // A total of -1 means that the segments cannot be expressed in this version. Without the
        // explicit test it would compare as less than the capacity and be taken for a fit.
        if (used != -1 && used <= QrCode::getNumDataCodewords(v, lvl) * 8) return v;
    }
    return 0;
}

// The symbol of an encode call: checked against the search rules, then exercised.
void checkEncoded(const QrCode& qr, const std::vector<QrSegment>& segs, const Ecc& requested,
                  int first, int last, int mask, bool boost, Input& in) {
    const int v = expectedVersion(segs, requested, first, last);
    // When nothing fits, v is 0, so a symbol with a real version made from data that is too long
    // is caught here, before getTotalBits is called with version 0.
    if (qr.version != v) fail("version search", std::to_string(qr.version) + " vs " + std::to_string(v));
    const int used = QrSegment::getTotalBits(segs, v);
    const Ecc* expectedLevel = &requested;
    // The version stays the one found for the requested level; boosting may only use room left
    // over in it. The loop ends on the highest ordinal that still holds the data, regardless of
    // the order of kLevels.
    if (boost) {
        for (const Ecc* l : kLevels)
            if (l->ordinal > expectedLevel->ordinal && used <= QrCode::getNumDataCodewords(v, *l) * 8)
                expectedLevel = l;
    }
    if (&qr.errorCorrectionLevel != expectedLevel) fail("level choice");
    if (mask >= 0 && qr.getMask() != mask) fail("given mask ignored");
    exercise(qr, in);
}

void encodeSegmentsOp(const std::vector<QrSegment>& segs, const Ecc& lvl, int first, int last,
                      int mask, bool boost, Input& in, const char* where) {
    // The version bounds are checked as one chain, so a reversed range such as 10 to 5 counts as
    // bad although both ends are valid versions.
    const bool badArgs = !(1 <= first && first <= last && last <= 40) || mask < -1 || mask > 7;
    try {
        const QrCode qr = QrCode::encodeSegments(segs, lvl, first, last, mask, boost);
        if (badArgs) fail("encodeSegments accepted bad arguments");
        checkEncoded(qr, segs, lvl, first, last, mask, boost, in);
    } catch (const char* msg) {
        // The badArgs test must come first: expectedVersion with a version outside 1 to 40 would
        // throw from within this handler, where nothing catches it.
        const bool tooLong = !badArgs && expectedVersion(segs, lvl, first, last) == 0;
        expectMessage(msg, badArgs ? "Invalid value" : tooLong ? "Data too long" : nullptr, where);
    }
}

// One segment from any builder; false when the builder refused (as it must).
bool makeSegment(Input& in, std::vector<QrSegment>& out) {
    // Accepted segments are appended to out, and a refusal adds none. The makeSegments case can
    // add any number of them and still returns true.
    switch (in.u8() % 5) {
        case 0: {
            const std::string s = in.text(400);
            try {
                out.push_back(QrSegment::makeNumeric(s.c_str()));
                if (!QrSegment::isNumeric(s.c_str())) fail("makeNumeric accepted a non-digit");
            } catch (const char* msg) {
                expectMessage(msg, QrSegment::isNumeric(s.c_str()) ? nullptr
                                   : "String contains non-numeric characters", "makeNumeric");
                return false;
            }
            return true;
        }
        case 1: {
            const std::string s = in.text(300);
            try {
                out.push_back(QrSegment::makeAlphanumeric(s.c_str()));
                if (!QrSegment::isAlphanumeric(s.c_str())) fail("makeAlphanumeric accepted a bad character");
            } catch (const char* msg) {
                expectMessage(msg, QrSegment::isAlphanumeric(s.c_str()) ? nullptr
                                   : "String contains unencodable characters in alphanumeric mode",
                              "makeAlphanumeric");
                return false;
            }
            return true;
        }
        case 2: out.push_back(QrSegment::makeBytes(in.bytes(300))); return true;
        case 3: {
            const std::string s = in.text(300);
            // There is no try here because any text must be accepted; a thrown message would leave
            // the target and count as a finding.
            for (const QrSegment& seg : QrSegment::makeSegments(s.c_str())) out.push_back(seg);
            return true;
        }
        default: {
            const Mode& mode = *kModes[in.u8() % 4];
            const int numChars = in.number(0, 300);
            Bytes data = in.bytes(64);
            // Dropping 0 to 7 bits keeps the byte count right: 3 bytes give 17 to 24 bits, all of
            // which round up to 3. Empty data can go negative here, which the constructor must
            // refuse.
            int bits = static_cast<int>(data.size() * 8) - in.u8() % 8;
            if (in.u8() >= 0xE0) bits = in.number(-1, 600);  // usually consistent, not always
            if (bits < 0 && !data.empty() && in.flag()) bits = 0;
            // Must be worked out before data is moved from below. The sum is 64 bits wide because
            // bits can be INT_MAX, where adding 7 would overflow an int.
            const bool valid = numChars >= 0 && bits >= 0 &&
                               static_cast<long long>(data.size()) == (static_cast<long long>(bits) + 7) / 8;
            try {
                // Passes the data once as an lvalue and once as an rvalue, so both ways of handing
                // it over meet the same checks.
                if (in.flag()) {
                    out.emplace_back(mode, numChars, data, bits);
                } else {
                    out.emplace_back(mode, numChars, std::move(data), bits);
                }
                if (!valid) fail("QrSegment accepted an inconsistent segment");
            } catch (const char* msg) {
                expectMessage(msg, valid ? nullptr : "Invalid value", "QrSegment");
                return false;
            }
            return true;
        }
    }
}

// Applies the same appends to the buffer and to a plain list of bits, then compares them. A
// refused append leaves the model alone, so a buffer that kept part of it shows up in the final
// comparison.
void bitBufferOp(Input& in) {
    BitBuffer bb;
    std::vector<bool> model;
    const int steps = in.u8() % 12;
    for (int i = 0; i < steps; ++i) {
        if (in.u8() % 4 == 0) {
            std::vector<QrSegment> segs;
            if (!makeSegment(in, segs)) continue;
            for (const QrSegment& seg : segs) {
                bb.appendData(seg);
                // Takes bitLength bits, highest bit of each byte first. Data of 0xFF with a length
                // of 3 adds three ones, and the other five bits must not reach the buffer.
                for (int b = 0; b < seg.bitLength; ++b)
                    model.push_back(((seg.data[static_cast<std::size_t>(b) / 8] >> (7 - b % 8)) & 1) != 0);
            }
            continue;
        }
        std::uint32_t value = in.u32();
        const int count = in.number(-1, 33);
        // Trims the value so that more appends are valid; a count of 3 keeps the low three bits. A
        // count of 32 is left out since shifting a 32-bit value by 32 is undefined, and any value
        // fits there anyway.
        if (in.flag() && count >= 0 && count < 32) value &= (1u << count) - 1;
        // The order of the tests keeps the shift between 0 and 31. A count of 0 is valid only with
        // a value of 0.
        const bool valid = count >= 0 && count <= 32 && (count == 32 || (value >> count) == 0);
        try {
            bb.appendBits(value, count);
            if (!valid) fail("appendBits accepted a bad value or count");
            for (int b = count - 1; b >= 0; --b) model.push_back(((value >> b) & 1) != 0);
        } catch (const char* msg) {
            expectMessage(msg, valid ? nullptr : "Value out of range", "appendBits");
        }
    }
    if (bb.getBitLength() != static_cast<int>(model.size())) fail("bit length differs from the model");
    const Bytes bytes = bb.getBytes();
    if (bytes.size() != (model.size() + 7) / 8) fail("byte count differs from the bit length");
    // Runs to the end of the last byte, past the model: with 13 bits, positions 13 to 15 must be
    // 0.
    for (std::size_t i = 0; i < bytes.size() * 8; ++i) {
        const bool bit = ((bytes[i / 8] >> (7 - i % 8)) & 1) != 0;
        if (bit != (i < model.size() && model[i])) fail("bit differs from the model");
    }
}

void capacityOp(Input& in) {
    const int v = version(in);
    const Ecc& lvl = level(in);
    try {
        const int raw = QrCode::getNumRawDataModules(v);
        const int data = QrCode::getNumDataCodewords(v, lvl);
        if (!validVersion(v)) fail("capacity of a bad version");
        // Version 1 has 208 raw modules, or 26 codewords, of which 9 carry data at the highest
        // level. Data must stay below the raw count because error correction takes a share at
        // every level.
        if (raw < 208 || raw > 29648 || data < 9 || data >= raw / 8) fail("implausible capacity");
    } catch (const char* msg) {
        expectMessage(msg, validVersion(v) ? nullptr : "Version number out of range", "capacity");
    }
    // A separate try block, so that numCharCountBits has to refuse a bad version by itself even
    // when the calls above have already thrown.
    try {
        const int bits = kModes[in.u8() % 4]->numCharCountBits(v);
        if (!validVersion(v) || bits < 8 || bits > 16) fail("numCharCountBits");
    } catch (const char* msg) {
        expectMessage(msg, validVersion(v) ? nullptr : "Version number out of range", "numCharCountBits");
    }
    try {
        // With an empty list there is no segment whose count field could trigger the refusal, so
        // the version must be checked on its own account.
        QrSegment::getTotalBits({}, v);
        if (!validVersion(v)) fail("getTotalBits of a bad version");
    } catch (const char* msg) {
        expectMessage(msg, validVersion(v) ? nullptr : "Version number out of range", "getTotalBits");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    int symbols = 0;
    // Stops after 16 operations or when the bytes run out. An operation that runs dry midway still
    // completes, with zeros for its remaining arguments.
    for (int op = 0; op < 16 && !in.empty(); ++op) {
        switch (in.u8() % 7) {
            case 0: {
                // This leaves the switch, not the loop: the operation is skipped without reading
                // its arguments, and the next byte is taken as a new operation.
                if (symbols++ >= kMaxSymbolsPerInput) break;
                // The large limit lies above the 7089 digits that version 40 holds at its lowest
                // level, so the refusal for length can be reached even there.
                const std::string text = in.text(maxLength(in, 300, 7200));
                const int v = version(in);
                const Ecc& lvl = level(in);
                try {
                    const QrCode qr = QrCode::encodeText(text.c_str(), v, lvl);
                    if (!validVersion(v)) fail("encodeText accepted a bad version");
                    // The range is the single version v with no level boost, so the symbol must
                    // have exactly the version and level asked for.
                    checkEncoded(qr, QrSegment::makeSegments(text.c_str()), lvl, v, v, -1, false, in);
                } catch (const char* msg) {
                    const bool tooLong =
                        validVersion(v) && expectedVersion(QrSegment::makeSegments(text.c_str()), lvl, v, v) == 0;
                    expectMessage(msg, !validVersion(v) ? "Invalid value" : tooLong ? "Data too long" : nullptr,
                                  "encodeText");
                }
                break;
            }
            case 1: {
                if (symbols++ >= kMaxSymbolsPerInput) break;
                // Version 40 holds at most 2953 bytes, so the limit of 3000 allows data that no
                // version can take.
                const Bytes bytes = in.bytes(maxLength(in, 200, 3000));
                const Ecc& lvl = level(in);
                const std::vector<QrSegment> segs{QrSegment::makeBytes(bytes)};
                try {
                    const QrCode qr = QrCode::encodeBinary(bytes, lvl);
                    // encodeBinary takes no range, mask or boost, so the expectation is the full
                    // range, a mask of its own choice and the level raised where there is room.
                    checkEncoded(qr, segs, lvl, 1, 40, -1, true, in);
                } catch (const char* msg) {
                    expectMessage(msg, expectedVersion(segs, lvl, 1, 40) == 0 ? "Data too long" : nullptr,
                                  "encodeBinary");
                }
                break;
            }
            case 2: {
                if (symbols++ >= kMaxSymbolsPerInput) break;
                std::vector<QrSegment> segs;
                const int count = in.u8() % 6;
                // The result is ignored on purpose of the list alone: a refused segment just
                // leaves it shorter, and an empty list is a valid argument too.
                for (int i = 0; i < count; ++i) makeSegment(in, segs);
                const Ecc& lvl = level(in);
                const int first = version(in);
                const int span = in.u8() % 8;
                // Either a range of up to eight versions starting at first, or an unrelated end
                // that may lie below it and must be refused. The guard prevents overflow when
                // first is close to INT_MAX.
                const int last = in.flag() ? (first > INT_MAX - 8 ? first : first + span)
                                           : version(in);
                const int mask = in.number(-2, 8);
                encodeSegmentsOp(segs, lvl, first, last, mask, in.flag(), in, "encodeSegments");
                break;
            }
            case 3: {
                std::vector<QrSegment> segs;
                if (makeSegment(in, segs)) {
                    for (const QrSegment& seg : segs) {
                        if (seg.numChars < 0 || seg.bitLength < 0 ||
                            seg.data.size() != (static_cast<std::size_t>(seg.bitLength) + 7) / 8)
                            fail("segment breaks its invariant");
                    }
                }
                break;
            }
            case 4: bitBufferOp(in); break;
            case 5: capacityOp(in); break;
            default: {
                // A text of digits or alphanumerics: its segment's bits by formula.
                const std::string s = in.text(500);
                const int n = static_cast<int>(s.size());
                if (QrSegment::isNumeric(s.c_str())) {
                    const QrSegment seg = QrSegment::makeNumeric(s.c_str());
                    // Three digits take 10 bits, a remaining one 4 and a remaining two 7: for 5
                    // digits that is 10 + 7 = 17.
                    if (seg.numChars != n || seg.bitLength != 10 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7))
                        fail("numeric segment bits");
                } else if (QrSegment::isAlphanumeric(s.c_str())) {
                    const QrSegment seg = QrSegment::makeAlphanumeric(s.c_str());
                    // Two characters take 11 bits and a single last one 6: for 5 characters that
                    // is 22 + 6 = 28.
                    if (seg.numChars != n || seg.bitLength != 11 * (n / 2) + 6 * (n % 2))
                        fail("alphanumeric segment bits");
                }
                break;
            }
        }
    }
    return 0;
}
