// Naming codes a file gives without their tags by their place among the
// document's: where the elements fit, and where they do not.
#include <gtest/gtest.h>

#include <string>

#include "merge/CodeNames.h"
#include "merge/ConvertedContent.h"
#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Kind = InlineNode::Kind;

// Checks that NameCodesByPlace gives codes known only by a file's ids the names of the document's
// own tags, or refuses and touches nothing. The cases build source and target trees by hand, and
// CodeNaming turns the document's two markups into content, runs the naming once and compares the
// target as test::Show prints it.
InlineNode TextNode(std::u16string text) { return InlineNode{Kind::kText, {}, std::move(text), {}}; }
// The id is kUnnamedCode and the file's id joined, the form that HoldsUnnamedCodes must report
// before the naming and no longer after it.
InlineNode Code(Kind kind, std::u16string fileId, InlineContent children = {}) {
    return InlineNode{kind, kUnnamedCode + fileId, {}, std::move(children)};
}

struct NamingCase {
    const char* name;
    std::u16string document;  // the document's source markup
    InlineContent source;
    InlineContent target;
    // "unchanged" is compared as a plain value and picks the refusal branch of the test.
    std::string expected;  // the target as Show gives it, or "unchanged"
    // Stands last with a default, so that a case can leave it off, as TargetCodeTheSourceHasNot
    // does: its code 9 then has no tag to take.
    std::u16string documentTarget = u"";  // the segment's current target markup
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class CodeNaming : public testing::TestWithParam<NamingCase> {};

TEST_P(CodeNaming, ByPlace) {
    const NamingCase& c = GetParam();
    TranslatedUnit unit;
    unit.source = c.source;
    unit.target = c.target;
    // Without an unnamed code in the unit, an "unchanged" case would pass without testing
    // anything.
    ASSERT_TRUE(HoldsUnnamedCodes(unit));
    const bool named =
        NameCodesByPlace(unit, ConvertedContent(c.document).value(), ConvertedContent(c.documentTarget).value());
    if (c.expected == "unchanged") {
        EXPECT_FALSE(named);
        // A refusal has to be whole: no code may be left named in one content while the other is
        // given up.
        EXPECT_EQ(unit.source, c.source);
        EXPECT_EQ(unit.target, c.target);
        return;
    }
    EXPECT_TRUE(named);
    EXPECT_EQ(test::Show(*unit.target), c.expected);
    // Show was asked about the target only; this covers the source as well.
    EXPECT_FALSE(HoldsUnnamedCodes(unit));
}

// In NestedPairsAndEmpties the document's tags b, i, br and /u stand where the source has 1, 2, 3
// and 4, so the target's 3, 2 around 1, 4 reads br, i around b, /u, although its nesting is the
// other way round.
INSTANTIATE_TEST_SUITE_P(
    Units, CodeNaming,
    testing::Values(
        NamingCase{"NestedPairsAndEmpties", u"a <b>b <i>c</i></b><br/> d </u>",
                   {TextNode(u"a "), Code(Kind::kPairedStart, u"1", {TextNode(u"b "), Code(Kind::kPairedStart, u"2", {TextNode(u"c")})}),
                    Code(Kind::kEmpty, u"3"), TextNode(u" d "), Code(Kind::kUnpairedEnd, u"4")},
                   {Code(Kind::kEmpty, u"3"), Code(Kind::kPairedStart, u"2", {Code(Kind::kPairedStart, u"1")}),
                    Code(Kind::kUnpairedEnd, u"4")},
                   "x(br) g(i){g(b){}} ex(/u)"},
        NamingCase{"OtherNesting", u"<b>x</b><i>y</i>",
                   {Code(Kind::kPairedStart, u"1", {Code(Kind::kPairedStart, u"2")})},
                   {Code(Kind::kPairedStart, u"1")}, "unchanged"},
        NamingCase{"OtherKind", u"<br/>", {Code(Kind::kUnpairedStart, u"1")}, {Code(Kind::kUnpairedStart, u"1")},
                   "unchanged"},
        NamingCase{"OneIdForTwoTags", u"<br/><hr/>", {Code(Kind::kEmpty, u"1"), Code(Kind::kEmpty, u"1")},
                   {Code(Kind::kEmpty, u"1")}, "unchanged"},
        NamingCase{"TargetCodeTheSourceHasNot", u"<br/>", {Code(Kind::kEmpty, u"1")}, {Code(Kind::kEmpty, u"9")},
                   "unchanged"},
        // Codes the target adds take the tags the document's target adds,
        // in their order.
        NamingCase{"TargetCodesTheDocumentsTargetAdds", u"<br/>", {Code(Kind::kEmpty, u"1")},
                   {Code(Kind::kPairedStart, u"3", {Code(Kind::kEmpty, u"1")}), Code(Kind::kEmpty, u"2")},
                   "g(i){x(br)} x(hr)", u"<br/><hr/> <i>x</i>"},
        NamingCase{"TargetCodesOfOtherKindsThanTheDocumentsTargetAdds", u"<br/>", {Code(Kind::kEmpty, u"1")},
                   {Code(Kind::kEmpty, u"2")}, "unchanged", u"<i>x</i>"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
