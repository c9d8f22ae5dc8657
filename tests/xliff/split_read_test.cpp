// The split read against the one-thread read: for every kind of place a cut
// can fall (between units, in groups, in a second file, next to comments,
// CDATA sections and processing instructions that hold "<trans-unit", in a
// unit, an element passed over or an attribute value), the same files and
// units, field by field, and the same result, refusals word for word; and
// the files it must leave to one thread go there.
#include <gtest/gtest.h>

#include <string>

#include "base/Cores.h"
#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"
#include "xliff/SplitRead.h"
#include "xliff/XliffReader.h"

namespace morbanek {
namespace {

using xliff_detail::ReadXliffBytesSplit;
using xliff_detail::SplitOptions;
using xliff_detail::SplitReport;

// RecordingHandler's record, with what it leaves out of its lines.
class FullRecord final : public test::RecordingHandler {
public:
    // Writes its lines before the base call, because that call receives the unit by move and may
    // leave its strings empty. The base class then adds its own record of the same unit, so each
    // unit's layout and bytes stand just ahead of its usual lines.
    bool OnUnit(XliffUnit&& unit) override {
        // Contents without kept bytes print as none, while kept but empty ones print as a pair of
        // quotes, so the comparison tells the two apart. The two layouts go in as the numbers of
        // their enum values.
        text += "  layout " + std::to_string(static_cast<int>(unit.sourceLayout)) + " " +
                std::to_string(static_cast<int>(unit.targetLayout)) + (unit.tooManyElements ? " too many" : "") + "\n" +
                "  bytes " + (unit.sourceXml ? "\"" + *unit.sourceXml + "\"" : "none") + " " +
                (unit.targetXml ? "\"" + *unit.targetXml + "\"" : "none") + "\n";
        return RecordingHandler::OnUnit(std::move(unit));
    }
};

// Makes the expected text: what the handler saw, then the result with its line and column. With
// the position in the text, a refusal with the right words at the wrong place still fails the
// comparison.
std::string Serial(std::string_view bytes, int stopAfterUnits, int stopAtFile) {
    FullRecord handler;
    handler.stopAfterUnits = stopAfterUnits;
    handler.stopAtFile = stopAtFile;
    const XliffResult result = ReadXliffBytes(bytes, handler);
    return handler.Text() + test::Show(result) + " at " + std::to_string(result.line) + ":" +
           std::to_string(result.column) + "\n";
}

// Builds its text in the same form as Serial, since the tests compare the two strings whole. A
// change to the form of one must be made in the other, and in ReadFile below.
std::string Split(std::string_view bytes, int stopAfterUnits, int stopAtFile, const SplitOptions& options) {
    FullRecord handler;
    handler.stopAfterUnits = stopAfterUnits;
    handler.stopAtFile = stopAtFile;
    const XliffResult result = ReadXliffBytesSplit(bytes, handler, options);
    return handler.Text() + test::Show(result) + " at " + std::to_string(result.line) + ":" +
           std::to_string(result.column) + "\n";
}

// Cases edit these lines with Replace, looking for UTF-8, for the start of the xliff tag and for a
// quote followed by a blank. If such a text went away, Replace would change nothing and the case
// would quietly read a plain file. The declaration must also stay alone on the first line, because
// NoDeclaration cuts through the first line feed.
const std::string kOpen12 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xliff version=\"1.1\" xmlns=\"urn:oasis:names:tc:xliff:document:1.1\">\n"
                          "<file original=\"a.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"x\">\n"
                          "<body>\n";
// NotXliff renames the root here and in kOpen12 alike, so that its file stays well formed and only
// the name of the root is wrong.
const std::string kClose12 = "</body>\n</file>\n</xliff>\n";

// The number stands in the id, the source and the target, so a unit lost, doubled or out of order
// shows in the record. The text OK and the end tag of g occur once each, which lets a case break a
// unit in one known place with Replace. What is passed as inside lands after the target, still
// within the unit.
std::string Unit12(int id, const std::string& inside = "") {
    const std::string n = std::to_string(id);
    return "<trans-unit id=\"" + n + "\"><source>Press <g id=\"b\">OK</g> " + n +
           "</source>\n  <target state=\"translated\">Dr&#252;cken <x id=\"br\"/> " + n + "</target>" + inside +
           "</trans-unit>\n";
}

// Both ends are included: Units12(3, 5) gives units 3, 4 and 5. A from greater than to gives an
// empty string.
std::string Units12(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += Unit12(i);
    return out;
}

// What the report must say when the file is cut at every unit: kSplits for more than two pieces
// and no way back, kFallsBack for pieces that were begun and then given up, kOneThread for no
// pieces at all. The units and the result must equal the one-thread read in all three.
enum class Expect { kSplits, kFallsBack, kOneThread };

struct SplitCase {
    const char* name;
    std::string xliff;
    Expect expect;
    // Both stops go unchanged to the handlers of both reads; -1 is what the cases that ask for no
    // stop leave here.
    int stopAfterUnits = -1;
    int stopAtFile = -1;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name. Without it a
    // failure would print the raw bytes of the struct.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitRead : public testing::TestWithParam<SplitCase> {};

// Compares six split reads, three piece sizes on two thread counts, with one record of the
// one-thread read made before the loops. The report is checked only for the smallest size, but the
// text is compared for all six.
TEST_P(SplitRead, HandsOutWhatTheOneThreadReadHandsOut) {
    const SplitCase& c = GetParam();
    const std::string expected = Serial(c.xliff, c.stopAfterUnits, c.stopAtFile);
    // A Unit12 with a one-digit number is 140 bytes long, so 90 is less than one unit and 700 is
    // the length of five. The cuts therefore fall in different places for the same file.
    for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{90}, std::size_t{700}}) {
        // The run with one thread has to go through the pieces as well: the checks of
        // report.pieces below hold for it just as for three threads.
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE("pieces of " + std::to_string(pieceBytes) + " bytes on " + std::to_string(threads) +
                         " threads");
            SplitReport report;
            SplitOptions options;
            options.threads = threads;
            options.pieceBytes = pieceBytes;
            // 1 MiB is more than the whole of the longest file in this suite, TooManyElements,
            // which stays under 200 KB.
            options.mostPieceBytes = 1 << 20;
            options.report = &report;
            EXPECT_EQ(Split(c.xliff, c.stopAfterUnits, c.stopAtFile, options), expected);
            if (pieceBytes > 1) continue;  // cut at every unit, it shows what the file makes the read do
            switch (c.expect) {
                case Expect::kSplits:
                    EXPECT_GT(report.pieces, 2u);
                    EXPECT_FALSE(report.fellBack);
                    break;
                case Expect::kFallsBack:
                    // Pieces must have been begun before the fall back, or the case would show
                    // nothing about giving them up. The one-thread record holds each unit once, so
                    // a fall back that handed out a unit twice would already have failed the
                    // comparison above.
                    EXPECT_GT(report.pieces, 2u);
                    EXPECT_TRUE(report.fellBack);
                    break;
                case Expect::kOneThread: EXPECT_EQ(report.pieces, 0u); break;
            }
        }
    }
}

