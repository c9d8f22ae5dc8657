// The UTF-8 encoder and the line writer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/LineWriter.h"
#include "conversion/modMorbanek.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Table rows and random text drive EncodeUtf8, which turns UTF-16 into bytes in a caller's vector
// and returns how many there are, and LineWriter, which sends one line to both a view and a file.
// A row reaches its TEST_P body through GetParam and carries the exact result expected. The random
// test has no stored results: it builds the UTF-16 text and the expected bytes side by side from
// the same code points, using TrustedEncode for the bytes.
struct EncodeCase {
    const char* name;
    std::u16string text;
    Bytes bytes;
    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class EncodeUtf8Table : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeUtf8Table, GivesExactBytesAndCount) {
    const EncodeCase& c = GetParam();
    // Ten bytes is as long as the longest row, Mixed with 1 + 2 + 3 + 4, so appended output or a
    // leftover tail shows up in the comparison.
    Bytes out = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // stale content must not survive
    const std::int32_t count = EncodeUtf8(c.text, out);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(count, static_cast<std::int32_t>(c.bytes.size()));
}

// The rows sit on both sides of the length steps: U+07FF still takes two bytes, U+0800 takes
// three. A surrogate without its partner becomes EF BF BD, and encoding resumes at the very next
// unit, so D83D D83D DE00 gives one replacement and then the four-byte pair. Nul is built by count
// because a plain literal would end at the zero and be empty.
INSTANTIATE_TEST_SUITE_P(
    Encoder, EncodeUtf8Table,
    testing::Values(EncodeCase{"Empty", u"", {}},
                    EncodeCase{"Ascii", u"A", {0x41}},
                    EncodeCase{"Nul", std::u16string(1, u'\0'), {0x00}},
                    EncodeCase{"LatinSmallEAcute", u"\u00E9", {0xC3, 0xA9}},
                    EncodeCase{"LastTwoByte", u"\u07FF", {0xDF, 0xBF}},
                    EncodeCase{"FirstThreeByte", u"\u0800", {0xE0, 0xA0, 0x80}},
                    EncodeCase{"Euro", u"\u20AC", {0xE2, 0x82, 0xAC}},
                    EncodeCase{"LastBmp", u"\uFFFF", {0xEF, 0xBF, 0xBF}},
                    EncodeCase{"SurrogatePairIsOneFourByteSequence", u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
                    EncodeCase{"LastCodePoint", u"\U0010FFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
                    EncodeCase{"LoneHighSurrogate", std::u16string{char16_t(0xD83D), u'x'}, {0xEF, 0xBF, 0xBD, 0x78}},
                    EncodeCase{"LoneLowSurrogate", std::u16string{char16_t(0xDE00)}, {0xEF, 0xBF, 0xBD}},
                    EncodeCase{"HighThenHigh", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
                               {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
                    EncodeCase{"Mixed", u"a\u00E9\u20AC\U0001F600", {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}}),
    test::CaseName());

// A straightforward encoder from code points, to check against.
void TrustedEncode(char32_t c, Bytes& out) {
    // Surrogates and values above 0x10FFFF are not checked for here, so the caller must pass
    // neither.
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        // For U+00E9, 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
        out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        // For U+1F600 the four shifts leave 0, 0x1F, 0x18 and 0, giving F0 9F 98 80.
        out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

TEST(EncodeUtf8, RandomCodePointsOfEveryLengthMatchTrustedEncoder) {
    std::mt19937 random(20261223);
    // Both ends are inclusive. D800 to DFFF is left out because TrustedEncode would write a
    // surrogate as three bytes of its own, where EncodeUtf8 writes U+FFFD. Choosing a range first
    // keeps short sequences frequent; one draw over all code points would be nearly all four-byte.
    const char32_t ranges[][2] = {{0, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        Bytes expected;
        for (int k = 0; k < 50; ++k) {
            const auto& range = ranges[random() % std::size(ranges)];
            const char32_t c = std::uniform_int_distribution<char32_t>(range[0], range[1])(random);
            if (c >= 0x10000) {
                // For U+1F600 the offset is 0xF600: its upper bits 0x3D give D83D and its low ten
                // bits 0x200 give DE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(c));
            }
            TrustedEncode(c, expected);
        }
        Bytes out;
        ASSERT_EQ(EncodeUtf8(text, out), static_cast<std::int32_t>(expected.size()));
        ASSERT_EQ(out, expected) << "round " << round;
    }
}

TEST(EncodeUtf8, ShortAfterLongHoldsOnlyTheShortText) {
    Bytes out;
    // The one vector serves all three calls, shrinking from 3000 bytes (1000 times three) to 2 and
    // then to 0.
    ASSERT_EQ(EncodeUtf8(std::u16string(1000, u'\u20AC'), out), 3000);
    ASSERT_EQ(EncodeUtf8(u"ok", out), 2);
    EXPECT_EQ(out, (Bytes{'o', 'k'}));
    ASSERT_EQ(EncodeUtf8(u"", out), 0);
    EXPECT_TRUE(out.empty());
}

struct WriteLineCase {
    const char* name;
    std::int32_t level;
    std::u16string text;
    std::string bytes;  // file content after the line, in UTF-8
    std::u16string shown;
    friend void PrintTo(const WriteLineCase& c, std::ostream* os) { *os << c.name; }
};

class WriteLineTable : public testing::TestWithParam<WriteLineCase> {};

TEST_P(WriteLineTable, IndentsShowsAndWritesWithCrLf) {
    const WriteLineCase& c = GetParam();
    test::TempDir dir;
    test::RecordingView view;
    LineWriter writer(view);
    // The file is created before the line is written and committed before it is read back.
    writer.OutputFile.Create(dir.File("out.xlf"));
    writer.WriteLine(c.level, c.text);
    writer.OutputFile.Commit();
    EXPECT_EQ(test::ReadFile(dir.File("out.xlf")), c.bytes);
    // Comparing the whole list also proves that the view got exactly one line, without the CR LF
    // that the file has.
    EXPECT_EQ(view.lines, std::vector<std::u16string>{c.shown});
}

// The level is the number of leading spaces, and -3 counts as 0. Empty text still gets its indent
// and line end.
INSTANTIATE_TEST_SUITE_P(
    Writer, WriteLineTable,
    testing::Values(WriteLineCase{"LevelZero", 0, u"</xliff>", "</xliff>\r\n", u"</xliff>"},
                    WriteLineCase{"LevelTwo", 2, u"<body>", "  <body>\r\n", u"  <body>"},
                    WriteLineCase{"LevelFour", 4, u"<source>\u00E9</source>", "    <source>\xC3\xA9</source>\r\n",
                                  u"    <source>\u00E9</source>"},
                    WriteLineCase{"NegativeLevelIsZero", -3, u"x", "x\r\n", u"x"},
                    WriteLineCase{"EmptyText", 1, u"", " \r\n", u" "}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
