// The text rules under everything: file names that are not UTF-8, and the
// pieces of messages that quote outside text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/TestSupport.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

// One row of the mapping between a file name's bytes and the UTF-16 path the program works with. A
// row has to hold in both directions: PathFromSystem turns bytes into path, and SystemPath turns
// path back into exactly the same bytes.
struct SystemPathCase {
    const char* name;
    std::string bytes;
    std::u16string path;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
    // raw contents, which may not be valid UTF-8.
    friend void PrintTo(const SystemPathCase& c, std::ostream* os) { *os << c.name; }
};

// GoogleTest registers the parameterised suite as Text/SystemPaths, so the plain TESTs below can
// use the name SystemPaths without mixing two fixture classes in one suite.
class SystemPaths : public testing::TestWithParam<SystemPathCase> {};

TEST_P(SystemPaths, MapBytesLosslesslyBothWays) {
    const SystemPathCase& c = GetParam();
    // The escaped forms come first so that a failure prints readable text even where the path
    // holds a lone surrogate. The next line compares the paths themselves.
    EXPECT_EQ(test::U8(Escaped(PathFromSystem(c.bytes))), test::U8(Escaped(c.path)));
    EXPECT_EQ(PathFromSystem(c.bytes), c.path);
    EXPECT_EQ(SystemPath(c.path), c.bytes);
}

// A byte that is not part of well-formed UTF-8 becomes the single unit 0xDC00 plus the byte, so
// 0xE9 gives U+DCE9. This goes byte by byte: the three bytes that would encode U+D800 give three
// units, not one surrogate. In the last row F0 9F 98 80 decodes to one character and only the 80
// left over is mapped, to U+DC80.
INSTANTIATE_TEST_SUITE_P(
    Text, SystemPaths,
    testing::Values(SystemPathCase{"Ascii", "/home/ann/a.qvr", u"/home/ann/a.qvr"},
                    SystemPathCase{"Utf8", "/caf\xC3\xA9/\xF0\x9F\x98\x80.qvr", u"/caf\u00E9/\U0001F600.qvr"},
                    SystemPathCase{"Latin1Byte", "caf\xE9.qvr", u"caf\xDCE9.qvr"},
                    // A real U+FFFD in a name is a character, not a byte.
                    SystemPathCase{"ReplacementCharacter", "caf\xEF\xBF\xBD.qvr", u"caf\uFFFD.qvr"},
                    SystemPathCase{"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
                    SystemPathCase{"TruncatedSequence", "a\xF0\x9F\x98", u"a\xDCF0\xDC9F\xDC98"},
                    SystemPathCase{"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
                    SystemPathCase{"ContinuationAfterPair", "\xF0\x9F\x98\x80\x80", u"\U0001F600\xDC80"}),
    test::CaseName());

// Getting the same bytes back also proves that two different names can never share one path. The
// fixed seed gives the same names in each run, so a failure can be repeated.
TEST(SystemPaths, RandomBytesComeBackAsTheyWere) {
    std::mt19937 random(8);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 11, so the empty name is covered too.
        std::string bytes(random() % 12, '\0');
        // A quarter of the bytes come from 0x80 to 0xFF alone and the rest from the full range,
        // NUL included. About five in eight are thus non-ASCII, which makes broken and cut
        // sequences common.
        for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? 0x80 + random() % 0x80 : random() % 0x100);
        ASSERT_EQ(SystemPath(PathFromSystem(bytes)), bytes) << test::Diff("", bytes);
    }
}

