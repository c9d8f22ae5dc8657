// ParseInlineContent: fragments as they stand between <source> and
// </source>, read into the merge's model of inline content.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/modMorbanek.h"
#include "merge/ConvertedContent.h"
#include "merge/PairedTags.h"
#include "xliff/InlineContent.h"
#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::Show;
using test::U16;

// Pins how XLIFF inline markup becomes the content model, by rendering results with Show and
// comparing strings. Tables drive most of it: a fragment goes through ParseInlineContent, and the
// model, or on failure the error with its place, must match the row. A second route starts from
// QVR text: it is converted to markup and parsed, and ConvertedContent must build the same model
// directly. The tests at the end measure the nesting limit of 1000 levels, which counts elements
// that add a level to the model and not the transparent ones.
struct FragmentCase {
    const char* name;
    std::string fragment;  // UTF-8
    std::string expected;  // test::Show of the content
    friend void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state of its own. It ties the rows to this test; PairFragment takes the same row type
// but sends the parsed content through one more step.
class ParseFragment : public testing::TestWithParam<FragmentCase> {};

TEST_P(ParseFragment, GivesTheModel) {
    const FragmentCase& c = GetParam();
    const ParsedInlineContent parsed = ParseInlineContent(U16(c.fragment));
    // ASSERT ends the case here, because a failed parse leaves no content worth comparing; the
    // message shows the error and the fragment.
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result) << "\n  for " << c.fragment;
    EXPECT_EQ(Show(parsed.content), c.expected) << "for " << c.fragment;
}

// Show puts text in quotes, an id in parentheses, the children of a g in braces, and native code
// in quotes right after its id. Control characters are escaped in text but stand raw in ids, which
// is why the row with a TAB, LF and CR in an id uses an ordinary literal. Rows whose expected
// string contains a parenthesis followed by a quote need the R"~( delimiter, since the plain raw
// string would end there.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ParseFragment,
    testing::Values(
        FragmentCase{"Empty", "", ""},
        FragmentCase{"PlainText", "No tags here.", R"("No tags here.")"},
        FragmentCase{"PairedTag", R"(Press <g id="b">OK</g> now.)", R"("Press " g(b){"OK"} " now.")"},
        FragmentCase{"NestedAndEmptyG", R"(<g id="b"><g id="i">x</g><g id="u"></g></g>)",
                     R"(g(b){g(i){"x"} g(u){}})"},
        FragmentCase{"StandaloneTags", R"(a<x id="br"/>b<bx id="b"/>c<ex id="/b"/>)",
                     R"("a" x(br) "b" bx(b) "c" ex(/b))"},
        FragmentCase{"TagsAtBothEnds", R"(<x id="1"/>middle<x id="2"/>)", R"(x(1) "middle" x(2))"},
        // Ids come back as the parser reads attribute values: references
        // resolved, a literal TAB or LF a blank.
        FragmentCase{"IdReferencesResolved", R"(<x id="ph n=&quot;1&quot;"/><x id="a&#9;b&#10;c&#13;d&amp;"/>)",
                     "x(ph n=\"1\") x(a\tb\nc\rd&)"},
        FragmentCase{"IdLiteralWhiteSpaceNormalised", "<x id=\"a\tb\nc\"/>", R"(x(a b c))"},
        FragmentCase{"MissingIdIsEmpty", R"(<g>a</g><x/>)", R"(g(){"a"} x())"},
        FragmentCase{"ReferencesResolved", "&amp; &lt; &gt; &quot; &apos; &#10; &#x1F600; &#233;",
                     R"("& < > \" ' \n 😀 é")"},
        FragmentCase{"CdataJoinsTheText", "a<![CDATA[<b>&amp;]]>c", R"("a<b>&amp;c")"},
        FragmentCase{"CommentsAndInstructionsJoinTheText", "a<!-- c -->b<?pi x?>c", R"("abc")"},
        FragmentCase{"WhiteSpaceAsItStands", "  a \t b  \n ", R"("  a \t b  \n ")"},
        FragmentCase{"LineEndsNormalisedByTheParser", "a\r\nb\rc", R"("a\nb\nc")"},
        FragmentCase{"CarriageReturnReferenceKept", "a&#13;b&#xD;", R"("a\rb\r")"},
        FragmentCase{"NonAscii", "日本語 😀 Größe", R"("日本語 😀 Größe")"},
        FragmentCase{"MrkIsTransparent", R"(a<mrk mtype="term">b</mrk>c)", R"("abc")"},
        FragmentCase{"MrkAroundAndInsideG",
                     R"(<mrk mtype="x-a">a<g id="1">b<mrk mtype="seg" mid="1">c</mrk>d</g></mrk>e)",
                     R"("a" g(1){"bcd"} "e")"},
        FragmentCase{"MrkSegmentsJoinInOrder",
                     R"(<mrk mtype="seg" mid="1">One.</mrk> <mrk mtype="seg" mid="2">Two <x id="1"/>.</mrk>)",
                     R"("One. Two " x(1) ".")"},
        FragmentCase{"EmptyMrkLeavesNoText", R"(<mrk mtype="seg" mid="1"></mrk>)", ""},
        FragmentCase{"ForeignElementsAreTransparent",
                     R"(a<my:b xmlns:my="urn:example">b</my:b>c<i xmlns="urn:example">d<g>e</g></i>)",
                     R"("abcde")"},
        FragmentCase{"NativeCode", R"(<bpt id="1">&lt;b&gt;</bpt>bold<ept id="1">&lt;/b&gt;</ept>)",
                     R"~(bpt(1)"<b>" "bold" ept(1)"</b>")~"},
        FragmentCase{"NativeCodeWithSub", R"(<ph id="1">&lt;a title="<sub>Link <g id="2">text</g></sub>"&gt;</ph>)",
                     R"~(ph(1)"<a title=\"Link text\">")~"},
        FragmentCase{"IsolatedCodeInCdata", R"(<it id="1" pos="open"><![CDATA[<i>]]></it>x)", R"~(it(1)"<i>" "x")~"},
        FragmentCase{"EmptyNativeCode", R"(<ph id="1"/>)", R"(ph(1))"},
        // XLIFF allows nothing inside x, bx and ex; what stands there is kept,
        // so the merge sees that it differs.
        FragmentCase{"TextInsideXKept", R"(<x id="1">odd</x>)", R"~(x(1)"odd")~"}),
    test::CaseName());

