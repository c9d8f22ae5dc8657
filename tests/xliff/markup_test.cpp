// Escaping of attribute values and the conversion of inline tags.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/WhitespaceRule.h"
#include "conversion/modMorbanek.h"
#include "text/Unicode.h"
#include "checks/ExpectedText.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::U16;
using test::U8;

// Pins how QVR text is made into XML, as attribute values and as element content, and when its
// white space needs protecting. The tables compare exact output and then have an XML parser read
// it, so a result must be both the expected one and well-formed. White space is judged on
// converted content, by three routes that must agree. The last tests replace fixed results by
// comparison: the UTF-8 path against the UTF-16 path at shifting offsets, and random markup
// against characters computed from the input.
struct TextCase {
    const char* name;
    std::u16string input;
    // The exact output: an attribute value in the escaping table, element content in the
    // conversion table.
    std::u16string expected;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// Content wrapped in an element, as the conversion writes it into a file.
std::string AsDocument(std::u16string_view content) { return "<source>" + U8(content) + "</source>"; }

class EscapeMarkupTable : public testing::TestWithParam<TextCase> {};

// Exact output alone would not show that a row's expectation is itself legal XML, so the value is
// also parsed inside an element.
TEST_P(EscapeMarkupTable, EscapesForAttributeValues) {
    const TextCase& c = GetParam();
    const std::u16string out = EscapeMarkup(c.input);
    EXPECT_EQ(U8(out), U8(c.expected));
    // The value stands between double quotes, so a double quote has to be escaped while an
    // apostrophe may stay.
    const std::string element = "<e a=\"" + U8(out) + "\"/>";
    EXPECT_EQ(test::XmlProblem(element), "") << element;
}

// EscapeMarkup takes its input as plain characters, so "&lt;" becomes "&amp;lt;", unlike
// ConvertInlineTags, which lets a well-formed reference pass. TAB, LF and CR are written as
// references because an XML parser turns them into blanks when they stand raw in an attribute
// value.
INSTANTIATE_TEST_SUITE_P(
    Escape, EscapeMarkupTable,
    testing::Values(
        TextCase{"AmpersandAndBrackets", u"A&B <C>", u"A&amp;B &lt;C&gt;"},
        TextCase{"EntityIsEscapedAgain", u"&lt;", u"&amp;lt;"},
        TextCase{"DoubleQuotes", u"say \"hi\"", u"say &quot;hi&quot;"},
        TextCase{"ApostropheStays", u"it's", u"it's"},
        TextCase{"TabLfCrAsReferences", u"a\tb\nc\rd", u"a&#9;b&#10;c&#13;d"},
        TextCase{"PlainPath", u"/home/ann/jobs/manual.qvr", u"/home/ann/jobs/manual.qvr"},
        TextCase{"ControlCharacterBecomesReplacement", u"a\u0001b\u001Fc", u"a\uFFFDb\uFFFDc"},
        TextCase{"NoncharactersBecomeReplacement", u"\uFFFE\uFFFF", u"\uFFFD\uFFFD"},
        TextCase{"LoneSurrogatesBecomeReplacement", std::u16string{char16_t(0xD800), u'x', char16_t(0xDC00)},
                 u"\uFFFDx\uFFFD"},
        TextCase{"SurrogatePairStays", u"\U0001F600", u"\U0001F600"},
        TextCase{"Empty", u"", u""}),
    test::CaseName());

class ConvertInlineTagsTable : public testing::TestWithParam<TextCase> {};

// Checks three things in turn: the exact markup, that it parses inside an element, and that the
// characters read back are those the input stands for.
TEST_P(ConvertInlineTagsTable, ConvertsToWellFormedContent) {
    const TextCase& c = GetParam();
    const std::u16string out = ConvertInlineTags(c.input);
    EXPECT_EQ(U8(out), U8(c.expected));
    EXPECT_EQ(test::XmlProblem(AsDocument(out)), "") << U8(out);
    // The expected characters are computed from the input and not from the output, so this also
    // catches a row whose expected markup is well-formed but loses or changes text.
    EXPECT_EQ(test::Diff(U8(checks::ExpectedCharacters(c.input)), test::XmlText(AsDocument(out))), "")
        << "the characters a reader gets back differ";
}

// An end tag closes the nearest open start tag whatever its name: in "<b><i>x</b>" it takes i, and
// b is left as a bx. A tag runs from a less-than sign to the next greater-than sign, even inside
// quotes, and without one the sign is text. The number 1114112 is 0x110000, one past the last code
// point, and the 20-digit one exceeds 64 bits, so it must not wrap round to a valid value. The
// control character row passes its length, 7, because the constructor would otherwise stop at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Tags, ConvertInlineTagsTable,
    testing::Values(
        // Balanced, well-formed markup gives exactly the g and x elements.
        TextCase{"PairedTag", u"Press <b>OK</b> now", u"Press <g id=\"b\">OK</g> now"},
        TextCase{"EmptyTag", u"Line<br/>break", u"Line<x id=\"br\"/>break"},
        TextCase{"EmptyTagWithAttribute", u"<ph n=\"1\"/>", u"<x id=\"ph n=&quot;1&quot;\"/>"},
        TextCase{"UnquotedAttribute", u"<font face=x>A</font>", u"<g id=\"font face=x\">A</g>"},
        TextCase{"Nested", u"<b><i>x</i></b>", u"<g id=\"b\"><g id=\"i\">x</g></g>"},
        TextCase{"NamesIgnoredWhenPairing", u"<b>x</i>", u"<g id=\"b\">x</g>"},
        TextCase{"EndTagWithSlashBothEnds", u"</>", u"<x id=\"\"/>"},
        TextCase{"EndTagEndingInSlash", u"</b/>", u"<x id=\"/b\"/>"},
        TextCase{"Empty", u"", u""},
        TextCase{"PlainText", u"No tags here.", u"No tags here."},
        TextCase{"WellFormedReferencesPass", u"&amp; &lt; &gt; &quot; &apos; &#10; &#x1F600; &#xe9;",
                 u"&amp; &lt; &gt; &quot; &apos; &#10; &#x1F600; &#xe9;"},
        TextCase{"QuotesAndBracketInTextPass", u"say \"hi\" > 'there'", u"say \"hi\" > 'there'"},
        TextCase{"SurrogatePairPasses", u"smile \U0001F600", u"smile \U0001F600"},
        // A raw CR would read back as LF.
        TextCase{"TabAndLfPassCrBecomesAReference", u"a\tb\nc\rd\r\n", u"a\tb\nc&#13;d&#13;\n"},
        // Unpaired tags.
        TextCase{"StartWithoutEnd", u"<b>open", u"<bx id=\"b\"/>open"},
        TextCase{"EndWithoutStart", u"close</b>", u"close<ex id=\"/b\"/>"},
        TextCase{"EmptyAngleBrackets", u"<>", u"<bx id=\"\"/>"},
        TextCase{"EndBeforeStart", u"</b>x<b>", u"<ex id=\"/b\"/>x<bx id=\"b\"/>"},
        TextCase{"InnerPairOuterOpen", u"<b><i>x</b>", u"<bx id=\"b\"/><g id=\"i\">x</g>"},
        TextCase{"ExtraEndAfterPair", u"<b>x</b></b>", u"<g id=\"b\">x</g><ex id=\"/b\"/>"},
        TextCase{"QuotedBracketEndsTag", u"<a b=\"c>d\">", u"<bx id=\"a b=&quot;c\"/>d\">"},
        // Text that would not be well-formed.
        TextCase{"LessThanWithoutGreater", u"5 < 6", u"5 &lt; 6"},
        TextCase{"StrayAmpersand", u"a > b & c", u"a > b &amp; c"},
        TextCase{"UnknownEntity", u"&nbsp;", u"&amp;nbsp;"},
        TextCase{"EntityWithoutSemicolon", u"&amp", u"&amp;amp"},
        TextCase{"EmptyNumericReference", u"&#; &#x;", u"&amp;#; &amp;#x;"},
        TextCase{"ReferenceToNul", u"&#0;", u"&amp;#0;"},
        TextCase{"ReferenceToSurrogate", u"&#xD800;", u"&amp;#xD800;"},
        TextCase{"ReferenceAboveUnicode", u"&#1114112; &#x110000; &#99999999999999999999;",
                 u"&amp;#1114112; &amp;#x110000; &amp;#99999999999999999999;"},
        TextCase{"ReferenceToLastCodePoint", u"&#x10FFFF;", u"&#x10FFFF;"},
        TextCase{"CdataEndInText", u"a]]>b", u"a]]&gt;b"},
        TextCase{"SingleBracketBeforeGreater", u"a]>b ]x>", u"a]>b ]x>"},
        TextCase{"OpenAfterTags", u"<b>x</b> < y & z", u"<g id=\"b\">x</g> &lt; y &amp; z"},
        TextCase{"TwoOpenWithoutClose", u"a < b < c", u"a &lt; b &lt; c"},
        TextCase{"ControlCharacters", std::u16string(u"a\u0000b\u0008c\u000Bd", 7), u"a\uFFFDb\uFFFDc\uFFFDd"},
        TextCase{"Noncharacters", u"\uFFFE\uFFFF", u"\uFFFD\uFFFD"},
        TextCase{"LoneSurrogates", std::u16string{u'a', char16_t(0xDC00), u'b', char16_t(0xD83D)}, u"a\uFFFDb\uFFFD"},
        // Ids are attribute values: escaped, and never scanned again.
        TextCase{"LessThanInsideTag", u"<a<b>x", u"<bx id=\"a&lt;b\"/>x"},
        TextCase{"AmpersandInsideTag", u"<a&amp;/>", u"<x id=\"a&amp;amp;\"/>"},
        TextCase{"TabInsideTag", u"<a\tb/>", u"<x id=\"a&#9;b\"/>"},
        TextCase{"ControlInsideTag", u"<a\u0001/>", u"<x id=\"a\uFFFD\"/>"},
        TextCase{"CommentLikeTag", u"<!-- c -->", u"<bx id=\"!-- c --\"/>"}),
    test::CaseName());

