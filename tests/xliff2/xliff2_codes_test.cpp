// How the XLIFF 2 outputs number a unit's codes (Xliff2Codes.h), case by
// case, and the texts a reader gets back.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "xliff2/Xliff2Codes.h"

namespace morbanek::xliff2 {
namespace {

using test::U16;
using test::U8;

// The unit's codes, data and texts in a line each, for a readable table:
//   data:   d1=<b> d2=</b>
//   codes:  1:pc(d1,d2,fmt,xlf:b) 2:ph(d3)
//   texts:  Press {1:OK} now.   ([1] for ph, <1 for sc, >1 for ec)
std::string Render(const InlineContent& content) {
    // Descends into the children of a paired code, so nesting shows as nested braces: an outer
    // pair 1 around a pair 2 with the text x gives {1:{2:x}}.
    std::string out;
    for (const InlineNode& node : content) {
        switch (node.kind) {
            case InlineKind::kText: out += U8(node.text); break;
            case InlineKind::kPairedStart: out += "{" + U8(node.id) + ":" + Render(node.children) + "}"; break;
            case InlineKind::kEmpty: out += "[" + U8(node.id) + "]"; break;
            case InlineKind::kUnpairedStart: out += "<" + U8(node.id); break;
            case InlineKind::kUnpairedEnd: out += ">" + U8(node.id); break;
            // Any other kind shows as a question mark, so it makes the comparison fail visibly
            // instead of vanishing from the text.
            default: out += "?"; break;
        }
    }
    return out;
}

std::string RenderData(const Xliff2UnitCodes& unit) {
    std::string out;
    // The separator depends on what has been written so far, so a unit without data gives an empty
    // string and no stray blank leads or trails.
    for (const Xliff2Data& data : unit.data) out += (out.empty() ? "" : " ") + U8(data.id) + "=" + U8(data.text);
    return out;
}

std::string RenderCodes(const Xliff2UnitCodes& unit) {
    std::string out;
    for (const Xliff2Code& code : unit.codes) {
        // Whatever is not one of the first three kinds is shown as ec.
        const char* kind = code.kind == InlineKind::kPairedStart     ? "pc"
                           : code.kind == InlineKind::kEmpty         ? "ph"
                           : code.kind == InlineKind::kUnpairedStart ? "sc"
                                                                     : "ec";
        // The first reference is printed even when empty, while the other values are left out,
        // comma included. Position therefore does not tell them apart: in (d1,fmt) the second
        // value is the type, in (d1,d2,fmt) it is the end's reference.
        out += (out.empty() ? "" : " ") + U8(code.id) + ":" + kind + "(" + U8(code.dataRef);
        if (!code.dataRefEnd.empty()) out += "," + U8(code.dataRefEnd);
        if (!code.type.empty()) out += "," + U8(code.type);
        if (!code.subType.empty()) out += "," + U8(code.subType);
        out += ")";
    }
    return out;
}

// One row of the table below. The rows fill the fields by position and all but the name are
// strings, so swapping two of them still compiles and shows up just as a failing case.
struct CodesCase {
    const char* name;
    std::string source, target;  // QVR markup
    std::string data, codes, sourceRead, targetRead;
    // GoogleTest finds this by argument lookup and names the case in its messages instead of
    // dumping the struct.
    friend void PrintTo(const CodesCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2CodeNumbering : public testing::TestWithParam<CodesCase> {};

// Runs the numbering once and compares four views of the one result. EXPECT rather than ASSERT
// lets a failure show all four, which helps to see whether ids, data or texts went wrong.
TEST_P(Xliff2CodeNumbering, KeepsItsPromise) {
    const CodesCase& c = GetParam();
    const Xliff2UnitCodes unit = Xliff2CodesOf(U16(c.source), U16(c.target));
    EXPECT_EQ(RenderData(unit), c.data);
    EXPECT_EQ(RenderCodes(unit), c.codes);
    EXPECT_EQ(Render(unit.source), c.sourceRead);
    EXPECT_EQ(Render(unit.target), c.targetRead);
}

// Data ids go by the tag's text and code ids by the code, so a tag used twice gives two codes on
// the same data. In PairedInTheSourceUnpairedInTheTarget the source's pair takes id 1 with d1 and
// d2; the target's lone start reuses d1, but is of another kind and so gets id 2. In Nested the
// data follow the order of the tags: d1 and d4 belong to the outer pair, d2 and d3 to the inner.
// When adding rows, mind that a hex escape swallows any hex digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Units, Xliff2CodeNumbering,
    testing::Values(
        CodesCase{"NoTags", "Hello", "", "", "", "Hello", ""},
        CodesCase{"Bold", "Press <b>OK</b> now.", "Dr\u00FCcken <b>OK</b>.", "d1=<b> d2=</b>", "1:pc(d1,d2,fmt,xlf:b)",
                  "Press {1:OK} now.", "Dr\u00FCcken {1:OK}."},
        CodesCase{"LineBreak", "a<br/>b", "c<br/>d", "d1=<br/>", "1:ph(d1,fmt,xlf:lb)", "a[1]b", "c[1]d"},
        CodesCase{"ItalicUnderlinedUpperCase", "<I>x</I><u>y</u>", "", "d1=<I> d2=</I> d3=<u> d4=</u>",
                  "1:pc(d1,d2,fmt,xlf:i) 2:pc(d3,d4,fmt,xlf:u)", "{1:x}{2:y}", ""},
        CodesCase{"LinkImageAndOther", "<a href=\"x\">l</a><img src=\"p\"/><ph n=\"1\"/>", "",
                  "d1=<a href=\"x\"> d2=</a> d3=<img src=\"p\"/> d4=<ph n=\"1\"/>",
                  "1:pc(d1,d2,link) 2:ph(d3,image) 3:ph(d4)", "{1:l}[2][3]", ""},
        CodesCase{"SameTagTwiceSharesData", "<b>a</b> <b>b</b>", "<b>b</b>", "d1=<b> d2=</b>",
                  "1:pc(d1,d2,fmt,xlf:b) 2:pc(d1,d2,fmt,xlf:b)", "{1:a} {2:b}", "{1:b}"},
        CodesCase{"ReorderedInTheTarget", "<b>x</b> <i>y</i>", "<i>y</i> <b>x</b>", "d1=<b> d2=</b> d3=<i> d4=</i>",
                  "1:pc(d1,d2,fmt,xlf:b) 2:pc(d3,d4,fmt,xlf:i)", "{1:x} {2:y}", "{2:y} {1:x}"},
        CodesCase{"TargetOnlyCodeGetsTheNextId", "<b>a</b>", "<b>a</b><br/>", "d1=<b> d2=</b> d3=<br/>",
                  "1:pc(d1,d2,fmt,xlf:b) 2:ph(d3,fmt,xlf:lb)", "{1:a}", "{1:a}[2]"},
        CodesCase{"TagsInTheTargetAlone", "a", "<u>a</u>", "d1=<u> d2=</u>", "1:pc(d1,d2,fmt,xlf:u)", "a", "{1:a}"},
        CodesCase{"UnpairedStartAndEnd", "a <b> b", "</b> c", "d1=<b> d2=</b>",
                  "1:sc(d1,fmt,xlf:b) 2:ec(d2,fmt,xlf:b)", "a <1 b", ">2 c"},
        CodesCase{"PairedInTheSourceUnpairedInTheTarget", "<b>a</b>", "<b>a", "d1=<b> d2=</b>",
                  "1:pc(d1,d2,fmt,xlf:b) 2:sc(d1,fmt,xlf:b)", "{1:a}", "<2a"},
        CodesCase{"EndOfAnotherNamePairsByNesting", "<b>x</i>", "", "d1=<b> d2=</i>", "1:pc(d1,d2,fmt,xlf:b)",
                  "{1:x}", ""},
        CodesCase{"Nested", "<b><i>x</i></b>", "<i><b>x</b></i>", "d1=<b> d2=<i> d3=</i> d4=</b>",
                  "1:pc(d1,d4,fmt,xlf:b) 2:pc(d2,d3,fmt,xlf:i)", "{1:{2:x}}", "{2:{1:x}}"},
        CodesCase{"TextAsAReaderGetsIt", "5 &lt; 6 &amp; 7 &#x2192; a & b < c", "", "", "",
                  "5 < 6 & 7 \u2192 a & b < c", ""},
        CodesCase{"CharacterXmlCannotHoldInText", "a\x01z", "", "", "", "a\uFFFDz", ""},
        CodesCase{"CharacterXmlCannotHoldInATagIsKept", "<x\x01/>", "", "d1=<x\x01/>", "1:ph(d1)", "[1]", ""}),
    test::CaseName());

// Past a few dozen tags the numbering is looked up in maps, not searched:
// the ids must be those the rule gives all the same.
TEST(Xliff2CodeNumbering, ManyTagsAreNumberedByTheSameRule) {
    // Twenty rounds of a bold and an italic pair give the source the ids 1 to 40, odd for bold and
    // even for italic. The target swaps the two in each round, so round 0 reads 2 then 1, and each
    // code must still find its own source id.
    std::string source, target, expectedTarget, expectedSource;
    for (int i = 0; i < 20; ++i) {
        source += "<b>1</b><i>2</i>";
        target += "<i>2</i><b>1</b>";
        expectedSource += "{" + std::to_string(2 * i + 1) + ":1}{" + std::to_string(2 * i + 2) + ":2}";
        expectedTarget += "{" + std::to_string(2 * i + 2) + ":2}{" + std::to_string(2 * i + 1) + ":1}";
    }
    // The source has twenty bold pairs, so this twenty-first finds no partner left and takes the
    // next free id, 41; the line break, which the source lacks entirely, takes 42.
    target += "<b>1</b><br/>";
    expectedTarget += "{41:1}[42]";
    const Xliff2UnitCodes unit = Xliff2CodesOf(U16(source), U16(target));
    EXPECT_EQ(Render(unit.source), expectedSource);
    EXPECT_EQ(Render(unit.target), expectedTarget);
    // The 82 codes' worth of tags in source and target use just five different texts, numbered in
    // the order they are first met.
    EXPECT_EQ(RenderData(unit), "d1=<b> d2=</b> d3=<i> d4=</i> d5=<br/>");
    // Twenty rounds of two source codes and the two found in the target alone.
    EXPECT_EQ(unit.codes.size(), 42u);
}

}  // namespace
}  // namespace morbanek::xliff2