// PairedAsConverted: a bx and a later ex of one list read back as one g, as
// the conversion's markup does.
class PairFragment : public testing::TestWithParam<FragmentCase> {};

// The fragment is parsed first and must succeed; only then does PairedAsConverted rewrite the
// list. The expected string is thus the model after pairing, while ParseFragment shows bx and ex
// still apart.
TEST_P(PairFragment, GivesTheContentConvertingReadsBack) {
    const FragmentCase& c = GetParam();
    const ParsedInlineContent parsed = ParseInlineContent(U16(c.fragment));
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result) << "\n  for " << c.fragment;
    EXPECT_EQ(Show(PairedAsConverted(parsed.content)), c.expected) << "for " << c.fragment;
}

// An ex closes the nearest bx still open before it in the same list. With i, b, x, /b, y, /i the
// first ex takes b around "x", and the second takes i around that g and "y". The new g keeps the
// id of the bx, and the id of the ex disappears. An ex inside a g cannot reach a bx outside it, so
// both stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairFragment,
    testing::Values(
        FragmentCase{"NothingToPair", R"(a <g id="b">b</g> <x id="br"/>)", R"("a " g(b){"b"} " " x(br))"},
        FragmentCase{"BxThenEx", R"(a<bx id="b"/>b<ex id="/b"/>c)", R"("a" g(b){"b"} "c")"},
        FragmentCase{"NestedPairsInnerFirst", R"(<bx id="i"/><bx id="b"/>x<ex id="/b"/>y<ex id="/i"/>)",
                     R"(g(i){g(b){"x"} "y"})"},
        FragmentCase{"InsideAG", R"(<g id="u"><bx id="b"/>x<ex id="/b"/></g>)", R"(g(u){g(b){"x"}})"},
        FragmentCase{"ExBeforeAnyBxStays", R"(<ex id="/b"/>x<bx id="i"/>y)", R"(ex(/b) "x" bx(i) "y")"},
        FragmentCase{"NoPairAcrossAG", R"(<bx id="b"/><g id="u">x<ex id="/b"/></g>)",
                     R"(bx(b) g(u){"x" ex(/b)})"}),
    test::CaseName());

struct BadFragmentCase {
    const char* name;
    std::string fragment;
    // Fixes the kind of error, the line, the column and the wording, so a change to a message the
    // parser supplies shows up here as well.
    std::string expected;  // test::Show of the result
    friend void PrintTo(const BadFragmentCase& c, std::ostream* os) { *os << c.name; }
};

class ParseBadFragment : public testing::TestWithParam<BadFragmentCase> {};

