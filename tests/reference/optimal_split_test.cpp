// SPDX-License-Identifier: MIT
// The split of a text into numeric, alphanumeric and byte segments in the
// fewest bits, held to two methods that share nothing with it: every
// segmentation of every short text over a mixed alphabet, and for longer
// texts a shortest path over whole segments. Both also apply the tie rule of
// QrSegment.hpp in their own way, so the split found must be the one chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "QrCode.hpp"
#include "QrSegment.hpp"
#include "every_split.hpp"

namespace {

using tessel::QrCode;
using tessel::QrSegment;

using qrtest::allows;
using qrtest::decisionsOf;
using qrtest::everySplit;
using qrtest::segmentBits;
using qrtest::Split;

// Shortest path over positions, each edge one whole segment, solved from
// the end: at a tie the earlier mode, then the longer segment, wins, which
// is the decisions' order (a longer first segment continues where a shorter
// one starts anew).
Split shortestPath(const std::string& text, int version) {
    const std::size_t n = text.size();
    std::vector<Split> from(n + 1);
    from[n] = {0, ""};
    for (std::size_t at = n; at-- > 0;) {
        for (int mode = 0; mode < 3; ++mode) {
            std::size_t end = at;
            while (end < n && allows(mode, text[end]))
                ++end;
            for (; end > at; --end) {
                const long long bits =
                    segmentBits(mode, static_cast<int>(end - at), version) + from[end].bits;
                if (bits < from[at].bits)
                    from[at] = {
                        bits, decisionsOf(mode, static_cast<int>(end - at)) + from[end].decisions};
            }
        }
    }
    return from[0];
}

// The decisions of the encoder's split, its bits, and its segments' modes
// and characters put back together.
Split splitOf(const std::vector<QrSegment>& segments, int version, std::string* modes = nullptr) {
    Split s;
    s.bits = QrSegment::getTotalBits(segments, version);
    for (const QrSegment& seg : segments) {
        const int mode = seg.mode.modeBits == 1 ? 0 : seg.mode.modeBits == 2 ? 1 : 2;
        EXPECT_NE(seg.mode.modeBits, 8);
        s.decisions += decisionsOf(mode, seg.numChars);
        if (modes)
            *modes += (modes->empty() ? "" : " + ") + std::string(1, "NAB"[mode]) +
                      std::to_string(seg.numChars);
    }
    return s;
}

long long bestSingleMode(const std::string& text, int version) {
    long long best = LLONG_MAX;
    for (int mode = 0; mode < 3; ++mode) {
        bool ok = true;
        for (char c : text)
            ok = ok && allows(mode, c);
        if (ok)
            best = std::min(best, segmentBits(mode, static_cast<int>(text.size()), version));
    }
    return best;
}

const int kGroupVersions[] = {1, 10, 27};

// All texts of up to 8 characters over one character of each class: a digit
// (every mode), a capital (alphanumeric or byte), a lower-case letter
// (byte only). The bits depend only on the classes, so this is every case.
TEST(OptimalSplit, EveryShortTextMatchesTheBestOfEverySegmentation) {
    const char alphabet[] = {'7', 'K', 'k'};
    for (int version : kGroupVersions) {
        SCOPED_TRACE("version " + std::to_string(version));
        for (int length = 0; length <= 8; ++length) {
            int combinations = 1;
            for (int i = 0; i < length; ++i)
                combinations *= 3;
            for (int code = 0; code < combinations; ++code) {
                std::string text;
                for (int i = 0, c = code; i < length; ++i, c /= 3)
                    text += alphabet[c % 3];
                Split best;
                std::string decisions;
                if (text.empty())
                    best = {0, ""};
                else
                    everySplit(text, 0, version, 0, decisions, best);
                const Split got =
                    splitOf(QrSegment::makeSegmentsOptimally(text.c_str(), version), version);
                ASSERT_EQ(got.bits, best.bits) << '"' << text << '"';
                ASSERT_EQ(got.decisions, best.decisions) << '"' << text << '"';
                ASSERT_LE(got.bits, bestSingleMode(text, version)) << '"' << text << '"';
            }
        }
    }
}

// Random texts of up to 300 characters, runs of each class of random
// lengths, so that runs long enough to pay for a header come up often.
TEST(OptimalSplit, RandomLongerTextsMatchAShortestPathOverWholeSegments) {
    std::mt19937 random(29);
    const std::string classes[] = {"0123456789", "ABCXYZ $%*+-./:", "abcxyz!#&;@\x7F"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 300)(random);
        while (text.size() < length) {
            const std::string& pool = classes[random() % 3];
            const std::size_t run = std::uniform_int_distribution<std::size_t>(1, 24)(random);
            for (std::size_t i = 0; i < run && text.size() < length; ++i)
                text += pool[random() % pool.size()];
        }
        for (int version : kGroupVersions) {
            const std::vector<QrSegment> segments =
                QrSegment::makeSegmentsOptimally(text.c_str(), version);
            const Split want = shortestPath(text, version);
            const Split got = splitOf(segments, version);
            ASSERT_EQ(got.bits, want.bits) << "version " << version << " \"" << text << '"';
            ASSERT_EQ(got.decisions, want.decisions)
                << "version " << version << " \"" << text << '"';
            // The segments hold the text, in order.
            std::string joined;
            for (const QrSegment& seg : segments) {
                if (seg.mode.modeBits == 4) {
                    joined.append(seg.data.begin(), seg.data.end());
                } else {
                    const std::string part =
                        text.substr(joined.size(), static_cast<std::size_t>(seg.numChars));
                    const QrSegment again = seg.mode.modeBits == 1
                                                ? QrSegment::makeNumeric(part.c_str())
                                                : QrSegment::makeAlphanumeric(part.c_str());
                    ASSERT_EQ(seg.data, again.data);
                    joined += part;
                }
            }
            ASSERT_EQ(joined, text);
        }
    }
}