struct WhitespaceCase {
    const char* name;
    std::u16string markup;  // as the document holds it; converted first
    // The answer required of all three routes: UTF-16, UTF-8 and piecewise.
    bool matters;
    friend void PrintTo(const WhitespaceCase& c, std::ostream* os) { *os << c.name; }
};

class WhitespaceTable : public testing::TestWithParam<WhitespaceCase> {};

TEST_P(WhitespaceTable, SaysWhenAReaderCouldChangeTheText) {
    // The check is defined on converted content, where tags are elements with ids and a raw CR has
    // become a reference.
    const std::u16string converted = ConvertInlineTags(GetParam().markup);
    EXPECT_EQ(WhitespaceMatters(converted), GetParam().matters);
    // The UTF-8 path decides by the same rule, and so does a check fed the
    // content in pieces, one character or tag at a time.
    const std::string bytes = U8(converted);
    EXPECT_EQ(WhitespaceMattersIn(std::string_view(bytes)), GetParam().matters) << "in UTF-8";
    // Carries its state from one Feed to the next. Two blanks in a row arrive here as two pieces,
    // so neither shows by itself that the text is at risk.
    WhitespaceCheck<char16_t> pieces;
    // The header has no increment; i moves to the end of each piece at the bottom of the body.
    for (std::size_t i = 0; i < converted.size();) {
        std::size_t end = i + 1;
        // Tags and references must be fed whole. Both searches rely on the conversion: a less-than
        // sign in its output opens a tag that is closed, and an ampersand opens a reference that
        // ends in a semicolon. On other text a failed find would give npos, plus one is 0, and the
        // loop would jump back to the start.
        if (converted[i] == u'<') end = converted.find(u'>', i) + 1;
        if (converted[i] == u'&') end = converted.find(u';', i) + 1;
        // A high surrogate is followed by its low half here, since the conversion has replaced
        // lone ones, so i + 2 stays within the text.
        if (IsHighSurrogate(converted[i])) end = i + 2;
        pieces.Feed(std::u16string_view(converted).substr(i, end - i));
        i = end;
    }
    EXPECT_EQ(pieces.Matters(), GetParam().matters) << "in pieces";
}

