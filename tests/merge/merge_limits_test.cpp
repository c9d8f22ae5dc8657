// The merge on inputs built to make it slow or big: millions of units or
// segments left out, thousands of inline elements in one target, a token of
// many MiB, and a cancel that comes while the parser is inside such a token.
// Only behaviour is asserted here; time and memory are the benchmark's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/ConvertReport.h"
#include "formats/Formats.h"
#include "xliff/InlineContent.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "xliff/XliffReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Outcome = MergeResult::Outcome;

std::string LimitsXliff(const std::string& body, const std::string& beforeFile = "") {
    return "<?xml version=\"1.0\"?>\n<xliff version=\"1.1\">" + beforeFile +
           "<file original=\"doc.qvr\" source-language=\"en\" datatype=\"QVR\"><body>\n" + body +
           "</body></file></xliff>\n";
}

std::string LimitsUnit(int id, const std::string& source, const std::string& target) {
    return "<trans-unit id=\"" + std::to_string(id) + "\"><source>" + source + "</source><target>" + target +
           "</target></trans-unit>\n";
}

std::string LimitsDocument(int segments) {
    std::string document = "QVR 1\nsource-language: en\n";
    for (int i = 1; i <= segments; ++i) document += "\nsource: s" + std::to_string(i) + "\n";
    return document;
}

std::string LimitsRepeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A comment of 48 MiB: one token, which the parser sees in many pieces.
std::string BigComment() { return "<!--" + std::string(48u << 20, 'c') + "-->"; }

struct LimitsMerged {
    MergeResult result;
    std::string output;  // the merged document, or "(none)"
    std::vector<std::string> entries;
};

LimitsMerged MergeIn(const test::TempDir& dir, const std::string& document, const std::string& xliff,
               const MergeOptions& options = {}) {
    test::WriteFile(dir.File("doc.qvr"), document);
    test::WriteFile(dir.File("doc.xlf"), xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    LimitsMerged merged;
    merged.result = MergeDocument(request, view, options);
    const std::vector<std::string> entries = dir.Entries();
    merged.output = std::find(entries.begin(), entries.end(), "doc.translated.qvr") != entries.end()
                        ? test::ReadFile(dir.File("doc.translated.qvr"))
                        : "(none)";
    for (const std::u16string& entry : MergeLeftOutEntries(merged.result.leftOut, static_cast<std::size_t>(merged.result.leftOutCount))) {
        merged.entries.push_back(test::U8(entry));
    }
    return merged;
}

// Many left out: the result keeps the reasons the reports show and counts
// the rest, and the reports say how many more there are.
struct ManyCase {
    const char* name;
    std::string document;
    std::string xliff;
    std::int64_t leftOut;
    std::string first;  // the first entry
    std::string last;   // the 20th entry
};

void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.name; }

class ManyLeftOut : public testing::TestWithParam<ManyCase> {};

TEST_P(ManyLeftOut, KeepTheShownReasonsAndCountTheRest) {
    const ManyCase& c = GetParam();
    test::TempDir dir;
    const LimitsMerged merged = MergeIn(dir, c.document, c.xliff);
    ASSERT_TRUE(merged.result.Merged()) << test::U8(merged.result.message);
    EXPECT_EQ(merged.result.leftOutCount, c.leftOut);
    ASSERT_EQ(merged.result.leftOut.size(), kLeftOutShown);
    ASSERT_EQ(merged.entries.size(), kLeftOutShown + 1);
    EXPECT_EQ(merged.entries.front(), c.first);
    EXPECT_EQ(merged.entries[kLeftOutShown - 1], c.last);
    EXPECT_EQ(merged.entries.back(), "and " + std::to_string(c.leftOut - 20) + " more");
    const std::string line = test::U8(MergedLine(u"doc.xlf", merged.result));
    EXPECT_NE(line.find("(" + std::to_string(c.leftOut) + " left out: " + c.first + ", "), std::string::npos) << line;
    const std::string end = " and " + std::to_string(c.leftOut - 20) + " more)";
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Merge, ManyLeftOut,
    testing::Values(
        ManyCase{"UnitsWithoutIds", LimitsDocument(1), LimitsXliff(LimitsRepeated("<trans-unit/>", 25)), 26, "segment 1: not in the XLIFF",
                 "unit \"\": has no id"},
        ManyCase{"EmptyBody", LimitsDocument(27), LimitsXliff(""), 27, "segment 1: not in the XLIFF", "segment 20: not in the XLIFF"},
        ManyCase{"SegmentsFirstThenUnits", LimitsDocument(3) + "\nsource: s4\n",
                 LimitsXliff(LimitsUnit(2, "s2", "S2") + LimitsRepeated("<trans-unit id=\"9\"/>", 24)), 27, "segment 1: not in the XLIFF",
                 "unit \"9\": no such segment (the document has 4)"}),
    test::CaseName());

