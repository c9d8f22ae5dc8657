// How the 1.2 output numbers a segment's tags, and what the reader hands
// out of a 1.2 file for the merge: types, approved, its rules, and a copy of
// the source as no target.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"
#include "xliff/InlineContent.h"
#include "xliff/Xliff12InlineIds.h"
#include "xliff/Xliff12States.h"
#include "xliff/XliffMarkup.h"
#include "xliff/XliffReader.h"

namespace morbanek {
namespace {

// Takes markup through the two steps that give inline content: the tags become XLIFF elements,
// then these are parsed. It uses EXPECT because an ASSERT needs a function that returns void, so
// after a failed parse the caller goes on with whatever content there is.
InlineContent Converted(const std::string& qvr) {
    const ParsedInlineContent parsed = ParseInlineContent(xliff::ConvertInlineTags(test::U16(qvr)));
    EXPECT_TRUE(parsed.result.Ok());
    return parsed.content;
}

struct NumberCase {
    const char* name;
    std::string source, target;                  // QVR markup
    // In this notation g is a pair with its children in braces, x an empty element, bx and ex an
    // unpaired start and end. The number in brackets is the id.
    std::string numberedSource, numberedTarget;  // test::Show
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff12Numbering : public testing::TestWithParam<NumberCase> {};

// Both contents go in by reference and are numbered in place, in one call, since the target's
// numbers depend on the source's.
TEST_P(Xliff12Numbering, NumbersSourceThenTarget) {
    const NumberCase& c = GetParam();
    InlineContent source = Converted(c.source), target = Converted(c.target);
    xliff::NumberXliff12InlineElements(source, target);
    EXPECT_EQ(test::Show(source), c.numberedSource);
    EXPECT_EQ(test::Show(target), c.numberedTarget);
}

// In the first case the source gives b 1, the i inside it 2 and br 3, and the target takes these
// numbers over in its own order: 3, 2, 1. In the case of the same tags, the third i finds both of
// the source's taken and gets 3. In the last one the target's b has no end, so it is of another
// kind than the source's pair and gets 2 instead of 1.
INSTANTIATE_TEST_SUITE_P(
    Xliff, Xliff12Numbering,
    testing::Values(
        NumberCase{"InDocumentOrderAPairTakingOne", "a <b>b <i>c</i></b><br/>", "<br/><i>C</i> <b>B</b>",
                   R"("a " g(1){"b " g(2){"c"}} x(3))", R"(x(3) g(2){"C"} " " g(1){"B"})"},
        NumberCase{"UnpairedTagsOneEach", "</b> x <b>", "y </b> z <b>", R"(ex(1) " x " bx(2))",
                   R"("y " ex(1) " z " bx(2))"},
        NumberCase{"SameTagsInTheirOrder", "<i>a</i> <i>b</i>", "<i>B</i> <i>A</i> <i>C</i>",
                   R"(g(1){"a"} " " g(2){"b"})", R"(g(1){"B"} " " g(2){"A"} " " g(3){"C"})"},
        NumberCase{"TagsOfTheTargetAloneAfterTheSources", "<b>a</b>", "<u>A</u><br/><b>B</b>",
                   R"(g(1){"a"})", R"(g(2){"A"} x(3) g(1){"B"})"},
        NumberCase{"AKindOtherThanTheSources", "<b>a</b>", "<b>A", R"(g(1){"a"})", R"(bx(2) "A")"}),
    test::CaseName());

// The numbering as its header states it, one element at a time.
struct ById {
    InlineKind kind;
    // The id as it was before the numbering, which holds the tag. The element's new number is its
    // place in the list, counted from 1.
    std::u16string tag;
    // Set when an element of the target takes this number, so that each number of the source is
    // given out at most once.
    bool taken = false;
};

// Walks in document order, a pair before its children. The list is shared by all levels, so its
// length after each addition is the number of the element just added.
void StatedSource(InlineContent& content, std::vector<ById>& seen) {
    for (InlineNode& node : content) {
        if (node.kind == InlineKind::kText) continue;
        // Must come before the next line, which overwrites the tag that StatedTarget later
        // compares with.
        seen.push_back({node.kind, node.id});
        node.id = test::U16(std::to_string(seen.size()));
        if (node.kind == InlineKind::kPairedStart) StatedSource(node.children, seen);
    }
}

// Needs the list complete from StatedSource. Both the list and the count of new numbers go by
// reference, so an element deep in a pair sees what was taken or newly numbered before it on any
// level.
void StatedTarget(InlineContent& content, std::vector<ById>& seen, std::size_t& fresh) {
    for (InlineNode& node : content) {
        if (node.kind == InlineKind::kText) continue;
        std::size_t id = 0;
        // The search ends at the first entry that fits, so equal tags take the source's numbers in
        // rising order. An id of 0 means nothing found, which is clear because the numbers start
        // at 1.
        for (std::size_t k = 0; k < seen.size() && id == 0; ++k) {
            if (!seen[k].taken && seen[k].kind == node.kind && seen[k].tag == node.id) {
                seen[k].taken = true;
                id = k + 1;
            }
        }
        // New numbers follow the source's highest without a gap. With one element in the source,
        // the first two that the source lacks get 2 and 3, whatever was taken between them.
        if (id == 0) id = seen.size() + ++fresh;
        node.id = test::U16(std::to_string(id));
        if (node.kind == InlineKind::kPairedStart) StatedTarget(node.children, seen, fresh);
    }
}

// Elements of every kind with a few tags, nested, up to a length that
// takes both of the numbering's ways of looking up (few tags, many tags).
InlineContent RandomIdContent(std::mt19937& random, int depth, std::size_t most) {
    // The draws below go from 0 to 5 here and from 0 to 4 for the tags. They must follow the
    // lengths of these two arrays when an entry is added or removed.
    static constexpr InlineKind kKinds[] = {InlineKind::kText, InlineKind::kPairedStart, InlineKind::kEmpty,
                                            InlineKind::kUnpairedStart, InlineKind::kUnpairedEnd,
                                            InlineKind::kNativeCode};
    // Only five tags, one of them empty, so the same tag comes up often in source and target, both
    // with the same kind and with another.
    static const std::u16string kTags[] = {u"b", u"i", u"br", u"b class=\"x\"", u""};
    // Makes from 0 to most nodes, so empty contents are tried too.
    InlineContent content(std::uniform_int_distribution<std::size_t>(0, most)(random));
    for (InlineNode& node : content) {
        node.kind = kKinds[std::uniform_int_distribution<int>(0, 5)(random)];
        // At depth 0 a pair becomes an empty element, which ends the nesting. A start at depth 2
        // gives at most two levels of pairs, with a third level inside that has none.
        if (node.kind == InlineKind::kPairedStart && depth == 0) node.kind = InlineKind::kEmpty;
        if (node.kind == InlineKind::kText) {
            node.text = u"t";
        } else {
            node.id = kTags[std::uniform_int_distribution<int>(0, 4)(random)];
        }
        // The limit halves with each level, from 40 to 20 to 10, or from 6 to 3 to 1, which keeps
        // the whole content from growing too large.
        if (node.kind == InlineKind::kPairedStart) node.children = RandomIdContent(random, depth - 1, most / 2);
    }
    return content;
}

TEST(Xliff12Numbering, IsTheStatedRuleOnRandomContent) {
    // A fixed seed gives the same contents on each run with the same standard library, so the
    // round named in a failure can be looked at again.
    std::mt19937 random(1217);
    for (int round = 0; round < 400; ++round) {
        // Even rounds are short and odd rounds long, so that both ways of looking up get their
        // share of the 400.
        const std::size_t most = round % 2 == 0 ? 6 : 40;
        const InlineContent source = RandomIdContent(random, 2, most), target = RandomIdContent(random, 2, most);
        // Both numberings overwrite the ids in place, so each works on its own copy of the same
        // random contents.
        InlineContent numberedSource = source, numberedTarget = target;
        xliff::NumberXliff12InlineElements(numberedSource, numberedTarget);
        InlineContent statedSource = source, statedTarget = target;
        // The list and the count start afresh in each round. StatedSource has to run first, as
        // StatedTarget reads what it leaves in the list.
        std::vector<ById> seen;
        std::size_t fresh = 0;
        StatedSource(statedSource, seen);
        StatedTarget(statedTarget, seen, fresh);
        ASSERT_EQ(test::Show(numberedSource), test::Show(statedSource)) << "round " << round;
        ASSERT_EQ(test::Show(numberedTarget), test::Show(statedTarget)) << "round " << round;
    }
}

// Leaves file and body open; each test adds its units and the end tags. The namespace matters
// here: the last test reads a head with version 1.2 and no namespace, and expects none of what
// these tests check.
const std::string kHead12 =
    "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a.qvr\"><body>";

TEST(Xliff12Reading, GivesTypesApprovedAndTheRules) {
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes(kHead12 +
                                   "<trans-unit id=\"1\" approved=\"yes\"><source>a <g id=\"1\" ctype=\"bold\">b</g>"
                                   "<x id=\"2\"/></source><target>A <g id=\"1\" ctype=\"italic\">B</g></target>"
                                   "</trans-unit></body></file></xliff>",
                               handler)
                    .Ok());
    ASSERT_EQ(handler.units.size(), 1U);
    const XliffUnit& unit = handler.units[0];
    EXPECT_TRUE(unit.approved);
    // The rules are compared by address: a unit points to the one rule object that the function
    // refers to on each call, not to a copy of it.
    EXPECT_EQ(unit.stateRule, &xliff::Xliff12StateRule());
    EXPECT_EQ(unit.idRule, &xliff::Xliff12InlineIdRule());
    // One entry for each element in document order, empty where there is no ctype. The entries
    // therefore line up with the elements: x without a ctype still takes the second place.
    EXPECT_EQ(unit.sourceTypes, (std::vector<std::u16string>{u"bold", u""}));
    EXPECT_EQ(unit.targetTypes, (std::vector<std::u16string>{u"italic"}));
}

// Needs both the state and the equal content. The first unit has both and loses its target's
// content; the second has the state but another text, the third the same text but the state new,
// and both keep theirs.
TEST(Xliff12Reading, TakesACopyOfTheSourceMarkedForTranslationAsNoTarget) {
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes(kHead12 +
                                   "<trans-unit id=\"1\"><source>a <g id=\"1\">b</g></source><target "
                                   "state=\"needs-translation\">a <g id=\"1\">b</g></target></trans-unit>"
                                   "<trans-unit id=\"2\"><source>a</source><target state=\"needs-translation\">A</target>"
                                   "</trans-unit><trans-unit id=\"3\"><source>a</source><target state=\"new\">a</target>"
                                   "</trans-unit></body></file></xliff>",
                               handler)
                    .Ok());
    ASSERT_EQ(handler.units.size(), 3U);
    // The target is present but empty. It has to be set, as the line reads it without asking
    // first.
    EXPECT_EQ(test::Show(*handler.units[0].target), "");
    EXPECT_EQ(test::Show(*handler.units[1].target), R"("A")");
    EXPECT_EQ(test::Show(*handler.units[2].target), R"("a")");
}

// 1.1 files, and files in no namespace whatever their version, as before.
TEST(Xliff12Reading, LeavesOtherFilesAsTheyWere) {
    // One head has the namespace but is 1.1, the other says 1.2 but has no namespace. Each lacks
    // one half of what the 1.2 reading needs.
    for (const std::string& head : {std::string("<xliff version=\"1.1\" xmlns=\"urn:oasis:names:tc:xliff:document:1.1\">"),
                                   std::string("<xliff version=\"1.2\">")}) {
        test::RecordingHandler handler;
        ASSERT_TRUE(ReadXliffBytes(head +
                                       "<file original=\"a.qvr\"><body><trans-unit id=\"1\" approved=\"yes\"><source>a "
                                       "<g id=\"1\" ctype=\"bold\">b</g></source><target state=\"needs-translation\">a "
                                       "<g id=\"1\" ctype=\"bold\">b</g></target></trans-unit></body></file></xliff>",
                                   handler)
                        .Ok());
        ASSERT_EQ(handler.units.size(), 1U);
        const XliffUnit& unit = handler.units[0];
        // The unit does say approved, so a false here shows that the attribute is passed over in
        // these files.
        EXPECT_FALSE(unit.approved) << head;
        EXPECT_EQ(unit.stateRule, nullptr) << head;
        EXPECT_EQ(unit.idRule, nullptr) << head;
        EXPECT_TRUE(unit.sourceTypes.empty()) << head;
        // The same copy marked needs-translation that a 1.2 file would lose is kept here, with its
        // inline element.
        EXPECT_EQ(test::Show(*unit.target), R"("a " g(1){"b"})") << head;
    }
}

}  // namespace
}  // namespace morbanek