// Replaces every occurrence, going from left to right, and returns the text unchanged if there is
// none. The text looked for must not be empty: an empty one is found at every place, and with a
// replacement that is not empty the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. DocumentType needs this: it replaces the start
    // of the xliff tag with a document type followed by that same start, which would otherwise be
    // found again without end. The same holds for turning LF into CRLF.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The target gets 10001 empty elements, with the ids 0 to 10000. The unit is well formed however
// long it is, so its case expects the pieces to be kept.
std::string ManyElements() {
    std::string target;
    for (int i = 0; i < 10001; ++i) target += "<x id=\"" + std::to_string(i) + "\"/>";
    return "<trans-unit id=\"big\"><source>a</source><target>" + target + "</target></trans-unit>\n";
}

// Unit starts in comments, CDATA sections and processing instructions are no reason to fall back;
// those in an attribute value, in another unit, in bin-unit or after the root are. Files refused
// for an entity, a wrong end tag or a missing end also fall back, and must then give the
// one-thread read's message and position. A document type, another encoding or a comment without
// its end keeps the file from being cut at all. The element trans-unitx guards against taking a
// longer name for a unit.
INSTANTIATE_TEST_SUITE_P(
    Cuts, SplitRead,
    testing::Values(
        SplitCase{"FlatUnits", kOpen12 + Units12(1, 8) + kClose12, Expect::kSplits},
        SplitCase{"EmptyUnitsWithoutWhiteSpace",
                  kOpen12 + "<trans-unit id=\"1\"/><trans-unit id=\"2\"/><trans-unit/><trans-unitx/>" + Units12(3, 5) + kClose12,
                  Expect::kSplits},
        SplitCase{"Groups",
                  kOpen12 + Units12(1, 2) + "<group xml:space=\"preserve\">\n" + Units12(3, 4) + "<group>" + Units12(5, 6) +
                      "</group>" + Units12(7, 7) + "</group>\n" + Units12(8, 9) + kClose12,
                  Expect::kSplits},
        SplitCase{"SecondFile",
                  kOpen12 + Units12(1, 3) + "</body></file>\n<file original=\"a.qvr\" target-language=\"de\">\n<body>" +
                      Units12(4, 6) + kClose12,
                  Expect::kSplits},
        SplitCase{"SecondFileStopped",
                  kOpen12 + Units12(1, 3) + "</body></file>\n<file original=\"b.qvr\">\n<body>" + Units12(4, 6) + kClose12,
                  Expect::kSplits, -1, 2},
        SplitCase{"StoppedAtAUnit", kOpen12 + Units12(1, 8) + kClose12, Expect::kSplits, 5},
        SplitCase{"CommentsCdataAndInstructionsHoldingUnits",
                  kOpen12 + Units12(1, 2) + "<!-- <trans-unit id=\"c\"> <? -->\n<?pi <trans-unit id=\"p\"> <!-- ?>" +
                      Units12(3, 4) + "<trans-unit id=\"d\"><source><![CDATA[<trans-unit id=\"e\"> <!-- ]]></source>"
                      "</trans-unit>\n<!---->" + Units12(5, 6) + kClose12,
                  Expect::kSplits},
        SplitCase{"StartTagsOverLines",
                  Replace(kOpen12, "\" ", "\"\r\n   ") + Replace(Units12(1, 4), "\n", "\r\n") +
                      Replace(Units12(5, 6), "\n", "\r") + kClose12,
                  Expect::kSplits},
        SplitCase{"ByteOrderMark", "\xEF\xBB\xBF" + kOpen12 + Units12(1, 4) + kClose12, Expect::kSplits},
        SplitCase{"NoDeclaration", kOpen12.substr(kOpen12.find('\n') + 1) + Units12(1, 4) + kClose12, Expect::kSplits},
        SplitCase{"DefaultNamespaceChangedInAGroup",
                  kOpen12 + Units12(1, 2) + "<group xmlns=\"urn:other\">" + Units12(3, 4) + "</group>" + Units12(5, 6) + kClose12,
                  Expect::kFallsBack},
        SplitCase{"TooManyElements", kOpen12 + Units12(1, 2) + ManyElements() + Units12(3, 4) + kClose12, Expect::kSplits},
        SplitCase{"UndefinedEntity", kOpen12 + Units12(1, 3) + Replace(Unit12(4), "OK", "&nbsp;") + Units12(5, 6) + kClose12,
                  Expect::kFallsBack},
        SplitCase{"MismatchedEndTag", kOpen12 + Units12(1, 3) + Replace(Unit12(4), "</g>", "</b>") + Units12(5, 6) + kClose12,
                  Expect::kFallsBack},
        SplitCase{"UnitInAnAttributeValue",
                  kOpen12 + Units12(1, 2) + Unit12(3, "<note from=\"<trans-unit id='9'>\"/>") + Units12(4, 5) + kClose12,
                  Expect::kFallsBack},
        SplitCase{"UnitInsideAUnit", kOpen12 + Units12(1, 2) + Unit12(3, "<trans-unit id=\"9\"/>") + Units12(4, 5) + kClose12,
                  Expect::kFallsBack},
        SplitCase{"UnitInsideAnElementPassedOver",
                  kOpen12 + Units12(1, 2) + "<bin-unit id=\"b\"><trans-unit id=\"9\"/></bin-unit>\n" + Units12(3, 4) + kClose12,
                  Expect::kFallsBack},
        SplitCase{"UnitAfterTheRoot", kOpen12 + Units12(1, 3) + kClose12 + Unit12(9), Expect::kFallsBack},
        SplitCase{"UnitOutsideTheBody", kOpen12 + Units12(1, 3) + "</body>" + Unit12(9) + "</file></xliff>",
                  Expect::kSplits},
        SplitCase{"NotXliff", Replace(kOpen12, "<xliff", "<other") + Units12(1, 3) + Replace(kClose12, "xliff>", "other>"),
                  Expect::kFallsBack},
        SplitCase{"DocumentType",
                  Replace(kOpen12, "<xliff", "<!DOCTYPE xliff [ <!ELEMENT xliff ANY> ]>\n<xliff") + Units12(1, 3) + kClose12,
                  Expect::kOneThread},
        SplitCase{"DeclaredLatin1",
                  Replace(kOpen12, "UTF-8", "ISO-8859-1") + Replace(Units12(1, 3), "Press", "Dr\xFC" "cken") + kClose12,
                  Expect::kOneThread},
        SplitCase{"Utf16", test::Utf16Bytes(Replace(kOpen12, "UTF-8", "UTF-16") + Units12(1, 3) + kClose12, false, true),
                  Expect::kOneThread},
        SplitCase{"CommentWithoutItsEnd", kOpen12 + Units12(1, 3) + "<!-- " + Units12(4, 5), Expect::kOneThread},
        SplitCase{"Truncated", kOpen12 + Units12(1, 4) + "<trans-unit id=\"5\"><source>a", Expect::kFallsBack}),
    test::CaseName());

