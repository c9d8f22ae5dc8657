// How the merge reads white space in inline content and decides that two
// contents say the same: XML's rule, plus the white space that tools put
// next to inline elements when they re-indent a file.
#include <gtest/gtest.h>

#include <string>

#include "merge/InlineCompare.h"
#include "xliff/InlineContent.h"
#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::Show;
using test::U16;

// Checks how inline content is read from XLIFF fragments: what TakenAs makes of white space, when
// SameContent and SameTaken find two contents equal, and which layout the parser reports. Content
// parses for the first three fixtures, while Layouts calls ParseInlineContent itself because it
// needs the layout too. Both comparison suites share SameCase but not their answers: SameContent
// overlooks white space next to an element, SameTaken counts it. The last test goes through
// ReadXliffBytes, so that the layout is judged on a whole file in several encodings.
InlineContent Content(const std::string& fragment) {
    const ParsedInlineContent parsed = ParseInlineContent(U16(fragment));
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. After a failure the test goes on with whatever content came back.
    EXPECT_TRUE(parsed.result.Ok()) << Show(parsed.result) << " for " << fragment;
    return parsed.content;
}

struct TakenCase {
    const char* name;
    std::string fragment;
    std::string preserved;  // Show of TakenAs(..., true)
    std::string collapsed;  // Show of TakenAs(..., false)
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its bytes.
    friend void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }
};

class Taken : public testing::TestWithParam<TakenCase> {};

TEST_P(Taken, FollowsXmlWhiteSpaceRule) {
    const TakenCase& c = GetParam();
    EXPECT_EQ(Show(TakenAs(Content(c.fragment), true)), c.preserved);
    EXPECT_EQ(Show(TakenAs(Content(c.fragment), false)), c.collapsed);
}

// Collapsing turns a run into one blank everywhere but trims only the ends of the whole content:
// in EndsAtAnyDepth the text inside g keeps both its blanks, while the last text becomes empty and
// is dropped. Native code keeps its white space either way. The expectations that hold a ph need
// the R"~( delimiter, since ph(1)" contains the )" that would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    WhiteSpace, Taken,
    testing::Values(
        TakenCase{"Plain", "a b", R"("a b")", R"("a b")"},
        TakenCase{"RunsAndEnds", " \t a \n\n b&#13; ", R"(" \t a \n\n b\r ")", R"("a b")"},
        TakenCase{"OnlyWhiteSpace", " \n ", R"(" \n ")", ""},
        TakenCase{"EndsAtAnyDepth", R"(<g id="1"> a </g> b <x id="2"/>  )",
                  R"(g(1){" a "} " b " x(2) "  ")", R"(g(1){" a "} " b " x(2))"},
        TakenCase{"RunInsideGIsOneBlank", R"(<g id="1">  </g>x)", R"(g(1){"  "} "x")", R"(g(1){" "} "x")"},
        TakenCase{"TextLeftEmptyGoes", R"(  <g id="1">a</g>)", R"("  " g(1){"a"})", R"(g(1){"a"})"},
        TakenCase{"NativeCodeKept", R"(<ph id="1">  a  b </ph> c)", R"~(ph(1)"  a  b " " c")~",
                  R"~(ph(1)"  a  b " " c")~"}),
    test::CaseName());

struct SameCase {
    const char* name;
    std::string a, b;
    // Handed on as the last argument of the comparison: true keeps runs and ends as they are,
    // false collapses them first.
    bool preserve;
    bool same;
    friend void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }
};

class Same : public testing::TestWithParam<SameCase> {};

TEST_P(Same, DecidesAsTheMergeMust) {
    const SameCase& c = GetParam();
    EXPECT_EQ(SameContent(Content(c.a), Content(c.b), c.preserve), c.same) << c.a << "\n  against " << c.b;
    // Sameness must not depend on the order of the arguments; a rule applied to one side only
    // would show here.
    EXPECT_EQ(SameContent(Content(c.b), Content(c.a), c.preserve), c.same) << "the other way round";
}