// Bytes outside the printable range and NUL go to byte mode like any other;
// a version outside 1 to 40 is refused as getTotalBits refuses it.
TEST(OptimalSplit, TakesAnyByteAndRefusesVersionsOutOfRange) {
    const std::vector<std::uint8_t> data = {'1', '2', '3',  '4',  '5',  '6', '7',
                                            '8', '9', 0x00, 0xFF, 0x80, 'A', 'B'};
    const std::vector<QrSegment> segments = QrSegment::makeSegmentsOptimally(data, 1);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].mode.modeBits, 1);
    EXPECT_EQ(segments[0].numChars, 9);
    EXPECT_EQ(segments[1].mode.modeBits, 4);
    EXPECT_EQ(segments[1].data, (std::vector<std::uint8_t>{0x00, 0xFF, 0x80, 'A', 'B'}));
    EXPECT_TRUE(QrSegment::makeSegmentsOptimally("", 1).empty());
    for (int version : {0, 41}) {
        try {
            QrSegment::makeSegmentsOptimally("A1", version);
            FAIL() << "version " << version << " accepted";
        } catch (const char* message) {
            EXPECT_STREQ(message, "Version number out of range");
        }
    }
}

// Texts whose fewest bits reach a smaller version than their one mode does,
// at MEDIUM: the version and bits each way, printed for the docs.
TEST(OptimalSplit, SampleTextsGainASmallerVersion) {
    const char* const texts[] = {
        "WIFI:S:CAFE-GUEST;T:WPA;P:839201746553917402;;",
        "https://example.com/item/40123456789012345678",
        "SN:ABC-12345678901234567890/lot 7",
        "tel:+4930123456789012",
    };
    std::printf(
        "| text | one mode: bits, version | fewest bits: bits, version | segments (mode, "
        "characters) |\n"
        "|---|---|---|---|\n");
    for (const char* text : texts) {
        const QrCode single = QrCode::encodeSegments(QrSegment::makeSegments(text),
                                                     QrCode::Ecc::MEDIUM, 1, 40, -1, false);
        const QrCode fewest = QrCode::encodeTextOptimally(text, QrCode::Ecc::MEDIUM);
        const int singleBits =
            QrSegment::getTotalBits(QrSegment::makeSegments(text), single.version);
        std::string modes;
        const std::vector<QrSegment> split = QrSegment::makeSegmentsOptimally(text, fewest.version);
        const int fewestBits = static_cast<int>(splitOf(split, fewest.version, &modes).bits);
        std::printf("| `%s` | %d, %d | %d, %d | %s |\n", text, singleBits, single.version,
                    fewestBits, fewest.version, modes.c_str());
        EXPECT_LT(fewest.version, single.version) << text;
        EXPECT_LT(fewestBits, singleBits) << text;
        EXPECT_GE(QrCode::getNumDataCodewords(fewest.version, QrCode::Ecc::MEDIUM) * 8, fewestBits);
    }
}

// The version search: the smallest version of the range whose split fits,
// the split made for that version's count widths; "Data too long" past the
// range, "Invalid value" for a bad range or mask.
TEST(OptimalSplit, EncodeTakesTheSmallestVersionOfTheRange) {
    // 1-9: byte counts in 8 bits; from 10 in 16, which changes where a
    // numeric run pays. The capacity of version 9 at LOW is 232 codewords.
    const std::string digits(560, '5');
    const QrCode qr = QrCode::encodeTextOptimally(digits.c_str(), QrCode::Ecc::LOW);
    EXPECT_EQ(qr.version, 10);
    EXPECT_EQ(QrCode::encodeTextOptimally(digits.c_str(), QrCode::Ecc::LOW, 12, 40).version, 12);
    const std::string longer(7090, '5');
    const auto refuses = [](const std::function<void()>& call, const char* expected) {
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const char* message) {
            EXPECT_STREQ(message, expected);
        }
    };
    refuses([&] { QrCode::encodeTextOptimally(longer.c_str(), QrCode::Ecc::LOW); },
            "Data too long");
    refuses([&] { QrCode::encodeTextOptimally(digits.c_str(), QrCode::Ecc::LOW, 1, 9); },
            "Data too long");
    refuses([] { QrCode::encodeTextOptimally("A", QrCode::Ecc::LOW, 0, 40); }, "Invalid value");
    refuses([] { QrCode::encodeTextOptimally("A", QrCode::Ecc::LOW, 5, 4); }, "Invalid value");
    refuses([] { QrCode::encodeTextOptimally("A", QrCode::Ecc::LOW, 1, 40, 8); }, "Invalid value");
}

} // namespace