// Checks the error text first, then that nothing of the fragment read before the error is handed
// out.
TEST_P(ParseBadFragment, FailsWithItsPlace) {
    const BadFragmentCase& c = GetParam();
    const ParsedInlineContent parsed = ParseInlineContent(U16(c.fragment));
    EXPECT_EQ(Show(parsed.result), c.expected) << "for " << c.fragment;
    // Even where text stood before the error, as the "a" in "a</g>", the content must come back
    // empty, so a caller cannot take half a fragment for a whole one.
    EXPECT_TRUE(parsed.content.empty()) << Show(parsed.content);
    // Lines and columns count from one, also when the error lies at the very first character, as
    // with an unbound prefix.
    EXPECT_GE(parsed.result.line, 1U);
    EXPECT_GE(parsed.result.column, 1U);
}

// Places are relative to the fragment, not to the element it is wrapped in. In "a</g>" the bracket
// is column 2 and the mismatched name starts at column 4. An unclosed g is noticed only at the
// wrapper's own end tag: the 11 characters of the fragment put that name at column 14. Columns
// count code points: in "é😀<x/" the five characters end at column 5, so the error is at 6, where
// UTF-16 units would give 7.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ParseBadFragment,
    testing::Values(
        BadFragmentCase{"UnclosedG", R"(<g id="1">a)", "not well-formed: line 1, column 14: mismatched tag"},
        BadFragmentCase{"StrayEndTag", "a</g>", "not well-formed: line 1, column 4: mismatched tag"},
        // The fragment cannot close the element it is parsed in.
        BadFragmentCase{"ClosesItsFrame", "a</f><f>b", "not well-formed: line 1, column 6: junk after document element"},
        BadFragmentCase{"BareAmpersand", "a & b", "not well-formed: line 1, column 4: not well-formed (invalid token)"},
        BadFragmentCase{"BareLessThan", "a < b", "not well-formed: line 1, column 4: not well-formed (invalid token)"},
        BadFragmentCase{"HtmlEntity", "x &nbsp; y",
                        "undefined entity: line 1, column 3: undefined entity &nbsp; (XML defines only &amp; &lt; "
                        "&gt; &quot; &apos;; other characters are written as themselves or as &#number;)"},
        BadFragmentCase{"Doctype", "<!DOCTYPE x>", "not well-formed: line 1, column 3: not well-formed (invalid token)"},
        BadFragmentCase{"XmlDeclaration", R"(<?xml version="1.0"?>a)",
                        "not well-formed: line 1, column 1: XML or text declaration not at start of entity"},
        BadFragmentCase{"UnboundPrefix", "<p:g/>", "not well-formed: line 1, column 1: unbound prefix"},
        BadFragmentCase{"ControlCharacter", "a\x01", "not well-formed: line 1, column 2: not well-formed (invalid token)"},
        BadFragmentCase{"ColumnsCountCharacters", "é😀<x/", "not well-formed: line 1, column 6: not well-formed (invalid token)"},
        BadFragmentCase{"PlaceOnALaterLine", "a\nb & c", "not well-formed: line 2, column 4: not well-formed (invalid token)"},
        BadFragmentCase{"XliffElementThatIsNotInline", "a<source>b</source>",
                        "unexpected element: line 1, column 2: <source> is not allowed in inline content"},
        BadFragmentCase{"SubOutsideNativeCode", "<sub>a</sub>",
                        "unexpected element: line 1, column 1: <sub> is not allowed in inline content"}),
    test::CaseName());

// What the merge relies on: the conversion's markup for a QVR text, parsed,
// is the model of that text, for well-formed and damaged markup alike; and
// ConvertedContent, which makes the model without the XML, gives the same.
struct ConvertedCase {
    const char* name;
    std::string qvrText;
    // One expected string serves both routes, so a row cannot let them drift apart.
    std::string expected;
    friend void PrintTo(const ConvertedCase& c, std::ostream* os) { *os << c.name; }
};

class ParseConverted : public testing::TestWithParam<ConvertedCase> {};

// Runs the row through both routes. The markup must parse even when the QVR text is damaged, since
// the conversion mends what would not be well-formed.
TEST_P(ParseConverted, ReadsWhatTheConversionWrites) {
    const ConvertedCase& c = GetParam();
    const std::u16string markup = ConvertInlineTags(U16(c.qvrText));
    const ParsedInlineContent parsed = ParseInlineContent(markup);
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result) << "\n  for " << test::U8(markup);
    EXPECT_EQ(Show(parsed.content), c.expected) << "markup " << test::U8(markup);
    const std::optional<InlineContent> direct = ConvertedContent(U16(c.qvrText));
    // ConvertedContent returns an empty optional when it gives no model, so this must hold before
    // the dereference below.
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(Show(*direct), c.expected) << "ConvertedContent, markup " << test::U8(markup);
}

