// SPDX-License-Identifier: MIT
// Fuzz target for the compact encoder.
//
// Input: byte 0 is the version argument (all 256 values), byte 1 is ecc
// (0 to 255), the rest is the data for qrcode_initBytes. The record and the
// grid buffer sit between guard bytes. Properties:
//   - the result is 0 or -1, and 0 only for a version of the built range or
//     0 (the smallest that fits), with ecc 0 to 3;
//   - on -1 the grid buffer and its guards are exactly as before, and the
//     record's size is 0;
//   - on 0 nothing past the qrcode_getBufferSize bytes of the version encoded
//     is written (version 0 is given a buffer for the range's largest), the
//     record is complete, and the unused bits of the last grid byte are 0;
//   - qrcode_initText of the same bytes (when they hold no NUL) gives the
//     same result, record and grid.
// Comparison with the reference encoder, for every input the compact encoder
// may accept (version 0 or in the range, ecc 0 to 3):
//   - on 0, the symbol equals module for module, border of 4 included, the
//     reference symbol of the same version (for 0: the reference's own search
//     over the range) at the same level, without level boost, built from one segment
//     in the mode the compact encoder chose (makeNumeric, makeAlphanumeric or
//     makeBytes of the same bytes), and the masks agree; for data without a
//     NUL byte that is also the mode the reference's makeSegments picks;
//   - on -1, the reference refuses the same segment with "Data too long".
// Drawing, with the record of either result (a refused one has size 0) and
// arguments read from the same data bytes: a surface of either layout of up
// to 320 x 320 pixels with any stride from one byte short to 63 bytes over,
// any position, scale, quiet zone and dark value; a row of pixels with any
// row and line length; the scale that fits any surface. Properties:
//   - the result is -1 exactly for the refusals the header lists, and then
//     nothing is written;
//   - otherwise every pixel is as a pixel oracle over qrcode_getModule says
//     and no other byte changes; surfaces and lines are allocated to their
//     exact size, so AddressSanitizer sees any access outside them;
//   - the scale that fits is the largest whose drawing fits, at most 255.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "fuzz_input.hpp"
#include "guarded.hpp"
#include "reference_levels.hpp"
#include "tamsel.h"

namespace {

using qrtest::fail;
using qrtest::referenceLevel;
using tessel::QrCode;
using tessel::QrSegment;

// The calls the compact encoder may accept: a version of its range or 0, ecc 0 to 3.
bool acceptable(std::uint8_t version, std::uint8_t ecc) {
    return ecc <= 3 && (version == QRCODE_VERSION_AUTO ||
                        (version >= QRCODE_MIN_VERSION && version <= QRCODE_MAX_VERSION));
}

struct Encoding {
    qrtest::GuardedRecord frame;
    qrtest::GuardedGrid buffer{0};
    int8_t result = 0;