// Blanks on both sides of a tag count as two in a row, so "a <br/> b" matters and "a <br/>b" does
// not. A reference counts as the character it names: "a &#32;b" is two blanks. White space at the
// start or end of a paired tag's text matters, but next to an empty tag with other text beyond it,
// as in "<b>x <br/></b>", it does not in itself. Blanks inside an id are not text, so "<a  b/>x"
// is false.
INSTANTIATE_TEST_SUITE_P(
    Whitespace, WhitespaceTable,
    testing::Values(WhitespaceCase{"Empty", u"", false},
                    WhitespaceCase{"SingleBlanksBetweenWords", u"Press <b>OK</b> now.", false},
                    WhitespaceCase{"BlanksAroundATag", u"a <br/> b", true},
                    WhitespaceCase{"BlankOnOneSideOfATag", u"a <br/>b", false},
                    WhitespaceCase{"LeadingBlank", u" a", true},
                    WhitespaceCase{"TrailingBlank", u"a ", true},
                    WhitespaceCase{"LeadingBlankInsideATag", u"<b> a</b>", true},
                    WhitespaceCase{"TrailingBlankAfterTheLastTag", u"<b>a</b> ", true},
                    WhitespaceCase{"TwoBlanks", u"exists.  Do you", true},
                    WhitespaceCase{"RawTab", u"a\tb", true},
                    WhitespaceCase{"RawLineFeed", u"a\nb", true},
                    WhitespaceCase{"RawCarriageReturn", u"a\rb", true},
                    WhitespaceCase{"LineFeedReference", u"created successfully.&#10;", true},
                    WhitespaceCase{"HexTabReference", u"a&#x9;b", true},
                    WhitespaceCase{"CarriageReturnReference", u"a&#xD;b", true},
                    WhitespaceCase{"BlankReferenceAfterABlank", u"a &#32;b", true},
                    WhitespaceCase{"BlankReferenceAlone", u"a&#32;b", false},
                    WhitespaceCase{"OnlyBlankBetweenTags", u"<b>x</b> <i>y</i>", true},
                    WhitespaceCase{"OnlyBlankInsideATag", u"x<b> </b>y", true},
                    WhitespaceCase{"NoBreakSpaceInsideIsNotXmlWhitespace", u"a\u00A0\u00A0b", false},
                    // At an end Translate Toolkit strips what str.isspace()
                    // takes; at the ends of an inline element's text too.
                    WhitespaceCase{"TrailingNoBreakSpace", u"a\u00A0\u00A0b\u00A0", true},
                    WhitespaceCase{"LeadingIdeographicSpace", u"\u3000a", true},
                    WhitespaceCase{"TrailingLineSeparator", u"a\u2028", true},
                    WhitespaceCase{"TrailingNextLineReference", u"a&#x85;", true},
                    WhitespaceCase{"TrailingBlankInsideATag", u"Press <b>OK </b>now", true},
                    WhitespaceCase{"LeadingBlankInsideATagAfterAWord", u"Press<b> OK</b> now", true},
                    WhitespaceCase{"TrailingNoBreakSpaceInsideATag", u"Press <b>OK\u00A0</b>now", true},
                    WhitespaceCase{"LeadingNarrowSpaceInsideANestedTag", u"a <b><i>\u202Fx</i></b> b", true},
                    WhitespaceCase{"TrailingEmSpaceReferenceInsideATag", u"a <b>x&#x2003;</b>b", true},
                    WhitespaceCase{"TrailingOghamSpaceInsideATag", u"a <b>x\u1680</b>b", true},
                    WhitespaceCase{"BlankBeforeAnEmptyTagInsideATag", u"a <b>x <br/></b>b", false},
                    WhitespaceCase{"BlankAfterAnEmptyTagInsideATag", u"a<b><br/> x</b>b", false},
                    WhitespaceCase{"NoBreakSpaceNextToAnEmptyTag", u"a\u00A0<br/>\u00A0b", false},
                    WhitespaceCase{"BlankAfterAnEndTag", u"<b>a</b> b<i>c</i>", false},
                    WhitespaceCase{"BlankBeforeAnUnpairedStart", u"a <b>b", false},
                    WhitespaceCase{"NoBreakSpaceInsideATag", u"a <b>x\u00A0y</b> b", false},
                    WhitespaceCase{"EmojiAtTheEndOfATag", u"a <b>x\U0001F600</b>b", false},
                    WhitespaceCase{"OtherReferences", u"&amp; &lt;b&gt;", false},
                    WhitespaceCase{"IdsDoNotCount", u"<a  b/>x", false}),
    test::CaseName());