// More inline elements in one target than the reader keeps: that segment is
// left out with its reason, the others merge.
TEST(MergeLimits, TooManyInlineElementsLeaveTheSegmentOut) {
    test::TempDir dir;
    const LimitsMerged merged =
        MergeIn(dir, LimitsDocument(2),
                LimitsXliff(LimitsUnit(1, "s1", LimitsRepeated("<g id=\"b\">x</g>", 10001)) +
                      LimitsUnit(2, "s2", LimitsRepeated("<g id=\"b\">x</g>", 10000))));
    ASSERT_TRUE(merged.result.Merged()) << test::U8(merged.result.message);
    EXPECT_EQ(merged.entries, std::vector<std::string>{"segment 1: holds more than 10,000 inline elements"});
    EXPECT_EQ(merged.result.translated, 1);
    EXPECT_NE(merged.output.find("\ntarget: " + LimitsRepeated("<b>x</b>", 10000) + "\n"), std::string::npos);
}

TEST(MergeLimits, InlineContentRefusesMoreElementsThanItKeeps) {
    const ParsedInlineContent parsed = ParseInlineContent(test::U16(LimitsRepeated("<x id=\"1\"/>", 10001)));
    EXPECT_EQ(parsed.result.code, XliffResult::Code::kUnexpectedElement);
    EXPECT_EQ(test::U8(parsed.result.message),
              "line 1, column 110001: more than 10,000 inline elements in inline content");
    EXPECT_TRUE(ParseInlineContent(test::U16(LimitsRepeated("<x id=\"1\"/>", 10000))).result.Ok());
}

// A token of 48 MiB is read in linear time (older expat took quadratic
// time there, seconds for this one and minutes under the sanitizers), and
// what follows it counts.
TEST(MergeLimits, ABigCommentIsReadThrough) {
    test::TempDir dir;
    const LimitsMerged merged = MergeIn(dir, LimitsDocument(1), LimitsXliff(BigComment() + LimitsUnit(1, "s1", "S1")));
    ASSERT_TRUE(merged.result.Merged()) << test::U8(merged.result.message);
    EXPECT_EQ(merged.output, "QVR 1\nsource-language: en\n\nsource: s1\ntarget: S1\n");
    const LimitsMerged broken = MergeIn(dir, LimitsDocument(1), LimitsXliff(BigComment() + "<<"));
    EXPECT_EQ(broken.result.outcome, Outcome::kXliffRefused);
}

// UTF-16 with a high surrogate that no low one follows is not text; older
// expat merged it.
TEST(MergeLimits, BrokenUtf16IsRefused) {
    test::TempDir dir;
    const LimitsMerged merged = MergeIn(dir, LimitsDocument(1), test::ReadFixture("merge/broken-surrogate.utf16.xlf"));
    EXPECT_EQ(merged.result.outcome, Outcome::kXliffRefused);
    EXPECT_EQ(test::U8(merged.result.message), "line 7, column 14: not well-formed (invalid token)");
    EXPECT_EQ(merged.output, "(none)");
}