    std::uint8_t* grid() { return buffer.grid(); }
    QRCode& record() { return *frame.get(); }
    const QRCode& record() const { return *frame.get(); }
};

// One call through either entry, with every byte around it watched.
void encode(Encoding& e, std::uint8_t version, std::uint8_t ecc, const std::uint8_t* data,
            std::size_t length, bool viaText) {
    e.frame = qrtest::GuardedRecord();
    e.buffer = qrtest::GuardedGrid(version == QRCODE_VERSION_AUTO ? QRCODE_MAX_BUFFER_SIZE
                                                                  : qrcode_getBufferSize(version));

    if (viaText) {
        const std::string text(reinterpret_cast<const char*>(data), length);
        e.result = qrcode_initText(&e.record(), e.grid(), version, ecc, text.c_str());
    } else {
        e.result = qrcode_initBytes(&e.record(), e.grid(), version, ecc, data,
                                    static_cast<std::uint16_t>(length));
    }

    if (!e.frame.guardsIntact()) fail("write outside the record");
    if (e.result != 0 && e.result != -1) fail("result neither 0 nor -1", std::to_string(e.result));
    if (e.result == -1) {
        if (!e.buffer.untouched()) fail("grid buffer changed by a refusal");
        if (e.record().size != 0) fail("a refused record has a size");
        return;
    }
    if (!acceptable(version, ecc)) fail("accepted a version outside the range or an ecc above 3");
    const QRCode& r = e.record();
    if (r.version < QRCODE_MIN_VERSION || r.version > QRCODE_MAX_VERSION ||
        (version != QRCODE_VERSION_AUTO && r.version != version) ||
        r.size != QRCODE_SIZE(r.version) || r.ecc != ecc || r.mode > 2 || r.mask > 7 ||
        r.modules != e.grid())
        fail("incomplete record");
    const std::size_t written = qrcode_getBufferSize(r.version);
    if (!e.buffer.untouchedOutside(written)) fail("write before or after the grid buffer");
    const unsigned unusedBits = unsigned(written * 8 - std::size_t(r.size) * r.size);
    if ((e.grid()[written - 1] & ((1u << unusedBits) - 1)) != 0) fail("bits after the last module set");
}

QrSegment segmentInMode(std::uint8_t mode, const std::uint8_t* data, std::size_t length) {
    const std::string text(reinterpret_cast<const char*>(data), length);
    switch (mode) {
        case 0: return QrSegment::makeNumeric(text.c_str());
        case 1: return QrSegment::makeAlphanumeric(text.c_str());
        default: return QrSegment::makeBytes(std::vector<std::uint8_t>(data, data + length));
    }
}

void compareWithReference(const Encoding& e, std::uint8_t version, std::uint8_t ecc,
                          const std::uint8_t* data, std::size_t length) {
    const int first = version == QRCODE_VERSION_AUTO ? QRCODE_MIN_VERSION : version;
    const int last = version == QRCODE_VERSION_AUTO ? QRCODE_MAX_VERSION : version;
    const bool hasNul = std::memchr(data, 0, length) != nullptr;
    const std::string text(reinterpret_cast<const char*>(data), length);
    std::uint8_t mode;
    if (e.result == 0) {
        mode = e.record().mode;
        // A NUL is neither a digit nor alphanumeric.
        if (hasNul && mode != 2) fail("NUL byte outside byte mode");
    } else {
        mode = hasNul ? 2 : QrSegment::isNumeric(text.c_str()) ? 0
                          : QrSegment::isAlphanumeric(text.c_str()) ? 1 : 2;
    }
    if (!hasNul && length > 0) {
        const std::vector<QrSegment> chosen = QrSegment::makeSegments(text.c_str());
        const int expected = mode == 0 ? 1 : mode == 1 ? 2 : 4;
        if (chosen.size() != 1 || chosen[0].mode.modeBits != expected)
            fail("modes differ between the encoders");
    }

    const std::vector<QrSegment> segments{segmentInMode(mode, data, length)};
    const QrCode::Ecc& level = referenceLevel(ecc);
    if (e.result == -1) {
        try {
            QrCode::encodeSegments(segments, level, first, last, -1, false);
        } catch (const char* msg) {
            if (std::strcmp(msg, "Data too long") == 0) return;
            fail("reference refused with", msg);
        }
        fail("compact refused what the reference encodes");
    }

    const QrCode qr = QrCode::encodeSegments(segments, level, first, last, -1, false);
    const QRCode& r = e.record();
    if (qr.getMask() != r.mask) fail("masks differ", std::to_string(qr.getMask()) + " vs " + std::to_string(r.mask));
    for (int y = -4; y < qr.size + 4; ++y) {
        for (int x = -4; x < qr.size + 4; ++x) {
            const bool a = qr.getModule(x, y) != 0;
            const bool b = qrcode_getModule(&r, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
            if (a != b) fail("module differs at", std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// Side in pixels of a drawing, in 64 bits.
long long drawnSide(const QRCode& r, unsigned scale, unsigned quiet) {
    return (r.size + 2LL * quiet) * scale;
}

// True where the pixel dx, dy of a drawing (0 at the quiet zone's corner) is dark.
bool drawnDark(const QRCode& r, long long dx, long long dy, unsigned scale, unsigned quiet) {
    const long long mx = dx / scale - quiet, my = dy / scale - quiet;
    return mx >= 0 && my >= 0 && mx < r.size && my < r.size &&
           qrcode_getModule(&r, static_cast<std::uint8_t>(mx), static_cast<std::uint8_t>(my));
}

// Mostly 0 to 8, the scales and quiet zones in use; any byte now and then.
std::uint8_t mostlySmall(qrtest::Input& in) {
    const std::uint8_t b = in.u8();
    return b < 0xE0 ? static_cast<std::uint8_t>(b % 9) : in.u8();
}

// Mostly near a 320-pixel surface, either side of it; any 16-bit value now and then.
std::int16_t position(qrtest::Input& in) {
    const std::uint16_t v = in.u16();
    return static_cast<std::int16_t>((v & 0x8000u) != 0 ? in.u16() : v % 1024 - 512);
}

// The sized call on a buffer of exactly the bytes the version encoded needs
// draws what the unsized one drew; one byte short it is refused as too small
// (or for what the unsized call refused), writing nothing.
void checkSized(const Encoding& e, std::uint8_t version, std::uint8_t ecc, const std::uint8_t* data,
                std::size_t length) {
    const auto size = e.result == 0 ? qrcode_getBufferSize(e.record().version)
                                    : static_cast<std::uint16_t>(QRCODE_BUFFER_SIZE(QRCODE_MIN_VERSION));
    for (std::uint16_t given : {size, static_cast<std::uint16_t>(size - 1)}) {
        qrtest::GuardedRecord record;
        qrtest::GuardedGrid grid(given);
        const int8_t result = qrcode_initBytesSized(record.get(), grid.grid(), given, version, ecc, data,
                                                    static_cast<std::uint16_t>(length), 0);
        if (!record.guardsIntact()) fail("sized call wrote outside the record");
        if (e.result != 0 || given < size) {
            if (result >= 0 || (e.result == 0 && result != QRCODE_ERROR_BUFFER))
                fail("sized call result", std::to_string(result));
            if (!grid.untouched()) fail("a refused sized call wrote");
        } else if (result != 0 || std::memcmp(grid.grid(), e.buffer.grid(), size) != 0 ||
                   record.get()->mask != e.record().mask) {
            fail("sized call differs from the unsized one");
        }
    }
}

void checkSurface(const QRCode& r, qrtest::Input& in) {
    const bool pages = in.flag();
    const std::uint16_t width = static_cast<std::uint16_t>(in.u16() % 321);
    const std::uint16_t height = static_cast<std::uint16_t>(in.u16() % 321);
    const int minimum = pages ? width : (width + 7) / 8;
    const int stride = std::max(0, minimum + in.u8() % 65 - 1);
    const std::int16_t x = position(in), y = position(in);
    const std::uint8_t scale = mostlySmall(in), quiet = mostlySmall(in);
    const std::uint8_t dark = static_cast<std::uint8_t>(in.u8() % 3);
    // The size the surface states: none (unchecked), its bytes, or one short.
    const unsigned stated = in.u8() % 3;

    const std::size_t lines = pages ? (height + 7u) / 8u : height;
    const std::size_t bytes = lines == 0 ? 0 : (lines - 1) * stride + (pages ? width : (width + 7u) / 8u);
    const std::size_t claimed = stated == 0 ? 0 : stated == 1 ? bytes : bytes - (bytes != 0);
    std::vector<std::uint8_t> frame(bytes);
    for (std::size_t i = 0; i < bytes; ++i) frame[i] = static_cast<std::uint8_t>(i * 151 + 7);
    const std::vector<std::uint8_t> before = frame;
    // A surface of no bytes still has a pointer: one byte past a real one.
    std::uint8_t spare = 0;
    const QRCodeSurface surface{bytes == 0 ? &spare : frame.data(), width, height,
                                static_cast<std::uint16_t>(stride), dark, claimed};
    const int8_t result = pages ? qrcode_drawPages(&r, &surface, x, y, scale, quiet)
                                : qrcode_drawRows(&r, &surface, x, y, scale, quiet);

    const long long side = drawnSide(r, scale, quiet);
    const int8_t expected = r.size == 0                                    ? QRCODE_ERROR_RECORD
                            : scale == 0 || side > QRCODE_MAX_DRAWN_SIDE ? QRCODE_ERROR_SCALE
                            : dark > 1 || stride < minimum ||
                                    (claimed != 0 && lines != 0 && claimed < bytes)
                                ? QRCODE_ERROR_SURFACE
                                : QRCODE_OK;
    const bool refuse = expected != QRCODE_OK;
    if (result != expected) fail("drawing result", std::to_string(result));
    if (spare != 0) fail("drawing wrote into an empty surface");
    std::vector<std::uint8_t> want = before;
    if (!refuse) {
        for (int py = 0; py < height; ++py) {
            for (int px = 0; px < width; ++px) {
                const long long dx = px - static_cast<long long>(x), dy = py - static_cast<long long>(y);
                if (dx < 0 || dy < 0 || dx >= side || dy >= side) continue;
                const bool bit = drawnDark(r, dx, dy, scale, quiet) == (dark != 0);
                const std::size_t at = pages ? std::size_t(py / 8) * stride + px : std::size_t(py) * stride + px / 8;
                const unsigned mask = pages ? 1u << (py % 8) : 0x80u >> (px % 8);
                want[at] = static_cast<std::uint8_t>(bit ? want[at] | mask : want[at] & ~mask);
            }
        }
    }
    if (frame != want) fail(refuse ? "a refused drawing wrote" : "a drawn pixel or byte differs from the oracle");
}

void checkPixelRow(const QRCode& r, qrtest::Input& in) {
    const std::uint8_t scale = mostlySmall(in), quiet = mostlySmall(in);
    const std::uint8_t dark = static_cast<std::uint8_t>(in.u8() % 3);
    const long long side = drawnSide(r, scale, quiet);
    const long long rowBytes = (side + 7) / 8;
    const std::uint16_t y = static_cast<std::uint16_t>(in.u16() % (side + 2));
    const long long asked = rowBytes + in.u8() % 3 - 1;
    const std::uint16_t lineBytes = static_cast<std::uint16_t>(std::min(std::max(asked, 0LL), 65535LL));
    std::vector<std::uint8_t> line(lineBytes, 0xC6);
    std::uint8_t spare = 0xC6;
    const int8_t result = qrcode_getPixelRow(&r, lineBytes == 0 ? &spare : line.data(), lineBytes, y, scale,
                                             quiet, dark);

    const int8_t expected = r.size == 0                                    ? QRCODE_ERROR_RECORD
                            : scale == 0 || side > QRCODE_MAX_DRAWN_SIDE ? QRCODE_ERROR_SCALE
                            : dark > 1                                   ? QRCODE_ERROR_SURFACE
                            : lineBytes < rowBytes                       ? QRCODE_ERROR_BUFFER
                            : y >= side                                  ? QRCODE_ERROR_ROW
                                                                         : QRCODE_OK;
    const bool refuse = expected != QRCODE_OK;
    if (result != expected) fail("pixel row result", std::to_string(result));
    if (spare != 0xC6) fail("pixel row wrote into an empty line");
    std::vector<std::uint8_t> want(lineBytes, 0xC6);
    if (!refuse) {
        for (long long px = 0; px < rowBytes * 8; ++px) {
            const bool bit = (px < side && drawnDark(r, px, y, scale, quiet)) == (dark != 0);
            const unsigned mask = 0x80u >> (px % 8);
            want[px / 8] = static_cast<std::uint8_t>(bit ? want[px / 8] | mask : want[px / 8] & ~mask);
        }
    }
    if (line != want) fail(refuse ? "a refused pixel row wrote" : "a pixel row differs from the oracle");
}

void checkScaleToFit(const QRCode& r, qrtest::Input& in) {
    const std::uint16_t width = in.u16(), height = in.u16();
    const std::uint8_t quiet = in.u8();
    const unsigned scale = qrcode_getScaleToFit(&r, width, height, quiet);
    const long long room = std::min(width, height);
    if (r.size == 0 ? scale != 0
                    : drawnSide(r, scale, quiet) > room || (scale < 255 && drawnSide(r, scale + 1, quiet) <= room))
        fail("not the largest scale that fits", std::to_string(scale));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in, std::size_t size) {
    if (size < 2 || size - 2 > 65535) return 0;
    const std::uint8_t version = in[0];
    const std::uint8_t ecc = in[1];
    const std::uint8_t* data = in + 2;
    const std::size_t length = size - 2;

    Encoding bytes;
    encode(bytes, version, ecc, data, length, false);

    if (std::memchr(data, 0, length) == nullptr) {
        Encoding text;
        encode(text, version, ecc, data, length, true);
        if (text.result != bytes.result || text.buffer.size() != bytes.buffer.size() ||
            std::memcmp(text.grid(), bytes.grid(), bytes.buffer.size()) != 0 ||
            (bytes.result == 0 && (text.record().mode != bytes.record().mode ||
                                   text.record().mask != bytes.record().mask)))
            fail("qrcode_initText and qrcode_initBytes disagree");
    }

    if (acceptable(version, ecc)) compareWithReference(bytes, version, ecc, data, length);
    checkSized(bytes, version, ecc, data, length);

    qrtest::Input drawing(data, length);
    checkSurface(bytes.record(), drawing);
    checkPixelRow(bytes.record(), drawing);
    checkScaleToFit(bytes.record(), drawing);
    return 0;
}
