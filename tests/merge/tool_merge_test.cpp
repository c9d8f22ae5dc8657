// The files real XLIFF tools wrote back merge with every target right. The
// expected documents were checked line by line against what each tool did
// (see tests/data/merge/make-fixtures.sh for the changes it made):
//  - Translate Toolkit: new targets, a target its own plain-text setter
//    left with the old <g> elements after it (so the XLIFF says that), the
//    states it set as status lines, white space kept under xml:space.
//  - npm xliff: new targets through its re-indentation (undone where the
//    unit's source shows it), the deleted target left alone, and the unit
//    whose &#13; it wrote as a raw CR (read back as LF) left out, as its
//    source no longer says what the document's says.
//  - npm xliff on layout.qvr: its layout (a line break and blanks at every
//    boundary of inline content) set aside under xml:space="preserve" and
//    without it, in a unit whose source has no inline element too; line
//    breaks inside a text kept; and the unit whose source's line break
//    before <g> its reader dropped left out, as its source says otherwise.
// Merging our own untouched file gives the document back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

struct ToolMerge {
    const char* name;
    const char* xliff;     // under tests/data/merge
    const char* expected;  // under tests/data/merge
    std::vector<std::string> leftOut;
    const char* document = "tools.qvr";  // under tests/data/merge
    friend void PrintTo(const ToolMerge& c, std::ostream* os) { *os << c.name; }
};

class ToolFiles : public testing::TestWithParam<ToolMerge> {};

TEST_P(ToolFiles, MergeWithEveryTargetRight) {
    const ToolMerge& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("tools.qvr"), test::ReadFixture(std::string("merge/") + c.document));
    test::WriteFile(dir.File("tools.xlf"), test::ReadFixture(std::string("merge/") + c.xliff));
    MergeRequest request;
    request.xliff = test::U16(dir.File("tools.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::Diff(test::ReadFixture(std::string("merge/") + c.expected),
                         test::ReadFile(dir.File("tools.translated.qvr"))),
              "");
    std::vector<std::string> leftOut;
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut)) leftOut.push_back(test::U8(entry));
    EXPECT_EQ(leftOut, c.leftOut);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFiles,
    testing::Values(ToolMerge{"Untouched", "tools.xlf", "tools.qvr", {"segment 10: no translation", "segment 11: no translation"}},
                    ToolMerge{"TranslateToolkit", "tools.translate-toolkit.xlf", "tools.translate-toolkit.merged.qvr",
                              {"segment 11: no translation"}},
                    ToolMerge{"NpmXliff", "tools.npm-xliff.xlf", "tools.npm-xliff.merged.qvr",
                              {"segment 11: no translation", "segment 14: source text differs"}},
                    ToolMerge{"NpmXliffLayout", "layout.npm-xliff.xlf", "layout.npm-xliff.merged.qvr",
                              {}, "layout.qvr"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