// A cancel raised while the parser is inside a token of many MiB stops the
// merge there: what follows the token (here, what would refuse the file)
// is never read, and nothing is written.
TEST(MergeLimits, ACancelInsideABigTokenStopsTheMerge) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.translated.qvr"), "last week's\n");
    std::string units;
    for (int i = 1; i <= 256; ++i) units += LimitsUnit(i, "s" + std::to_string(i), "S");
    std::atomic<bool> cancel{false};
    MergeOptions options;
    options.cancel = &cancel;
    // The first report comes with the 256th unit, right before the comment.
    options.progress = [&](std::int64_t, std::int64_t) { cancel = true; };
    const LimitsMerged merged = MergeIn(dir, LimitsDocument(256), LimitsXliff(units + BigComment() + "<<"), options);
    EXPECT_EQ(merged.result.outcome, Outcome::kCancelled) << test::U8(merged.result.message);
    EXPECT_EQ(merged.output, "last week's\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.translated.qvr", "doc.xlf"}));
}

// The same while the merge reads the XLIFF for the document its `original`
// names, with no document beside it.
TEST(MergeLimits, ACancelStopsTheLookForTheDocument) {
    test::TempDir dir;
    test::WriteFile(dir.File("named.xlf"), LimitsXliff(LimitsUnit(1, "s1", "S1"), BigComment() + "<<"));
    const std::atomic<bool> cancel{true};
    MergeOptions options;
    options.cancel = &cancel;
    MergeRequest request;
    request.xliff = test::U16(dir.File("named.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view, options);
    EXPECT_EQ(result.outcome, Outcome::kCancelled) << test::U8(result.message);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"named.xlf"});
}

// A cancel reaches the reading of a large document too: here one whose
// header the merge would refuse once read, and which it never gets to.
TEST(MergeLimits, ACancelStopsTheOpeningOfTheDocument) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.translated.qvr"), "last week's\n");
    std::string document = "QVR 1\na header line without a key\n";
    while (document.size() < (std::size_t{20} << 20)) document += LimitsDocument(1000).substr(6);
    const std::atomic<bool> cancel{true};
    MergeOptions options;
    options.cancel = &cancel;
    const LimitsMerged merged = MergeIn(dir, document, LimitsXliff(LimitsUnit(1, "s1", "S1")), options);
    EXPECT_EQ(merged.result.outcome, Outcome::kCancelled) << test::U8(merged.result.message);
    EXPECT_EQ(test::U8(merged.result.message), "the merge was cancelled");
    EXPECT_EQ(merged.output, "last week's\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.translated.qvr", "doc.xlf"}));
}

// The reader asks its handler before each piece, inside a token too, and
// stops when told.
class CountingHandler final : public XliffHandler {
public:
    bool OnFile(const XliffFileInfo&) override { return true; }
    bool OnUnit(XliffUnit&&) override { return true; }
    bool KeepReading() override { return ++asked < 3; }
    int asked = 0;
};

TEST(MergeLimits, TheReaderAsksBeforeEachPiece) {
    const std::string xliff = LimitsXliff(BigComment() + LimitsUnit(1, "s1", "S1"));
    CountingHandler bytes;
    const XliffResult fromBytes = ReadXliffBytes(xliff, bytes);
    EXPECT_EQ(fromBytes.code, XliffResult::Code::kStopped);
    EXPECT_EQ(bytes.asked, 3);
    test::TempDir dir;
    test::WriteFile(dir.File("big.xlf"), xliff);
    CountingHandler file;
    const XliffResult fromFile = ReadXliffFile(dir.File("big.xlf"), file);
    EXPECT_EQ(fromFile.code, XliffResult::Code::kStopped);
    EXPECT_EQ(file.asked, 3);
}

}  // namespace
}  // namespace morbanek