TEST(SystemPaths, OtherLoneSurrogatesBecomeTheReplacementCharacter) {
    // 0xD800 has no partner and 0xDC7F lies just below 0xDC80, the lowest unit that stands for a
    // byte, so neither has a byte to go back to. The expected literal is split before the b
    // because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(SystemPath(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC7F)}),
              "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// One text and its quoted form, with the surrounding quotation marks counted in. The check goes
// one way only, from text to shown.
struct MessageCase {
    const char* name;
    std::u16string text;
    std::string shown;  // what QuotedPath gives, in UTF-8
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class QuotedPaths : public testing::TestWithParam<MessageCase> {};

TEST_P(QuotedPaths, ShowEveryControlCharacterAsAnEscape) {
    EXPECT_EQ(test::U8(QuotedPath(GetParam().text)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Text, QuotedPaths,
    testing::Values(MessageCase{"Plain", u"/a b/c.qvr", "\"/a b/c.qvr\""},
                    MessageCase{"TerminalTitleAndClear", u"QVR \x1B]0;owned\x07\x1B[2J",
                                "\"QVR \\x1b]0;owned\\x07\\x1b[2J\""},
                    MessageCase{"LineEndsAndTab", u"a\nb\rc\td", "\"a\\x0ab\\x0dc\\x09d\""},
                    MessageCase{"NulAndDelete", std::u16string(u"a\0b\x7F", 4), "\"a\\x00b\\x7f\""},
                    MessageCase{"C1Control", u"a\u009Bb", "\"a\\u009bb\""},
                    MessageCase{"LineAndParagraphSeparators", u"a\u2028b\u2029", "\"a\\u2028b\\u2029\""},
                    MessageCase{"ByteOfANameThatIsNotUtf8", u"caf\xDCE9.qvr", "\"caf\\xe9.qvr\""},
                    MessageCase{"OtherLoneSurrogate", std::u16string{u'a', char16_t(0xD800)}, "\"a\\ud800\""},
                    // Each would reorder what follows it on the terminal.
                    MessageCase{"RightToLeftOverride", u"doc\u202Egpj.qvr", "\"doc\\u202egpj.qvr\""},
                    MessageCase{"EveryEmbeddingAndOverride", u"\u202A\u202B\u202C\u202D\u202E",
                                "\"\\u202a\\u202b\\u202c\\u202d\\u202e\""},
                    MessageCase{"EveryIsolate", u"\u2066\u2067\u2068\u2069", "\"\\u2066\\u2067\\u2068\\u2069\""},
                    MessageCase{"MarksBesideTheControlsStay", u"\u200F\u206A", "\"\xE2\x80\x8F\xE2\x81\xAA\""},
                    MessageCase{"PrintableNonAsciiStays", u"\u00E9\U0001F600\u4E2D", "\"\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD\""}),
    test::CaseName());

// The limit is 40 UTF-16 units, and a cut is marked with an ellipsis, bytes E2 80 A6, inside the
// quotes.
TEST(QuotedText, CutsLongValuesWithoutSplittingACharacter) {
    EXPECT_EQ(test::U8(QuotedText(std::u16string(40, u'x'))), "\"" + std::string(40, 'x') + "\"");
    EXPECT_EQ(test::U8(QuotedText(std::u16string(41, u'x'))), "\"" + std::string(40, 'x') + "\xE2\x80\xA6\"");
    // Units 40 and 41 are the two halves of the pair. Cutting after 40 would leave a lone
    // surrogate, so the whole character goes and 39 units remain.
    const std::u16string pairAtTheCut = std::u16string(39, u'x') + u"\U0001F600" + u"yz";
    EXPECT_EQ(test::U8(QuotedText(pairAtTheCut)), "\"" + std::string(39, 'x') + "\xE2\x80\xA6\"");
    EXPECT_EQ(test::U8(QuotedText(u"\x1B[2J")), "\"\\x1b[2J\"");
}

// Units step by 1000 and show one decimal. 999949 still rounds to 999.9 kB, but 999950 would round
// to 1000.0 kB and so moves up to 1.0 MB. 4294967297 is 2^32 + 1, which would read as 1 byte if it
// were cut to 32 bits; the last case is the largest 64-bit value.
TEST(SizeText, SaysSizesAsPeopleReadThem) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},        {1, "1 byte"},          {999, "999 bytes"},        {1000, "1.0 kB"},
        {812345, "812.3 kB"},  {999949, "999.9 kB"},   {999950, "1.0 MB"},        {19500000, "19.5 MB"},
        {2300000000, "2.3 GB"}, {4294967297, "4.3 GB"}, {18446744073709551615u, "18.4 EB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(test::U8(SizeText(bytes)), text) << bytes;
}

// The sign does not count as a digit, so -999 gets no comma. INT64_MIN is here because its
// magnitude does not fit in an int64_t, so negating it first would overflow.
TEST(GroupedDecimalText, PutsCommasBetweenThousands) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},           {7, "7"},                {999, "999"},        {1000, "1,000"},
        {12345, "12,345"},  {100000, "100,000"},     {1000000, "1,000,000"}, {-1234567, "-1,234,567"},
        {-999, "-999"},     {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(test::U8(GroupedDecimalText(value)), text) << value;
}

}  // namespace
}  // namespace morbanek
