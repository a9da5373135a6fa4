// SPDX-License-Identifier: MIT
// Host twin of the device harness: encodes the same cases with the host build
// of the compact encoder and prints the C and G lines exactly as the firmware
// does, plus one N line per case naming it for the comparison's messages.
// It also holds the case list to its word, failing when a text does not fit
// the firmware's text buffer, when a case is refused, or when a case marked
// largest is not: one character more must be refused.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cases.h"
#include "drawing.h"
#include "tamsel.h"

namespace {

const char *levelName(std::uint8_t ecc) { return ecc < 4 ? qrtest::kLevelNames[ecc] : "?"; }

void printName(unsigned index, const HarnessCase &c, const char *text) {
    std::printf("N %u %s ", index, levelName(c.ecc));
    switch (c.text) {
    case TEXT_DIGITS: std::printf("%u digits", unsigned{c.length}); break;
    case TEXT_ALPHANUMERIC: std::printf("%u alphanumeric characters", unsigned{c.length}); break;
    case TEXT_BYTES: std::printf("%u bytes", unsigned{c.length}); break;
    default: std::printf("\"%s\"", text); break;
    }
    if (harnessOptions(c) != 0) std::printf(", mask %u", unsigned{harnessOptions(c)} >> 4 & 7u);
    std::printf("\n");
}

// True when the text one character longer than the case's is refused.
bool oneMoreIsRefused(HarnessCase c) {
    c.length = static_cast<std::uint16_t>(c.length + 1);
    std::vector<char> text(c.length + 1u);
    harnessMakeText(c, text.data());
    QRCode record;
    std::vector<std::uint8_t> grid(QRCODE_MAX_BUFFER_SIZE);
    return harnessEncode(&record, grid.data(), c.ecc, text.data(), harnessOptions(c)) != 0;
}

}  // namespace

int main() {
    int status = 0;
    for (unsigned i = 0; i < HARNESS_CASE_COUNT; ++i) {
        const HarnessCase c = harnessCase(static_cast<std::uint8_t>(i));
        if (c.length + 1u > HARNESS_TEXT_CAPACITY) {
            std::fprintf(stderr, "case %u: %u characters do not fit HARNESS_TEXT_CAPACITY\n", i,
                         unsigned{c.length});
            return 1;
        }
        char text[HARNESS_TEXT_CAPACITY];
        harnessMakeText(c, text);

        QRCode record;
        std::uint8_t grid[QRCODE_MAX_BUFFER_SIZE];
        std::memset(&record, 0xEE, sizeof record);
        std::memset(grid, 0x5A, sizeof grid);
        int rc = harnessEncode(&record, grid, c.ecc, text, harnessOptions(c));

        printName(i, c, text);
        std::printf("C %u rc=%d version=%u size=%u ecc=%u mode=%u mask=%u modules=%s\n", i, rc,
                    unsigned{record.version}, unsigned{record.size}, unsigned{record.ecc},
                    unsigned{record.mode}, unsigned{record.mask},
                    record.modules == grid ? "grid" : "other");
        for (std::size_t b = 0; b < sizeof grid; ++b) {
            if (b % 100 == 0) std::printf("%sG %u ", b == 0 ? "" : "\n", i);
            std::printf("%02X", unsigned{grid[b]});
        }
        std::printf("\n");
        if (rc != 0) {
            std::fprintf(stderr, "case %u: refused; every case must encode\n", i);
            status = 1;
        }
        if (c.largest && !oneMoreIsRefused(c)) {
            std::fprintf(stderr, "case %u: marked largest, but one character more also encodes\n", i);
            status = 1;
        }
    }
#if QRCODE_FIXED_VERSION == 3
    // The drawings, with the last case's record, as the firmware makes them.
    const HarnessCase last = harnessCase(HARNESS_CASE_COUNT - 1);
    char text[HARNESS_TEXT_CAPACITY];
    harnessMakeText(last, text);
    QRCode record;
    std::uint8_t grid[QRCODE_MAX_BUFFER_SIZE];
    if (harnessEncode(&record, grid, last.ecc, text, harnessOptions(last)) != 0) return 1;
    std::printf("S fit=%u\n", unsigned{qrcode_getScaleToFit(&record, HARNESS_FRAME_WIDTH,
                                                             HARNESS_FRAME_HEIGHT, QRCODE_QUIET_ZONE)});
    std::uint8_t frame[HARNESS_FRAME_BYTES];
    harnessFillFrame(frame);
    for (std::uint8_t k = 0; k < HARNESS_DRAWING_COUNT; ++k)
        std::printf("D %u rc=%d\n", unsigned{k}, harnessDraw(&record, frame, k));
    for (std::size_t b = 0; b < sizeof frame; ++b)
        std::printf("%s%02X", b == 0 ? "F " : b % 100 == 0 ? "\nF " : "", unsigned{frame[b]});
    std::printf("\n");
    for (std::uint8_t k = 0; k < HARNESS_ROW_COUNT; ++k) {
        std::uint8_t line[HARNESS_ROW_BYTES];
        std::memset(line, 0xEE, sizeof line);
        std::printf("R %u rc=%d ", unsigned{k}, harnessRow(&record, line, k));
        for (std::uint8_t b : line) std::printf("%02X", unsigned{b});
        std::printf("\n");
    }
    harnessFillFrame(frame);
    for (std::uint8_t k = 0; k < HARNESS_LIMIT_COUNT; ++k) {
        std::uint8_t line[HARNESS_ROW_BYTES];
        std::int16_t want;
        const int rc = harnessLimit(&record, frame, line, k, &want);
        std::printf("L %u rc=%d want=%d sum=%u\n", unsigned{k}, rc, int{want},
                    unsigned{harnessFrameSum(frame)});
        if (rc != want) {
            std::fprintf(stderr, "size-limit check %u: %d, not %d\n", unsigned{k}, rc, int{want});
            status = 1;
        }
    }
#endif
    return status;
}