// In ReindentedBeforeAnElement the white space on both sides of x goes, even under preserve, which
// leaves a, x, b on either side. In StartOfTheWholeCountsUnderPreserve the blank stands before the
// a and touches no element, so it counts. Inside a ph, "a  b" and "a b" differ even without
// preserve.
INSTANTIATE_TEST_SUITE_P(
    Contents, Same,
    testing::Values(
        SameCase{"Equal", R"(a <g id="1">b</g>)", R"(a <g id="1">b</g>)", false, true},
        SameCase{"OtherText", "a b", "a c", false, false},
        SameCase{"RunsCountAsOneBlank", "a  \n b", "a b", false, true},
        SameCase{"RunsCountUnderPreserve", "a  b", "a b", true, false},
        SameCase{"EndsDoNotCount", "  a b ", "a b", false, true},
        SameCase{"EndsCountUnderPreserve", "  a b ", "a b", true, false},
        SameCase{"BlankInsideAWordCounts", "ab", "a b", false, false},
        SameCase{"ReindentedBeforeAnElement", "a\n    <x id=\"1\"/>\n    b", "a<x id=\"1\"/>b", true, true},
        SameCase{"ReindentedInsideG", "<g id=\"1\">\n  a\n</g>", "<g id=\"1\">a</g>", true, true},
        SameCase{"WhiteSpaceOnlyTextBetweenElements", "<x id=\"1\"/> <x id=\"2\"/>", "<x id=\"1\"/><x id=\"2\"/>",
                 false, true},
        SameCase{"BlankBeforeAnElementDoesNotCountUnderPreserve", " <x id=\"1\"/>", "<x id=\"1\"/>", true, true},
        SameCase{"StartOfTheWholeCountsUnderPreserve", " a<x id=\"1\"/>", "a<x id=\"1\"/>", true, false},
        SameCase{"EndOfTheWholeCountsUnderPreserve", "<x id=\"1\"/>a ", "<x id=\"1\"/>a", true, false},
        SameCase{"OtherId", R"(<g id="1">a</g>)", R"(<g id="2">a</g>)", false, false},
        SameCase{"OtherKind", R"(<bx id="1"/>)", R"(<ex id="1"/>)", false, false},
        SameCase{"GAgainstX", R"(<g id="1"></g>)", R"(<x id="1"/>)", false, false},
        SameCase{"OtherNesting", R"(<g id="1">a</g>b)", R"(<g id="1">a b</g>)", false, false},
        SameCase{"NativeCodeCounts", R"(<ph id="1">&lt;b&gt;</ph>)", R"(<ph id="1">&lt;i&gt;</ph>)", false, false},
        SameCase{"NativeCodeWhiteSpaceCounts", R"(<ph id="1">a  b</ph>)", R"(<ph id="1">a b</ph>)", false, false},
        SameCase{"EmptyAgainstWhiteSpace", "", "  ", false, true},
        SameCase{"EmptyAgainstWhiteSpaceUnderPreserve", "", "  ", true, false},
        SameCase{"TabAndLineBreakAreBlanks", "a\tb\nc", "a b c", false, true}),
    test::CaseName());

// Whether a target changed: XML's rule alone, white space next to an
// element counting as any other.
class SameTakenContent : public testing::TestWithParam<SameCase> {};

TEST_P(SameTakenContent, CountsWhiteSpaceNextToElements) {
    const SameCase& c = GetParam();
    EXPECT_EQ(SameTaken(Content(c.a), Content(c.b), c.preserve), c.same) << c.a << "\n  against " << c.b;
    EXPECT_EQ(SameTaken(Content(c.b), Content(c.a), c.preserve), c.same) << "the other way round";
}

// Without preserve, "a <x/>" and "a<x/>" differ here, though SameContent sets such a blank aside.
// Runs still shrink to one blank and the ends of the whole still go: in EndsStillDoNotCount the
// text after x becomes empty and vanishes.
INSTANTIATE_TEST_SUITE_P(
    Targets, SameTakenContent,
    testing::Values(SameCase{"BlankBeforeAnElementCounts", "a <x id=\"1\"/>", "a<x id=\"1\"/>", false, false},
                    SameCase{"BlankInsideGCounts", "<g id=\"1\">a </g>b", "<g id=\"1\">a</g>b", false, false},
                    SameCase{"BlankBeforeAnElementCountsUnderPreserve", "a <x id=\"1\"/>", "a<x id=\"1\"/>", true,
                             false},
                    SameCase{"RunsAreStillOneBlank", "a \n <x id=\"1\"/> b", "a <x id=\"1\"/> b", false, true},
                    SameCase{"EndsStillDoNotCount", " a<x id=\"1\"/> ", "a<x id=\"1\"/>", false, true},
                    SameCase{"EndsCountUnderPreserve", " a<x id=\"1\"/>", "a<x id=\"1\"/>", true, false}),
    test::CaseName());