// In the OddTags row a tag ending in a slash is an empty tag, whatever it starts with: "</>" has
// the id "" and "<//>" the id "/". "</ >" ends in a blank, so it is an end tag and closes the "<>"
// at the front, while "<a/ >" is a start tag left unpaired. In the row with the control character
// in an id, the literal is split after \x02, because the hex escape would otherwise swallow the
// following b.
INSTANTIATE_TEST_SUITE_P(
    Conversion, ParseConverted,
    testing::Values(
        ConvertedCase{"PairedEmptyUnpaired", "<b>Bold</b> <br/> open </u>close <i>end",
                      R"(g(b){"Bold"} " " x(br) " open " ex(/u) "close " bx(i) "end")"},
        ConvertedCase{"AttributesInTheId", R"(<ph n="1"/> <font face=x>A</font>)",
                      R"(x(ph n="1") " " g(font face=x){"A"})"},
        ConvertedCase{"EntitiesAndLineBreak", "5 &lt; 6 &amp; 7&#10;next", R"("5 < 6 & 7\nnext")"},
        ConvertedCase{"MendedMarkup", "a & b ]]> c < d", R"("a & b ]]> c < d")"},
        ConvertedCase{"BlanksAndTab", "  two  blanks\tand tab  ", R"("  two  blanks\tand tab  ")"},
        ConvertedCase{"ForbiddenCharacterReplaced", "a\x01z", R"("a�z")"},
        ConvertedCase{"ReferencesOfEveryKind", "&quot;&apos;&#x41;&#65;&#x1F600;&#xFFFD;",
                      R"("\"'AA😀�")"},
        ConvertedCase{"ReferencesThatAreNotWellFormed", "&nbsp; &#0; &#xD800; &#x110000; &#; &#x; &amp &#65",
                      R"("&nbsp; &#0; &#xD800; &#x110000; &#; &#x; &amp &#65")"},
        ConvertedCase{"ReferenceCutByATag", "&am<b/>p; &#6<b/>5;", R"("&am" x(b) "p; &#6" x(b) "5;")"},
        ConvertedCase{"LineEndsAndTabs", "a\r\nb\rc\td\ne", R"("a\r\nb\rc\td\ne")"},
        ConvertedCase{"CdataEndAfterATag", "]]<b/>>x ]]>", R"("]]" x(b) ">x ]]>")"},
        ConvertedCase{"IdsWithMarkupAndWhiteSpace", "<a&b \"c\"\td\re\n/><x&#10;>y</x&#10;>",
                      "x(a&b \"c\"\td\re\n) g(x&#10;){\"y\"}"},
        ConvertedCase{"IdWithAForbiddenCharacter", "<a\x02" "b/>", R"(x(a�b))"},
        ConvertedCase{"OddTags", "<> </> <//> </ > <a/ > <=/>", R"(g(){" " x() " " x(/) " "} " " bx(a/ ) " " x(=))"},
        ConvertedCase{"EmptyPairAndEmptyText", "<b></b><i></i>", R"(g(b){} g(i){})"},
        ConvertedCase{"UnclosedLessThan", "a <b c", R"("a <b c")"},
        ConvertedCase{"NonAsciiAndAstral", "Größe 😀 <名前>日本</名前>", R"("Größe 😀 " g(名前){"日本"})"}),
    test::CaseName());

// Compares the two routes with each other instead of with a fixed string; the test after this one
// pins what a lone surrogate becomes.
TEST(ConvertedContent, LoneSurrogatesAsTheParseReadsThem) {
    // Built unit by unit, because a string literal cannot name a surrogate and UTF-8 input cannot
    // carry one. The texts put lone halves in plain text, as the whole id of an empty tag, inside
    // the id of a paired tag and at the very end. The second closes with D83D DE00, a valid pair
    // for U+1F600, which must survive.
    const std::u16string texts[] = {
        {u'a', char16_t(0xD800), u'b'},
        {char16_t(0xDC00), u'<', char16_t(0xD83D), u'/', u'>', char16_t(0xD83D), char16_t(0xDE00)},
        {u'<', u'b', char16_t(0xD800), u'>', u'x', u'<', u'/', u'b', u'>', char16_t(0xD800)},
    };
    for (const std::u16string& text : texts) {
        const ParsedInlineContent parsed = ParseInlineContent(ConvertInlineTags(text));
        ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result);
        const std::optional<InlineContent> direct = ConvertedContent(text);
        ASSERT_TRUE(direct.has_value());
        EXPECT_EQ(Show(*direct), Show(parsed.content)) << test::U8(ConvertInlineTags(text));
    }
}

