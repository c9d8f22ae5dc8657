// Documents that are not what they claim, each converted through the real
// reader: refused with its reason, or converted with the damaged segments
// left out. Either way the document is untouched and a written file parses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvr/QvrDocumentReader.h"
#include "reliability/FaultSupport.h"
#include "support/TestSupport.h"

namespace morbanek::test {
namespace {

using Outcome = ConvertResult::Outcome;
using Code = QvrDocumentReader::Code;

// One row of the table below. `generate` wins over `source` when it is not null, and rows that
// expect a refusal stop at `message`, leaving the later fields at their defaults.
struct BadCase {
    const char* name;
    std::string source;       // a fixture under tests/data/bad, or "" for `generate`
    std::string (*generate)();
    const char* fileName;     // what it is called in the folder
    Outcome outcome;
    ResultCode readerCode;    // for kOpenFailed and kHeaderFailed
    std::string message;      // exact; "$OUT" stands for the output path
    std::int32_t units = 0;   // trans-units written, when converted
    // Segment indexes in the order the result reports them, since the two lists are compared
    // whole.
    std::vector<std::int32_t> leftOut = {};
    std::string mustHold = {};  // bytes the output must hold, when converted
};

const std::string kNotQvr = "not a QVR document (its first line must be \"QVR 1\")";

// 10 << 20 is 10,485,760, so the source text is a single line of that many letters.
std::string TenMegabyteSegment() {
    return "QVR 1\nsource-language: en\n\nsource: " + std::string(10 << 20, 'a') + "\ntarget: b\n";
}

// The line does start with "QVR ", so the row expects an unsupported version and not kNotQvr.
std::string TenMegabyteFirstLine() { return "QVR " + std::string(10 << 20, '7') + "\n\nsource: a\n"; }

std::string BlankLines() {
    std::string blank;
    // Takes three kinds of blank line in turn: i = 0 gives a bare line feed, 1 a space and tab
    // before CR LF, 2 a tab before a line feed.
    for (int i = 0; i < 100000; ++i) blank += i % 3 == 0 ? "\n" : i % 3 == 1 ? " \t\r\n" : "\t\n";
    // The blank run stands before, between and after the segments, 300,000 lines in all, and must
    // add no segment to the two.
    return "QVR 1\nsource-language: en\n" + blank + "source: one\n" + blank + "source: two\ntarget: zwei\n" + blank;
}

// Has neither a source language nor a segment, and its row still expects a conversion, with an
// empty body.
std::string OnlyBlankLines() {
    std::string doc = "QVR 1\n";
    for (int i = 0; i < 100000; ++i) doc += " \n";
    return doc;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadCase's namespace;
// failures then show the row's name instead of the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public testing::TestWithParam<BadCase> {};

// Checks the outcome, the message and the untouched document for every row. A refused row then
// returns early, after checking that nothing was written or shown; the rest compares a converted
// row's result, file and view with each other.
TEST_P(BadInput, IsRefusedOrConvertedAsExpected) {
    const BadCase& c = GetParam();
    TempDir dir;
    const std::string document = dir.File(c.fileName);
    const std::string bytes = c.generate != nullptr ? c.generate() : ReadFixture("bad/" + c.source);
    WriteFile(document, bytes);
    // Taken once the document is written and before the conversion, so any difference later comes
    // from the conversion.
    const FolderPicture before = Picture(dir.path());

    RecordingView view;
    const ConvertResult result = ConvertWithQvrReader(document, view);

    std::string message = c.message;
    // The output path lies in a temporary folder and is known only at run time, so the row holds a
    // marker; 4 is the length of "$OUT".
    if (const auto at = message.find("$OUT"); at != std::string::npos) message.replace(at, 4, U8(result.outputPath));
    // Stops the test on a mismatch, because the checks below are chosen by the expected outcome
    // and would read an output that may not exist.
    ASSERT_EQ(result.outcome, c.outcome) << U8(result.message);
    EXPECT_EQ(U8(result.message), message);
    EXPECT_EQ(ReadFile(document), bytes) << "the document changed";
    if (c.outcome != Outcome::kConverted) {
        // With kOutputIsInput no reader has failed, so the code must be kSuccess whatever the row
        // says.
        EXPECT_EQ(result.readerCode, c.outcome == Outcome::kOutputIsInput ? kSuccess : c.readerCode);
        // A refusal must leave the view's earlier content alone.
        EXPECT_EQ(view.clears, 0);
        EXPECT_EQ(Compare(before, Picture(dir.path())), "");
        return;
    }
    EXPECT_EQ(result.unitsWritten, c.units);
    std::vector<std::int32_t> leftOut;
    for (const LeftOutSegment& segment : result.leftOut) {
        leftOut.push_back(segment.index);
        EXPECT_FALSE(segment.reason.empty()) << "segment " << segment.index << " left out without a reason";
    }
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(dir.Entries().size(), 2u) << "a file besides the document and its output";
    const std::string xliff = ReadFile(U8(result.outputPath));
    EXPECT_EQ(XmlProblem(xliff), "");
    // The file starts with three bytes that the view's text lacks, the length of a UTF-8 byte
    // order mark. substr throws if the file is shorter than that.
    EXPECT_EQ(xliff.substr(3), view.Text()) << "the file and the view differ";
    std::size_t units = 0;
    // The trailing space limits the count to opening tags that carry attributes. Counting in the
    // file checks it apart from the unitsWritten the result claims.
    for (std::size_t at = xliff.find("<trans-unit "); at != std::string::npos; at = xliff.find("<trans-unit ", at + 1)) {
        ++units;
    }
    EXPECT_EQ(units, static_cast<std::size_t>(c.units));
    // Ids follow the document's segment indexes and are not closed up: with segment 2 of three
    // left out, the file holds ids 1 and 3.
    for (const std::int32_t index : c.leftOut) {
        EXPECT_EQ(xliff.find("<trans-unit id=\"" + std::to_string(index) + "\">"), std::string::npos)
            << "segment " << index << " is in the file";
    }
    EXPECT_NE(xliff.find(c.mustHold), std::string::npos) << "the output lacks " << c.mustHold;
}

// U+FFFD in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// The 0 given as reader code in converted rows is a filler that the test does not compare. The
// function at the end turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Reliability, BadInput,
    testing::Values(
        BadCase{"EmptyFile", "empty.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed, Code::kNotQvr, kNotQvr},
        BadCase{"NulBytes", "nul-bytes.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed, Code::kNotQvr, kNotQvr},
        // NUL is valid UTF-8 but no character of XML: it becomes U+FFFD.
        BadCase{"NulInASegment", "nul-in-segment.qvr", nullptr, "doc.qvr", Outcome::kConverted, 0, "", 1, {},
                "<source>a" + kReplacement + "b</source>"},
        BadCase{"OnlyAUtf8ByteOrderMark", "only-utf8-bom.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed,
                Code::kNotQvr, kNotQvr},
        BadCase{"OnlyAUtf16LEByteOrderMark", "only-utf16le-bom.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed,
                Code::kNotQvr, kNotQvr},
        BadCase{"OnlyAUtf16BEByteOrderMark", "only-utf16be-bom.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed,
                Code::kNotQvr, kNotQvr},
        BadCase{"Utf16WithoutByteOrderMark", "utf16-without-bom.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed,
                Code::kNotQvr, kNotQvr},
        // The lone last byte belongs to the last segment, which alone is lost.
        BadCase{"Utf16OddLengthInASegment", "utf16-odd-in-segment.qvr", nullptr, "doc.qvr", Outcome::kConverted,
                0, "", 1, {2}, "<source>a</source>"},
        BadCase{"Utf16OddLengthInTheHeader", "utf16-odd-in-header.qvr", nullptr, "doc.qvr",
                Outcome::kHeaderFailed, Code::kHeaderEncoding, "line 2: not valid UTF-16 at byte 30"},
        BadCase{"TenMegabyteLine", "", TenMegabyteSegment, "doc.qvr", Outcome::kConverted, 0, "", 1, {},
                "<source>aaaaaaaa"},
        // The message quotes only the start of a long version.
        BadCase{"TenMegabyteFirstLine", "", TenMegabyteFirstLine, "doc.qvr", Outcome::kOpenFailed,
                Code::kUnsupportedVersion,
                "unsupported QVR version \"" + std::string(40, '7') + "\xE2\x80\xA6\""},
        BadCase{"HundredThousandBlankLines", "", BlankLines, "doc.qvr", Outcome::kConverted, 0, "", 2, {},
                "<trans-unit id=\"2\">"},
        BadCase{"OnlyBlankLines", "", OnlyBlankLines, "doc.qvr", Outcome::kConverted, 0, "", 0, {}, "<body>\r\n  </body>"},
        BadCase{"InvalidUtf8InTheFirstLine", "bad-utf8-first-line.qvr", nullptr, "doc.qvr",
                Outcome::kOpenFailed, Code::kHeaderEncoding, "line 1: not valid UTF-8 at byte 5"},
        BadCase{"InvalidUtf8InTheHeader", "bad-utf8-header.qvr", nullptr, "doc.qvr", Outcome::kHeaderFailed,
                Code::kHeaderEncoding, "line 3: not valid UTF-8 at byte 36"},
        BadCase{"InvalidUtf8InOneSegment", "bad-utf8-segment.qvr", nullptr, "doc.qvr", Outcome::kConverted, 0,
                "", 2, {2}, "<trans-unit id=\"3\">"},
        BadCase{"Latin1Document", "latin1.qvr", nullptr, "doc.qvr", Outcome::kConverted, 0, "", 0, {1},
                "<body>\r\n  </body>"},
        BadCase{"Version2", "version-2.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed, Code::kUnsupportedVersion,
                "unsupported QVR version \"2\""},
        BadCase{"XliffFileNamedQvr", "really-xliff.qvr", nullptr, "doc.qvr", Outcome::kOpenFailed, Code::kNotQvr,
                kNotQvr},
        // Its own output path: refused before anything is read.
        BadCase{"XliffFileNamedXlf", "really-xliff.xlf", nullptr, "doc.xlf", Outcome::kOutputIsInput, 0,
                "its XLIFF file \"$OUT\" would replace the document itself"}),
    [](const testing::TestParamInfo<BadCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace morbanek::test
