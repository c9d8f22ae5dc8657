// The words of every report on a conversion, as the command and the window
// show them: each exact text is pinned here, once, so that the front ends'
// tests need only show that they use these formatters.
#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/ConvertReport.h"
#include "support/TestSupport.h"
#include "text/MessageText.h"

namespace morbanek {
namespace {

using Outcome = ConvertResult::Outcome;

// `outcome` is not set here, so these results carry the value ConvertResult starts with. `units`
// and `leftOut` are not checked against each other: the case with 118 units and two segments left
// out still expects "118 segments", with the 2 counted apart.
ConvertResult Converted(std::u16string output, std::int32_t units, std::vector<LeftOutSegment> leftOut = {}) {
    ConvertResult result;
    result.outputPath = std::move(output);
    result.unitsWritten = units;
    result.leftOut = std::move(leftOut);
    return result;
}

// `message` is the bare reason, which each formatter puts its own words around. The output path is
// set although nothing was written: no expected text of a refusal holds it, so a formatter that
// let it slip in would fail its case.
ConvertResult Refused(Outcome outcome, std::u16string message) {
    ConvertResult result;
    result.outcome = outcome;
    result.outputPath = u"/home/ann/manual.xlf";
    result.message = std::move(message);
    return result;
}

// Segments `from` to `to` left out as a block without a source line.
std::vector<LeftOutSegment> NoSource(std::int32_t from, std::int32_t to) {
    std::vector<LeftOutSegment> leftOut;
    for (std::int32_t i = from; i <= to; ++i) {
        leftOut.push_back({i, u"line " + DecimalText(2 * i + 1) + u": no \"source\" line"});
    }
    return leftOut;
}

// What NoSource(from, to) lists, one line each, as "PREFIXsegment N: ...".
std::string NoSourceLines(const std::string& prefix, int from, int to) {
    std::string lines;
    for (int i = from; i <= to; ++i) {
        if (!lines.empty()) lines += "\n";
        lines += prefix + "segment " + std::to_string(i) + ": line " + std::to_string(2 * i + 1) + ": no \"source\" line";
    }
    return lines;
}

// No lines give an empty text, which is what the cases expect when there is nothing to report.
std::u16string Joined(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) text += (text.empty() ? u"" : u"\n") + line;
    return text;
}

// The error's type is taken from the argument and kept, so Thrown(std::bad_alloc()) is rethrown as
// a bad_alloc and Thrown(42) as an int, which no handler for std::exception catches.
template <class Error>
std::exception_ptr Thrown(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// std::system_error carries the number ENOSPC and, in what(), this text followed by the system's
// words for that number. The cases for the description, the number and the whole sentence can
// therefore share it.
std::exception_ptr DiskFull() {
    return Thrown(std::system_error(ENOSPC, std::generic_category(), "cannot write \"/home/ann/manual.xlf\""));
}

struct ReportCase {
    // Becomes part of the test's name through test::CaseName, so it may hold only letters, digits
    // and underscores and must be unique within its table.
    const char* name;
    // A call still to be made, not its result: the tables are built before any test runs, and a
    // formatter that threw there would stop the program instead of failing one case.
    std::function<std::u16string()> text;
    std::string expected;
    // gtest finds this function by its name and prints a failing case with it; without it the
    // message would show the object's raw bytes.
    friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

class ConvertReports : public testing::TestWithParam<ReportCase> {};

// The formatters give UTF-16 and the expected texts are UTF-8, so the result is converted first.
// Comparing Diff's answer with an empty string, and not the two texts directly, makes gtest print
// a line diff with control characters escaped.
TEST_P(ConvertReports, SayExactlyThis) { EXPECT_EQ(test::Diff(GetParam().expected, test::U8(GetParam().text())), ""); }

// The numbers shown for NoSource(1, 25): the list stops at twenty and the other five become "and 5
// more". A new limit would change this text and the ranges in the other cases about the first
// twenty.
const std::string kNumbers = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20";

INSTANTIATE_TEST_SUITE_P(
    Command, ConvertReports,
    testing::Values(
        ReportCase{"ConvertedLine", [] { return ConvertedLine(u"manual.qvr", Converted(u"/home/ann/manual.xlf", 118)); },
                   "manual.qvr -> /home/ann/manual.xlf: 118 segments"},
        ReportCase{"ConvertedLineOfOneSegment", [] { return ConvertedLine(u"./b.qvr", Converted(u"/a/./b.xlf", 1)); },
                   "./b.qvr -> /a/./b.xlf: 1 segment"},
        ReportCase{"ConvertedLineOfNoSegment", [] { return ConvertedLine(u"a.qvr", Converted(u"/a/a.xlf", 0)); },
                   "a.qvr -> /a/a.xlf: 0 segments"},
        ReportCase{"ConvertedLineWithLeftOutSegments",
                   [] {
                       // Two segments with a gap between them, so the numbers listed must come
                       // from the segments and not from a count. Their reasons do not show in this
                       // line; LeftOutLines and ConvertErrorLines give those.
                       return ConvertedLine(u"manual.qvr", Converted(u"/home/ann/manual.xlf", 118,
                                                                     {{17, u"line 40: no \"source\" line"},
                                                                      {42, u"line 99: \"source\" appears twice"}}));
                   },
                   "manual.qvr -> /home/ann/manual.xlf: 118 segments (2 unreadable, left out: 17, 42)"},
        ReportCase{"ConvertedLineNamesTheFirstTwentyLeftOut",
                   [] { return ConvertedLine(u"many.qvr", Converted(u"/a/many.xlf", 1, NoSource(1, 25))); },
                   "many.qvr -> /a/many.xlf: 1 segment (25 unreadable, left out: " + kNumbers + " and 5 more)"},
        ReportCase{"ConvertedLineEscapesItsPaths",
                   [] { return ConvertedLine(u"odd\x1B[2J.qvr", Converted(u"/a/odd\x1B[2J\xDCE9.xlf", 1)); },
                   "odd\\x1b[2J.qvr -> /a/odd\\x1b[2J\\xe9.xlf: 1 segment"},
        ReportCase{"LeftOutLinesOfNone", [] { return Joined(LeftOutLines({})); }, ""},
        ReportCase{"LeftOutLines", [] { return Joined(LeftOutLines(NoSource(2, 3))); }, NoSourceLines("", 2, 3)},
        ReportCase{"LeftOutLinesNameTheFirstTwenty", [] { return Joined(LeftOutLines(NoSource(1, 21))); },
                   NoSourceLines("", 1, 20) + "\nand 1 more"},
        ReportCase{"LeftOutLinesEscapeTheReason", [] { return Joined(LeftOutLines({{3, u"odd \x1B]0;x\x07"}})); },
                   "segment 3: odd \\x1b]0;x\\x07"},
        ReportCase{"ConvertErrorLinesOfARefusal",
                   [] {
                       // A refusal gives a single line: program, document, reason. A conversion
                       // that went through gives such a line for each segment listed, and none
                       // when it left out nothing.
                       return Joined(ConvertErrorLines(u"qvr2xliff", u"v2.qvr",
                                                       Refused(Outcome::kOpenFailed, u"unsupported QVR version \"2\"")));
                   },
                   "qvr2xliff: v2.qvr: unsupported QVR version \"2\""},
        ReportCase{"ConvertErrorLinesOfLeftOutSegments",
                   [] { return Joined(ConvertErrorLines(u"qvr2xliff", u"many.qvr", Converted(u"/a/many.xlf", 1, NoSource(2, 22)))); },
                   NoSourceLines("qvr2xliff: many.qvr: ", 2, 21) + "\nqvr2xliff: many.qvr: and 1 more"},
        ReportCase{"ConvertErrorLinesOfAWholeConversion",
                   [] { return Joined(ConvertErrorLines(u"qvr2xliff", u"a.qvr", Converted(u"/a/a.xlf", 3))); }, ""},
        ReportCase{"ConvertErrorLinesEscapeDocumentAndReason",
                   [] {
                       // ESC ]0; up to BEL is the sequence that sets a terminal's window title. It
                       // must come out as visible text, whether it entered with the document's
                       // name or with the reason; the quotation marks stay as they are.
                       return Joined(ConvertErrorLines(u"qvr2xliff", u"evil\x1B.qvr",
                                                       Refused(Outcome::kOpenFailed, u"version \"\x1B]0;owned\x07\"")));
                   },
                   "qvr2xliff: evil\\x1b.qvr: version \"\\x1b]0;owned\\x07\""},
        ReportCase{"FailureLine",
                   [] {
                       // The words for EISDIR come with the exception. The document's path, the
                       // last argument, does not show here: it is used when the exception says
                       // nothing about a file, as in the bad_alloc cases that follow.
                       return FailureLine(u"qvr2xliff", u"doc.qvr",
                                          Thrown(std::system_error(EISDIR, std::generic_category(),
                                                                   "cannot replace \"/a/doc.xlf\"")),
                                          u"/a/doc.qvr");
                   },
                   "qvr2xliff: doc.qvr: cannot replace \"/a/doc.xlf\": Is a directory"},
        ReportCase{"FailureLineOfNoMemory",
                   [] { return FailureLine(u"qvr2xliff", u"doc.qvr", Thrown(std::bad_alloc()), u"/a/doc.qvr"); },
                   "qvr2xliff: doc.qvr: not enough memory to convert \"/a/doc.qvr\""},
        ReportCase{"FailureLineOfNoMemoryForAMerge",
                   [] {
                       // Only the verb depends on the task. The case before this one passes no
                       // task and gets "convert", so a caller that merges must name Task::kMerge.
                       return FailureLine(u"xliff2qvr", u"doc.xlf", Thrown(std::bad_alloc()), u"/a/doc.xlf", Task::kMerge);
                   },
                   "xliff2qvr: doc.xlf: not enough memory to merge \"/a/doc.xlf\""},
        ReportCase{"FailureSentenceOfNoMemoryForAMerge",
                   [] { return FailureSentence(u"/a/doc.xlf", Thrown(std::bad_alloc()), u"was not merged.", Task::kMerge); },
                   "Error: not enough memory to merge \"/a/doc.xlf\".\n\ndoc.xlf was not merged."},
        ReportCase{"EmptyArgumentLine", [] { return EmptyArgumentLine(u"qvr2xliff"); },
                   "qvr2xliff: \"\": an empty argument names no file"},
        ReportCase{"UnknownOptionTextEscapesIt", [] { return UnknownOptionText(u"--\x1B[2J\u202E"); },
                   "unknown option --\\x1b[2J\\u202e"},
        ReportCase{"JobCountTextWithoutACount", [] { return JobCountText(u"", false, 1024); },
                   "-j needs a number of documents from 1 to 1024"},
        ReportCase{"JobCountTextQuotesWhatItGot", [] { return JobCountText(u"0x\x1B", true, 1024); },
                   "-j needs a number of documents from 1 to 1024, not \"0x\\x1b\""},
        ReportCase{"RepeatedOptionText", [] { return RepeatedOptionText(u"--document"); },
                   "--document is given twice; it takes one path"},
        ReportCase{"OptionNeedsPathText", [] { return OptionNeedsPathText(u"-o"); }, "-o needs a path"},
        ReportCase{"FolderPathText", [] { return FolderPathText(u"-o", u"out\u202E/"); },
                   "-o \"out\\u202e/\" names a folder; it takes the path of a file"},
        ReportCase{"StandardOutputFailureLineOfAFullDisk",
                   [] { return StandardOutputFailureLine(u"qvr2xliff", ENOSPC); },
                   "qvr2xliff: cannot write the report to standard output: No space left on device"},
        ReportCase{"StandardOutputFailureLineOfAClosedPipe",
                   [] { return StandardOutputFailureLine(u"xliff2qvr", EPIPE); },
                   "xliff2qvr: cannot write the report to standard output: Broken pipe"}),
    test::CaseName());

// These sentences end with a full stop unless they close with a list of segments. The outcome
// picks the verb: kOpenFailed and kHeaderFailed give "could not be read", the other outcomes here
// "was not converted".
INSTANTIATE_TEST_SUITE_P(
    Window, ConvertReports,
    testing::Values(
        ReportCase{"RefusedSentenceOfAnUnreadableDocument",
                   [] { return RefusedSentence(u"manual.qvr", Refused(Outcome::kOpenFailed, u"line 3: \"title\" appears twice")); },
                   "manual.qvr could not be read: line 3: \"title\" appears twice."},
        ReportCase{"RefusedSentenceOfAnUnreadableHeader",
                   [] {
                       return RefusedSentence(u"manual.qvr",
                                              Refused(Outcome::kHeaderFailed, u"line 2: not valid UTF-8 at byte 13"));
                   },
                   "manual.qvr could not be read: line 2: not valid UTF-8 at byte 13."},
        ReportCase{"RefusedSentenceOfANameTooShort",
                   [] {
                       // The reason begins in lower case with "its", since it follows "ab was not
                       // converted:" and refers back to that name. The formatter adds the full
                       // stop, so the reason must not bring one.
                       return RefusedSentence(u"ab", Refused(Outcome::kNoOutputName,
                                                             u"its name \"ab\" is shorter than three characters, so "
                                                             u"no XLIFF name can be made from it"));
                   },
                   "ab was not converted: its name \"ab\" is shorter than three characters, so no XLIFF name can be "
                   "made from it."},
        ReportCase{"RefusedSentenceOfAnOutputThatIsTheDocument",
                   [] {
                       return RefusedSentence(u"doc.xlf", Refused(Outcome::kOutputIsInput,
                                                                  u"its XLIFF file \"/a/doc.xlf\" would replace the "
                                                                  u"document itself"));
                   },
                   "doc.xlf was not converted: its XLIFF file \"/a/doc.xlf\" would replace the document itself."},
        ReportCase{"RefusedSentenceOfACancelledConversion",
                   [] { return RefusedSentence(u"manual.qvr", Refused(Outcome::kCancelled, u"the conversion was cancelled")); },
                   "manual.qvr was not converted: the conversion was cancelled."},
        ReportCase{"RefusedSentenceEscapesNameAndReason",
                   [] {
                       // Both texts hold control characters, so escaping only the name or only the
                       // reason fails the case.
                       return RefusedSentence(u"evil\x1B.qvr",
                                              Refused(Outcome::kOpenFailed, u"unsupported QVR version \"\x1B]0;owned\x07\""));
                   },
                   "evil\\x1b.qvr could not be read: unsupported QVR version \"\\x1b]0;owned\\x07\"."},
        ReportCase{"LeftOutSentenceOfOneSegment",
                   [] { return LeftOutSentence(u"doc.qvr", Converted(u"/a/doc.xlf", 2, NoSource(2, 2))); },
                   "doc.qvr was converted to doc.xlf, but segment 2 could not be read and was left out: line 5: no "
                   "\"source\" line."},
        ReportCase{"LeftOutSentenceOfSeveralSegments",
                   [] {
                       // NoSource makes unbroken runs, so segments 1 and 3 are taken from two runs
                       // of one. With more than one segment the reasons move to a list below the
                       // sentence, while a single reason stays inside it.
                       return LeftOutSentence(u"doc.qvr", Converted(u"/a/doc.xlf", 1, {NoSource(1, 1)[0], NoSource(3, 3)[0]}));
                   },
                   "doc.qvr was converted to doc.xlf, but 2 segments could not be read and were left out:\n" +
                       NoSourceLines("", 1, 1) + "\n" + NoSourceLines("", 3, 3)},
        ReportCase{"LeftOutSentenceNamesTheFirstTwenty",
                   [] { return LeftOutSentence(u"doc.qvr", Converted(u"/a/doc.xlf", 0, NoSource(1, 25))); },
                   "doc.qvr was converted to doc.xlf, but 25 segments could not be read and were left out:\n" +
                       NoSourceLines("", 1, 20) + "\nand 5 more"}),
    test::CaseName());

// The pieces both front ends build their failure messages from.
INSTANTIATE_TEST_SUITE_P(
    Shared, ConvertReports,
    testing::Values(
        ReportCase{"ErrorDescriptionOfASystemError", [] { return ErrorDescription(DiskFull(), u"/home/ann/manual.qvr"); },
                   "cannot write \"/home/ann/manual.xlf\": No space left on device"},
        ReportCase{"ErrorDescriptionOfOurOwnError",
                   [] {
                       // A runtime_error carries no system error number, so nothing is added to
                       // its text.
                       return ErrorDescription(Thrown(std::runtime_error("its XLIFF file \"/a/doc.xlf\" would replace "
                                                                         "the document itself; nothing was replaced")),
                                               u"/a/doc.qvr");
                   },
                   "its XLIFF file \"/a/doc.xlf\" would replace the document itself; nothing was replaced"},
        ReportCase{"ErrorDescriptionOfNoMemory",
                   [] { return ErrorDescription(Thrown(std::bad_alloc()), u"/home/ann/caf\xDCE9.qvr"); },
                   "not enough memory to convert \"/home/ann/caf\\xe9.qvr\""},
        ReportCase{"ErrorDescriptionOfWhatIsNoException", [] { return ErrorDescription(Thrown(42), u"/a/doc.qvr"); },
                   "an unknown failure"},
        ReportCase{"ErrorDescriptionEscapesItsText",
                   [] { return ErrorDescription(Thrown(std::runtime_error("bad \x1B[2J \xFF")), u"/a/doc.qvr"); },
                   "bad \\x1b[2J \xEF\xBF\xBD"},
        ReportCase{"ErrorNumberOfASystemError", [] { return DecimalText(ErrorNumber(DiskFull())); },
                   std::to_string(ENOSPC)},
        ReportCase{"ErrorNumberOfAnyOtherError",
                   [] { return DecimalText(ErrorNumber(Thrown(std::runtime_error("x")))); }, "0"},
        ReportCase{"FailureSentenceOfASystemError",
                   [] {
                       // The error gives the first paragraph, with its number after "Error", or
                       // "Error:" alone when it has none, as for bad_alloc. The second joins the
                       // file's name to the outcome. NotConvertedOutcome turns manual.qvr into
                       // manual.xlf for that; from "/a/de", whose name is too short for an output
                       // name, it speaks of "any earlier output" instead.
                       return FailureSentence(u"/home/ann/manual.qvr", DiskFull(),
                                              NotConvertedOutcome(u"/home/ann/manual.qvr"));
                   },
                   "Error " + std::to_string(ENOSPC) +
                       ": cannot write \"/home/ann/manual.xlf\": No space left on device.\n\n"
                       "manual.qvr was not converted; any earlier manual.xlf is as it was."},
        ReportCase{"FailureSentenceOfAnErrorWithoutNumber",
                   [] { return FailureSentence(u"/a/b\x1B.xlf", Thrown(std::bad_alloc()), u"was not merged."); },
                   "Error: not enough memory to convert \"/a/b\\x1b.xlf\".\n\n"
                   "b\\x1b.xlf was not merged."},
        ReportCase{"NotConvertedOutcomeWithoutOutputPath", [] { return NotConvertedOutcome(u"/a/de"); },
                   "was not converted; any earlier output is as it was."},
        ReportCase{"AmbiguousNameSentence", [] { return AmbiguousNameSentence(u"/a/caf\uFFFD.qvr"); },
                   "caf\xEF\xBF\xBD.qvr was not converted: more than one file in its folder shows as this name, "
                   "since their names are not valid UTF-8; rename the one you mean."},
        ReportCase{"FolderNotOpenedSentenceEscapesThePath",
                   [] { return FolderNotOpenedSentence(u"/home/ann/jobs\x1b"); },
                   "The folder \"/home/ann/jobs\\x1b\" could not be opened: the desktop has no program for folders."},
        ReportCase{"FileNameOfAPath", [] { return std::u16string(FileName(u"/home/ann/manual.qvr")); }, "manual.qvr"},
        ReportCase{"FileNameOfAName", [] { return std::u16string(FileName(u"manual.qvr")); }, "manual.qvr"},
        ReportCase{"FileNameOfAFolderPath", [] { return std::u16string(FileName(u"/home/ann/")); }, "/home/ann/"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