// Feeds the surrogate straight to the parse, without ConvertInlineTags, so here the replacement is
// the work of ParseInlineContent itself.
TEST(ParseInlineContent, LoneSurrogateReadsAsReplacementCharacter) {
    const std::u16string fragment = {u'a', char16_t(0xD800), u'b'};
    const ParsedInlineContent parsed = ParseInlineContent(fragment);
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result);
    EXPECT_EQ(Show(parsed.content), R"("a�b")");
}

// Wraps core in depth balanced g elements. Each start tag is 10 characters long, which the column
// expected by the test of the limit depends on.
std::u16string NestedG(std::size_t depth, std::u16string_view core) {
    std::u16string fragment;
    for (std::size_t i = 0; i < depth; ++i) fragment += u"<g id=\"d\">";
    fragment += core;
    for (std::size_t i = 0; i < depth; ++i) fragment += u"</g>";
    return fragment;
}

TEST(ParseInlineContent, NestsGUpToItsLimit) {
    // The deepest nesting still accepted; one more level is refused.
    constexpr std::size_t kDepth = 1000;
    const ParsedInlineContent parsed = ParseInlineContent(NestedG(kDepth, u"core"));
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result);
    const InlineContent* level = &parsed.content;
    std::size_t depth = 0;
    // Walks down by pointer into the parsed content, which stays alive for the whole test. Testing
    // the size first keeps front() off an empty list, and the walk stops at the text node because
    // its kind is not kPairedStart.
    while (level->size() == 1 && level->front().kind == InlineNode::Kind::kPairedStart) {
        level = &level->front().children;
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_EQ(level->size(), 1U);
    EXPECT_EQ(level->front().text, u"core");
}

TEST(ParseInlineContent, RefusesGNestedDeeperThanItsLimit) {
    // The model nests as the elements do; a file must not be able to make it
    // deep enough to exhaust the stack of whatever destroys it.
    const ParsedInlineContent parsed = ParseInlineContent(u"x" + NestedG(100000, u"core"));
    // The x takes column 1 and the first 1000 start tags take columns 2 to 10001, so the first tag
    // over the limit begins at column 10002. The error comes at that tag, long before the
    // 100000th.
    EXPECT_EQ(Show(parsed.result), "unexpected element: line 1, column 10002: <g> nested more than 1000 levels deep");
}

// Both routes must share one limit: if only one accepted a text, the same QVR segment would have a
// model by one way and none by the other.
TEST(ConvertedContent, NestsTagsAsFarAsTheParseDoes) {
    std::u16string text;
    for (int i = 0; i < 1000; ++i) text += u"<b>";
    text += u"core";
    for (int i = 0; i < 1000; ++i) text += u"</b>";
    const std::optional<InlineContent> deepest = ConvertedContent(text);
    ASSERT_TRUE(deepest.has_value());
    EXPECT_EQ(Show(*deepest), Show(ParseInlineContent(ConvertInlineTags(text)).content));
    // One pair more makes 1001 levels. ConvertedContent reports this by an empty optional, the
    // parse by a result that is not Ok.
    const std::u16string deeper = u"<b>" + text + u"</b>";
    EXPECT_FALSE(ConvertedContent(deeper).has_value());
    EXPECT_FALSE(ParseInlineContent(ConvertInlineTags(deeper)).result.Ok());
}

// A mrk adds no node and so no level to the model, which is why 100000 of them pass where the
// 1001st g is refused. The parse must therefore also cope with element depth far beyond the
// model's limit.
TEST(ParseInlineContent, DeepTransparentNestingIsRead) {
    std::u16string fragment;
    for (int i = 0; i < 100000; ++i) fragment += u"<mrk mtype=\"term\">";
    fragment += u"core";
    for (int i = 0; i < 100000; ++i) fragment += u"</mrk>";
    const ParsedInlineContent parsed = ParseInlineContent(fragment);
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result);
    EXPECT_EQ(Show(parsed.content), R"("core")");
}

}  // namespace
}  // namespace morbanek
