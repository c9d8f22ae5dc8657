// The words of every report on a merge, as xliff2qvr and the window show
// them: each exact text is pinned here, once.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "conversion/ConvertReport.h"
#include "merge/MergeReport.h"
#include "support/TestSupport.h"
#include "text/MessageText.h"

namespace morbanek {
namespace {

using Outcome = MergeResult::Outcome;

MergeResult Merged(std::int32_t translated, std::int32_t segments, std::vector<MergeLeftOut> leftOut = {}) {
    MergeResult result;
    result.outputPath = u"/home/ann/manual.translated.qvr";
    result.translated = translated;
    result.segments = segments;
    result.leftOut = std::move(leftOut);
    return result;
}

MergeResult Refused(std::u16string message) {
    MergeResult result;
    result.outcome = Outcome::kXliffRefused;
    result.message = std::move(message);
    return result;
}

// Segments `from` to `to` left out for want of a translation.
std::vector<MergeLeftOut> Untranslated(std::int32_t from, std::int32_t to) {
    std::vector<MergeLeftOut> leftOut;
    for (std::int32_t i = from; i <= to; ++i) leftOut.push_back({i, {}, u"no translation"});
    return leftOut;
}

std::u16string Joined(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) text += (text.empty() ? u"" : u"\n") + line;
    return text;
}

// "segment 1: no translation" to "segment 20: no translation", joined by `separator`.
std::string UntranslatedEntries(const std::string& separator) {
    std::string text;
    for (int i = 1; i <= 20; ++i) text += (i > 1 ? separator : "") + "segment " + std::to_string(i) + ": no translation";
    return text;
}

struct ReportCase {
    const char* name;
    std::function<std::u16string()> text;
    std::string expected;
    friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

class MergeReports : public testing::TestWithParam<ReportCase> {};

TEST_P(MergeReports, SayExactlyThis) { EXPECT_EQ(test::Diff(GetParam().expected, test::U8(GetParam().text())), ""); }

INSTANTIATE_TEST_SUITE_P(
    Reports, MergeReports,
    testing::Values(
        ReportCase{"LeftOutEntriesOfSegmentsAndUnits",
                   [] {
                       return Joined(MergeLeftOutEntries({{17, {}, u"source text differs"},
                                                          {0, u"x7", u"not a segment number"},
                                                          {0, u"", u"has no id"}}));
                   },
                   "segment 17: source text differs\nunit \"x7\": not a segment number\nunit \"\": has no id"},
        ReportCase{"LeftOutEntriesNameTheFirstTwenty", [] { return Joined(MergeLeftOutEntries(Untranslated(1, 21))); },
                   UntranslatedEntries("\n") + "\nand 1 more"},
        ReportCase{"LeftOutEntriesEscapeUnitAndReason",
                   [] { return Joined(MergeLeftOutEntries({{0, u"\x1B[2J", u"odd \x07"}})); },
                   "unit \"\\x1b[2J\": odd \\x07"},
        ReportCase{"NotMergedOutcome",
                   [] { return FailureSentence(u"/a/b.xlf", std::make_exception_ptr(42), NotMergedOutcome()); },
                   "Error: an unknown failure.\n\nb.xlf was not merged; any earlier merged document is as it was."},
        ReportCase{"MergedLine", [] { return MergedLine(u"manual.xlf", Merged(3, 3)); },
                   "manual.xlf -> /home/ann/manual.translated.qvr: 3 of 3 segments translated"},
        ReportCase{"MergedLineOfOneSegment", [] { return MergedLine(u"manual.xlf", Merged(1, 1)); },
                   "manual.xlf -> /home/ann/manual.translated.qvr: 1 of 1 segment translated"},
        ReportCase{"MergedLineWithLeftOutSegments",
                   [] {
                       return MergedLine(u"a.xlf", Merged(1, 3, {{1, {}, u"no translation"}, {3, {}, u"no translation"}}));
                   },
                   "a.xlf -> /home/ann/manual.translated.qvr: 1 of 3 segments translated (2 left out: segment 1: no "
                   "translation, segment 3: no translation)"},
        ReportCase{"MergedLineNamesTheFirstTwentyLeftOut",
                   [] { return MergedLine(u"a.xlf", Merged(0, 25, Untranslated(1, 25))); },
                   "a.xlf -> /home/ann/manual.translated.qvr: 0 of 25 segments translated (25 left out: " +
                       UntranslatedEntries(", ") + " and 5 more)"},
        ReportCase{"MergedLineEscapesItsPaths", [] { return MergedLine(u"odd\x1B.xlf", Merged(1, 1)); },
                   "odd\\x1b.xlf -> /home/ann/manual.translated.qvr: 1 of 1 segment translated"},
        ReportCase{"MergedLineWithRemarks",
                   [] {
                       MergeResult result = Merged(2, 3, {{3, {}, u"no translation"}});
                       result.remarks = {{1, {}, InlineTypesDifferRemark({{u"2", u"bold", u"italic"}})}};
                       result.remarkCount = 1;
                       return MergedLine(u"a.xlf", result);
                   },
                   "a.xlf -> /home/ann/manual.translated.qvr: 2 of 3 segments translated (1 left out: segment 3: no "
                   "translation); 1 remark: segment 1: its target's inline element \"2\" is \"bold\" where its "
                   "source's is \"italic\"; merged as the source's tag"},
        ReportCase{"RemarkOnSeveralElements",
                   [] {
                       return InlineTypesDifferRemark(
                           {{u"1", u"x-b", u"bold"}, {u"2", u"bold", u"italic"}, {u"4", u"lb", u"x-\x1B"}});
                   },
                   "its target's inline elements \"1\" is \"x-b\" where its source's is \"bold\", \"2\" is \"bold\" "
                   "where its source's is \"italic\" and \"4\" is \"lb\" where its source's is \"x-\\x1b\"; merged "
                   "as the source's tags"},
        ReportCase{"InlineIdReasons",
                   [] { return UnknownInlineIdReason(u"7") + u"\n" + OtherInlineKindReason(u"1"); },
                   "its target's inline element \"7\" stands for none of the segment's tags\nits target's inline "
                   "element \"1\" is another kind of element than its source's"},
        ReportCase{"MergeRefusedLine",
                   [] { return MergeRefusedLine(u"xliff2qvr", u"b.xlf", Refused(u"not an XLIFF file (its root element is <html>)")); },
                   "xliff2qvr: b.xlf: not an XLIFF file (its root element is <html>)"},
        ReportCase{"MergeRefusedLineEscapesFileAndReason",
                   [] { return MergeRefusedLine(u"xliff2qvr", u"b\x1B.xlf", Refused(u"odd \x07")); },
                   "xliff2qvr: b\\x1b.xlf: odd \\x07"},
        ReportCase{"MergedSentence", [] { return MergedSentence(u"manual.xlf", Merged(3, 3)); },
                   "manual.xlf was merged into manual.translated.qvr: 3 of 3 segments translated."},
        ReportCase{"MergedSentenceWithOneLeftOut",
                   [] { return MergedSentence(u"manual.xlf", Merged(2, 3, {{3, {}, u"source text differs"}})); },
                   "manual.xlf was merged into manual.translated.qvr: 2 of 3 segments translated.\n1 was left out:\n"
                   "segment 3: source text differs"},
        ReportCase{"MergedSentenceWithSeveralLeftOut",
                   [] { return MergedSentence(u"manual.xlf", Merged(0, 25, Untranslated(1, 25))); },
                   "manual.xlf was merged into manual.translated.qvr: 0 of 25 segments translated.\n25 were left out:\n" +
                       UntranslatedEntries("\n") + "\nand 5 more"},
        ReportCase{"MergedSentenceWithRemarks",
                   [] {
                       MergeResult result = Merged(2, 3, {{3, {}, u"no translation"}});
                       result.remarks = {{1, {}, u"one"}, {2, {}, u"two"}};
                       result.remarkCount = 2;
                       return MergedSentence(u"manual.xlf", result);
                   },
                   "manual.xlf was merged into manual.translated.qvr: 2 of 3 segments translated.\n2 remarks:\n"
                   "segment 1: one\nsegment 2: two\n1 was left out:\nsegment 3: no translation"},
        ReportCase{"MergeRefusedSentence",
                   [] { return MergeRefusedSentence(u"doc.xlf", Refused(u"line 1, column 1: syntax error")); },
                   "doc.xlf was not merged: line 1, column 1: syntax error."},
        ReportCase{"MergeRefusedSentenceEscapesFileAndReason",
                   [] { return MergeRefusedSentence(u"doc\x1B.xlf", Refused(u"odd \x07")); },
                   "doc\\x1b.xlf was not merged: odd \\x07."}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