struct ScanCase {
    const char* name;
    std::u16string piece;  // put at every place of a text of words
    friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
};

class EightByteScans : public testing::TestWithParam<ScanCase> {};

// The UTF-8 path scans words eight bytes at a time; wherever the piece
// falls against those eight bytes, it gives what the UTF-16 path gives.
TEST_P(EightByteScans, GiveWhatTheUtf16PathGives) {
    // The first 50 characters are ASCII with single blanks, so for each prefix used below the
    // UTF-16 index is also the UTF-8 byte offset. The letters after them take two and three bytes,
    // which brings multi-byte text into the tail.
    const std::u16string words = u"Press the big button now, then save all the files \u00E9t\u00E9 \u6570\u5B57 ok";
    // The 41 offsets place the piece at each position within an eight-byte word at least five
    // times.
    for (std::size_t at = 0; at <= 40; ++at) {
        // With the empty tail the piece ends the text, where fewer than eight bytes may be left to
        // scan; with the other, the remaining words follow it.
        for (const std::u16string& tail : {std::u16string(), std::u16string(words.substr(at))}) {
            const std::u16string text = words.substr(0, at) + GetParam().piece + tail;
            const std::string bytes = U8(text);
            const std::u16string content = ConvertInlineTags(text);
            std::string content8;
            // Storage that AppendInlineTags works in. It and content8 are new in each round, so
            // nothing carries over from the text before.
            TagScratch tags;
            AppendInlineTags(std::string_view(bytes), content8, tags);
            ASSERT_EQ(content8, U8(content)) << U8(text);
            ASSERT_EQ(WhitespaceMattersIn(std::string_view(content8)), WhitespaceMatters(content)) << U8(text);
            // Also compared on the raw text, before conversion, so the two forms must agree even
            // where a lone ampersand or less-than sign makes it no valid content.
            ASSERT_EQ(WhitespaceMattersIn(std::string_view(bytes)), WhitespaceMattersIn(std::u16string_view(text)))
                << U8(text);
            // AppendAttributeValue writes to a parameter and returns nothing to compare, so the
            // lambda, called on the spot, turns it into a value.
            ASSERT_EQ(U8(EscapeMarkup(text)), [&] {
                std::string value;
                AppendAttributeValue(std::string_view(bytes), value);
                return value;
            }()) << U8(text);
        }
    }
}