// Fewer than two pieces: nothing to share.
TEST(SplitReadAlone, ASmallFileIsReadOnOneThread) {
    SplitReport report;
    SplitOptions options;
    options.threads = 3;
    options.report = &report;
    // The piece size is left at its default here. Three units with their opening and closing lines
    // come to less than a kilobyte, which is too little for two pieces, so the report must show
    // none.
    const std::string xliff = kOpen12 + Units12(1, 3) + kClose12;
    EXPECT_EQ(Split(xliff, -1, -1, options), Serial(xliff, -1, -1));
    EXPECT_EQ(report.pieces, 0u);
}

// The cancel is asked before each piece; once it says stop, no unit comes.
class StopAtPiece final : public test::RecordingHandler {
public:
    // Says yes to the first two questions and no from the third on. The count includes the
    // question that was refused.
    bool KeepReading() override { return ++asked < 3; }
    int asked = 0;
};

TEST(SplitReadAlone, StopsBeforeThePieceKeepReadingRefuses) {
    StopAtPiece handler;
    SplitOptions options;
    options.threads = 2;
    options.pieceBytes = 1;
    // The joined string is a temporary that lives until the call returns, so the bytes stay valid
    // for the whole read, on all its threads.
    const XliffResult result = ReadXliffBytesSplit(kOpen12 + Units12(1, 8) + kClose12, handler, options);
    EXPECT_EQ(result.code, XliffResult::Code::kStopped);
    // Exactly three: two questions answered yes and the one refused. A higher count would mean
    // that the read asked again after it was told to stop.
    EXPECT_EQ(handler.asked, 3);
    EXPECT_EQ(handler.units.size(), 1u);  // the first piece's unit; the second piece's never came
}

}  // namespace
}  // namespace morbanek