// The layout a file shows: a raw line break and blanks or tabs at every
// boundary (before each inline element and before the end of each list
// that holds one), and what is left once it is set aside.
struct LayoutCase {
    const char* name;
    std::string fragment;
    // kNoBoundaries where the content holds no inline element, kIndented where each boundary has
    // the line break and indentation, kAsWritten as soon as one boundary lacks them.
    ContentLayout layout;
    std::string without;  // Show of WithoutLayout
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, AreReadFromTheFilesCharacters) {
    const LayoutCase& c = GetParam();
    const ParsedInlineContent parsed = ParseInlineContent(U16(c.fragment));
    ASSERT_TRUE(parsed.result.Ok()) << Show(parsed.result);
    EXPECT_EQ(parsed.layout, c.layout);
    // WithoutLayout gets the parsed characters only, so it takes line breaks away whatever the
    // layout says: AReferenceIsContent is kAsWritten and still loses its own.
    EXPECT_EQ(Show(WithoutLayout(parsed.content)), c.without);
}

// EveryBoundary has four boundaries: before g, before x, before the end of g and at the end of the
// whole. The first text loses its line break and four blanks but keeps the two blanks in front of
// them. In TextOnlyInsideG the g holds no element, so its end is no boundary and "z\n  " stays.
// The literal with \xBC is split because the c after it would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Layouts,
    testing::Values(
        LayoutCase{"PlainText", "a\n  b\n  ", ContentLayout::kNoBoundaries, R"("a\n  b\n  ")"},
        LayoutCase{"TextOnlyInsideG", "\n  <g id=\"b\">z\n  </g>\n  ", ContentLayout::kIndented,
                   R"(g(b){"z\n  "})"},
        LayoutCase{"EveryBoundary", "Dr\xC3\xBC" "cke  \n    <g id=\"b\">in \n      <x id=\"br\"/> side\n    </g>\n  ",
                   ContentLayout::kIndented, R"("Drücke  " g(b){"in " x(br) " side"})"},
        LayoutCase{"LineBreakInsideATextStays", "x\ny\n    <x id=\"br\"/>\n  ", ContentLayout::kIndented,
                   R"("x\ny" x(br))"},
        LayoutCase{"OnlyTheLastLineBreakIsLayout", "c\n\n    <x id=\"br\"/>\n  ", ContentLayout::kIndented,
                   R"("c\n" x(br))"},
        LayoutCase{"TabsIndentToo", "a\r\n\t<x id=\"br\"/>\r\n\t", ContentLayout::kIndented, R"("a" x(br))"},
        LayoutCase{"AReferenceIsContent", "a&#10;    <x id=\"br\"/>&#10;  ", ContentLayout::kAsWritten,
                   R"("a" x(br))"},
        LayoutCase{"ALineBreakWithoutIndentation", "a\n<x id=\"br\"/>\n  ", ContentLayout::kAsWritten,
                   R"("a\n" x(br))"},
        LayoutCase{"ABoundaryWithoutText", "<x id=\"br\"/>\n  ", ContentLayout::kAsWritten, R"(x(br))"},
        LayoutCase{"TextAfterTheIndentation", "a\n  b<x id=\"br\"/>\n  ", ContentLayout::kAsWritten,
                   R"("a\n  b" x(br))"},
        LayoutCase{"NativeCodeIsNoBoundary", "a\n  <ph id=\"1\">x\n  </ph>\n  ", ContentLayout::kIndented,
                   R"~("a" ph(1)"x\n  ")~"}),
    test::CaseName());

// The file's own bytes decide what is a raw line break, in every encoding.
TEST(Layouts, RawLineBreaksAreTheFilesInEveryEncoding) {
    // Source and target have the same line breaks and blanks at both boundaries once parsed; only
    // the target writes its line breaks as references. Different answers therefore show that the
    // raw file was consulted.
    const std::string xliff =
        "<?xml version=\"1.0\"?>\r\n<xliff version=\"1.2\"><file original=\"a.qvr\"><body>\r\n"
        "<trans-unit id=\"1\"><source>a\r\n  <x id=\"br\"/>\r\n  </source>"
        "<target>b&#10;  <x id=\"br\"/>&#xA;  </target></trans-unit>\r\n</body></file></xliff>";
    for (const bool bigEndian : {false, true}) {
        for (const std::string& bytes : {xliff, test::Utf16Bytes(xliff, bigEndian, true)}) {
            // A new handler for each pass, since it gathers units and the test counts exactly one.
            test::RecordingHandler handler;
            ASSERT_TRUE(ReadXliffBytes(bytes, handler).Ok());
            // ASSERT, because the next lines index the first unit.
            ASSERT_EQ(handler.units.size(), 1u);
            EXPECT_EQ(handler.units[0].sourceLayout, ContentLayout::kIndented);
            EXPECT_EQ(handler.units[0].targetLayout, ContentLayout::kAsWritten);
        }
    }
}

}  // namespace
}  // namespace morbanek