// Several pieces differ only late in their bytes: U+FFFE is EF BF BE and must be replaced, while
// U+FF01 is EF BC 81 and must stay, so the lead byte cannot decide. Wide spaces next to blanks and
// end tags test the rule for the ends of an element's text across a word boundary.
INSTANTIATE_TEST_SUITE_P(
    Pieces, EightByteScans,
    testing::Values(ScanCase{"Nothing", u""}, ScanCase{"TwoBlanks", u"  "}, ScanCase{"Blank", u" "},
                    ScanCase{"Tab", u"\t"}, ScanCase{"LineFeed", u"\n"}, ScanCase{"CarriageReturn", u"\r"},
                    ScanCase{"Control", u"\u0001"}, ScanCase{"Unit1F", u"\u001F"},
                    ScanCase{"Noncharacter", u"\uFFFE"}, ScanCase{"FullwidthMark", u"\uFF01"},
                    ScanCase{"IdeographicSpaceThenEndTag", u"<b>x\u3000</b>"},
                    ScanCase{"NoBreakSpaceThenBlank", u"\u00A0 "}, ScanCase{"WideSpaceAlone", u"\u2028"},
                    ScanCase{"NextLine", u"\u0085"}, ScanCase{"BlankReference", u"&#x20;"},
                    ScanCase{"Ampersand", u"&"}, ScanCase{"Entity", u"&amp;"}, ScanCase{"Quote", u"\""},
                    ScanCase{"Less", u"<"}, ScanCase{"Greater", u">"}, ScanCase{"CdataEnd", u"]]>"},
                    ScanCase{"GroupWithBlankInside", u"<b> x </b>"}, ScanCase{"EmptyTag", u"<br/>"},
                    ScanCase{"BlankThenEndTag", u" </b>"}, ScanCase{"Emoji", u"\U0001F680"},
                    ScanCase{"BlankThenWideSpaceThenEndTag", u"<b>x \u3000</b>"},
                    ScanCase{"WideSpaceThenBlankThenEndTag", u"<b>x\u3000 y</b>"},
                    ScanCase{"ControlAfterBlanks", u" a \u0001"},
                    ScanCase{"NoReferenceBeforeFormFeedValue", u"&\uFF01<;"}),
    test::CaseName());

TEST(ConvertInlineTags, RandomMarkupAlwaysGivesWellFormedContent) {
    // Mostly characters that form tags, references and "]]>", so that short texts hit them often.
    // The emoji is two units and units are drawn singly, so lone surrogates turn up as well as
    // whole pairs.
    const std::u16string alphabet = u"<>/&;#x1aAb\"' ]\t\r\n\u00E9\u0001\uFFFE\U0001F600";
    // The seed is fixed and the C++ standard defines the sequence of mt19937, so each run tries
    // the same texts. Taking the remainder directly keeps it so, since the standard distributions
    // may differ between libraries.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        // Gives lengths from 0 to 23, so the empty text is included.
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
        const std::u16string out = ConvertInlineTags(text);
        // Well-formedness comes first, because the text read back in the next check means
        // something only if the document parses. Both messages carry input and output, so a
        // failing text can be copied into the table above.
        ASSERT_EQ(test::XmlProblem(AsDocument(out)), "") << "input: " << U8(text) << "\noutput: " << U8(out);
        ASSERT_EQ(test::XmlText(AsDocument(out)), U8(checks::ExpectedCharacters(text)))
            << "input: " << U8(text) << "\noutput: " << U8(out);
    }
}

}  // namespace
}  // namespace morbanek