namespace morbanek {
namespace {

// Takes the way through the path of a real file, with no options to set, so the reader itself
// decides on pieces and threads. The text has the form that Serial gives.
std::string ReadFile(std::string_view bytes, int stopAfterUnits) {
    test::TempDir dir;
    test::WriteFile(dir.File("big.xlf"), bytes);
    FullRecord handler;
    handler.stopAfterUnits = stopAfterUnits;
    const XliffResult result = ReadXliffFile(dir.File("big.xlf"), handler);
    return handler.Text() + test::Show(result) + " at " + std::to_string(result.line) + ":" +
           std::to_string(result.column) + "\n";
}

// Without the lines of the contents' bytes, which a file read on one
// thread does not keep.
std::string WithoutBytes(const std::string& record) {
    std::string out;
    for (std::size_t at = 0; at < record.size();) {
        // Finds the end of the line, its LF included. Without a last LF, find gives npos and the
        // minimum brings the end back to the size: for "ab" LF "cd" the lines end at 3 and at 5.
        // The loop runs only for a record that is not empty, so the size less one cannot wrap
        // around.
        const std::size_t end = std::min(record.find('\n', at), record.size() - 1) + 1;
        // The eight characters compared are the start of the line that FullRecord::OnUnit writes.
        // A content with a line break in it would leave its rest behind; those of Unit12 have
        // none.
        if (record.compare(at, 8, "  bytes ") != 0) out.append(record, at, end - at);
        at = end;
    }
    return out;
}

// A file past kSplitFrom goes to the threads through its descriptor; one
// that fails near its end is read again from its start.
struct BigCase {
    const char* name;
    // A function that makes the text, called inside the test, so that the table does not hold
    // megabytes for each case.
    test::MadeText xliff;
    Expect expect;
    int stopAfterUnits = -1;
    friend void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }
};

class BigFile : public testing::TestWithParam<BigCase> {};

TEST_P(BigFile, ReadsAsItsBytesReadOnOneThread) {
    const BigCase& c = GetParam();
    const std::string xliff = c.xliff();
    // Stops the test if the made text is too short. Such a file would not go to the threads, and
    // the comparison would pass without having tried them.
    ASSERT_GT(xliff.size(), kSplitFrom);
    // Read from memory, this record has the lines of the contents' bytes, which is why the whole
    // of it can serve for the last comparison below.
    const std::string expected = Serial(xliff, c.stopAfterUnits, -1);
    const std::string got = ReadFile(xliff, c.stopAfterUnits);
    // Compared as a whole: a diff of megabytes takes the test framework minutes.
    EXPECT_TRUE(WithoutBytes(got) == WithoutBytes(expected));
    // Read in pieces, the file keeps every content's bytes.
    if (c.expect == Expect::kSplits && UsableCores() > 1) {
        EXPECT_TRUE(got == expected);
    }
}

// Goes 512 KiB past kSplitFrom, so a file around it meets the test's size check with room to
// spare. The size is looked at before each unit, so the body ends with the first unit that crosses
// the limit.
std::string BigBody() {
    std::string body;
    for (int i = 1; body.size() < kSplitFrom + 512 * 1024; ++i) {
        // Each 500th unit stands in a group with a comment that holds a unit start, so that a long
        // file also has places where a cut would be wrong.
        body += i % 500 == 0 ? "<group>" + Unit12(i) + "<!-- <trans-unit id=\"x\"> -->" + "</group>\n" : Unit12(i);
    }
    return body;
}

// The failing unit is numbered 0, which BigBody does not use as it counts from 1. It stands after
// the whole body, so nearly the entire file has been read when the undefined entity turns up.
INSTANTIATE_TEST_SUITE_P(
    Files, BigFile,
    testing::Values(BigCase{"Whole", [] { return kOpen12 + BigBody() + kClose12; }, Expect::kSplits},
                    BigCase{"StoppedByTheHandler", [] { return kOpen12 + BigBody() + kClose12; }, Expect::kSplits, 20000},
                    BigCase{"FailsNearItsEnd",
                            [] { return kOpen12 + BigBody() + Replace(Unit12(0), "OK", "&nbsp;") + kClose12; },
                            Expect::kFallsBack}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
