// The XLIFF 2 reader's split read against its one-thread read: for every
// kind of place a cut before <unit> can fall (between units, in groups, in
// a second file, next to comments, CDATA sections and processing
// instructions that hold "<unit", inside modules and notes), and on random
// files, the same files and units, field by field, and the same result;
// every rule it refuses, refused word for word at the same line and column,
// where the rule spans pieces too.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"
#include "xliff/SplitRead.h"
#include "xliff2/Xliff2Reader.h"
#include "xliff2/Xliff2Split.h"

namespace morbanek {
namespace {

using xliff_detail::SplitOptions;
using xliff_detail::SplitReport;
using xliff2_detail::ReadXliff2BytesSplit;

// RecordingHandler's record, with what it leaves out of its lines.
class FullRecord20 final : public test::RecordingHandler {
public:
    // Writes the fields the base class's record leaves out ahead of the base's own lines for the
    // same unit. A difference between the two reads in any of these fields then shows up as a
    // difference in text.
    bool OnUnit(TranslatedUnit&& unit) override {
        // An absent value has its own mark: a missing subState gives "-", and missing bytes give
        // none without quotes, while empty bytes give a pair of quotes. A read that hands out an
        // empty string where the other hands out nothing is therefore told apart.
        text += "  layout " + std::to_string(static_cast<int>(unit.sourceLayout)) + " " +
                std::to_string(static_cast<int>(unit.targetLayout)) + (unit.tooManyElements ? " too many" : "") +
                " subState " + (unit.subState ? test::U8(*unit.subState) : "-") + " left out \"" +
                test::U8(unit.targetLeftOut) + "\"\n  bytes " +
                (unit.sourceXml ? "\"" + *unit.sourceXml + "\"" : "none") + " " +
                (unit.targetXml ? "\"" + *unit.targetXml + "\"" : "none") + "\n";
        // The unit is given away here, so everything read from it has to be written before this
        // call.
        return RecordingHandler::OnUnit(std::move(unit));
    }
};

// Joins all a read handed out with its result, line and column into one string, so a single text
// comparison covers the units, the message and the place of a refusal.
std::string Shown(const FullRecord20& handler, const TranslatedResult& result) {
    return handler.Text() + test::Show(result) + " at " + std::to_string(result.line) + ":" +
           std::to_string(result.column) + "\n";
}

// The expected side of every comparison. The stops go to the handler, not to the reader, so both
// reads meet the same answers from it; -1 is what cases pass that ask for no stop.
std::string Serial20(std::string_view bytes, int stopAfterUnits = -1, int stopAtFile = -1) {
    FullRecord20 handler;
    handler.stopAfterUnits = stopAfterUnits;
    handler.stopAtFile = stopAtFile;
    const TranslatedResult result = ReadXliff2Bytes(bytes, handler);
    return Shown(handler, result);
}

// Differs from Serial20 only in the reader it calls. Keep the two alike in everything else, or a
// difference in their texts no longer speaks of the split read alone.
std::string Split20(std::string_view bytes, const SplitOptions& options, int stopAfterUnits = -1, int stopAtFile = -1) {
    FullRecord20 handler;
    handler.stopAfterUnits = stopAfterUnits;
    handler.stopAtFile = stopAtFile;
    const TranslatedResult result = ReadXliff2BytesSplit(bytes, handler, options);
    return Shown(handler, result);
}

const std::string kHead20 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" "
                          "trgLang=\"de\"\n   xmlns:mda=\"urn:oasis:names:tc:xliff:metadata:2.0\">\n"
                          "<file id=\"f1\" original=\"a.qvr\">\n";
// Closes one file and the root. A case with a second file has to close the first one itself, and
// groups must be closed before this is added.
const std::string kTail20 = "</file>\n</xliff>\n";

// A unit with codes, their data and a state. The id is repeated at the end of both texts, so
// contents that land in the wrong unit are noticed, and the target holds a character reference, so
// its bytes differ from its text. What is given as inside comes right after the start tag, before
// the data.
std::string Unit20(const std::string& id, const std::string& inside = "") {
    return "<unit id=\"" + id + "\">" + inside +
           "<originalData><data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data></originalData>\n"
           "  <segment state=\"translated\" subState=\"morbanek:t\"><source>Press <pc id=\"1\" dataRefStart=\"d1\" "
           "dataRefEnd=\"d2\">OK</pc> " + id + "</source>\n  <target>Dr&#252;cken <pc id=\"1\" dataRefStart=\"d1\" "
           "dataRefEnd=\"d2\">OK</pc> " + id + "</target></segment></unit>\n";
}

// A unit without codes, data or state. With an id of one digit it is 86 bytes long, which matters
// for the piece sizes the cases are read with.
std::string Plain20(const std::string& id) {
    return "<unit id=\"" + id + "\"><segment><source>a &amp; " + id + "</source><target>b " + id +
           "</target></segment></unit>\n";
}

// Both ends are included, and even numbers are plain: Units20(1, 4) gives 1 and 3 with codes, 2
// and 4 without. Neighbouring units thus differ in kind, and a second call with the same range
// repeats the same ids.
std::string Units20(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += (i % 2 == 0 ? Plain20(std::to_string(i)) : Unit20(std::to_string(i)));
    return out;
}

// Replaces every occurrence, and returns the text unchanged when there is none. The text searched
// for must not be empty, as an empty one would be found again at each step and the loop would not
// end.
std::string Replace20(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text. When "\n" becomes "\r\n", starting again at the
    // same place would find the new "\n" and never finish.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// What the split read's report must say, apart from what it hands out: the pieces were used, or
// they were cut and then given up for a fallback, or nothing was cut at all.
enum class Expect20 { kSplits, kFallsBack, kOneThread };

// The expectation concerns only the report; the output is compared with the one-thread read
// whatever it says. The stops come last and default to -1, so only the cases that stop early need
// to name them.
struct SplitCase20 {
    const char* name;
    std::string xliff;
    Expect20 expect;
    int stopAfterUnits = -1;
    int stopAtFile = -1;
    // Found by the test library when it prints a parameter. Only the name is shown, which keeps
    // whole XLIFF files out of the test listing and the failure messages.
    friend void PrintTo(const SplitCase20& c, std::ostream* os) { *os << c.name; }
};

// Reads the file once on one thread, then six times split, over three piece sizes and two thread
// counts. All six must give the same text as the first.
void ExpectSameAsSerial(const std::string& xliff, Expect20 expect, int stopAfterUnits = -1, int stopAtFile = -1) {
    const std::string expected = Serial20(xliff, stopAfterUnits, stopAtFile);
    // A plain unit of these cases fits in 90 bytes, while one with codes is several times longer
    // and 700 bytes hold one of each. The sizes thus range from a cut at every unit to pieces of
    // more than one unit.
    for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{90}, std::size_t{700}}) {
        // One thread tries the cutting and joining without anything running side by side; three
        // add pieces that may finish out of order.
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE("pieces of " + std::to_string(pieceBytes) + " bytes on " + std::to_string(threads) +
                         " threads");
            // A fresh report for each run, so that no count or flag of the run before can satisfy
            // the checks below. It has to outlive the read, since the options hold only its
            // address.
            SplitReport report;
            SplitOptions options;
            options.threads = threads;
            options.pieceBytes = pieceBytes;
            // 1,048,576 bytes, far more than any of the case files, so the piece size set above is
            // what varies between the runs.
            options.mostPieceBytes = 1 << 20;
            options.report = &report;
            // Comparing the difference with an empty text, not the two long records with each
            // other, makes a failure show just where they part.
            EXPECT_EQ(test::Diff(expected, Split20(xliff, options, stopAfterUnits, stopAtFile)), "");
            if (pieceBytes > 1) continue;  // cut at every unit, it shows what the file makes the read do
            switch (expect) {
                case Expect20::kSplits:
                    // At least three pieces means at least two cuts, so some piece holds neither
                    // the start nor the end of the file. A file with a single cut would not try
                    // that.
                    EXPECT_GT(report.pieces, 2u);
                    EXPECT_FALSE(report.fellBack);
                    break;
                case Expect20::kFallsBack:
                    // The pieces are checked here too: the file must have been cut before the read
                    // fell back. Without this, a file that was never split could pass as a
                    // fallback.
                    EXPECT_GT(report.pieces, 2u);
                    EXPECT_TRUE(report.fellBack);
                    break;
                // No pieces, unlike a fallback: such a file is turned down for splitting before
                // any cut is made.
                case Expect20::kOneThread: EXPECT_EQ(report.pieces, 0u); break;
            }
        }
    }
}

// Holds no state; it only ties the cases to the test below.
class Xliff2SplitRead : public testing::TestWithParam<SplitCase20> {};

TEST_P(Xliff2SplitRead, HandsOutWhatTheOneThreadReadHandsOut) {
    const SplitCase20& c = GetParam();
    ExpectSameAsSerial(c.xliff, c.expect, c.stopAfterUnits, c.stopAtFile);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// StoppedAtAUnit stops at 5 of 8 units: whatever pieces lie beyond, no later unit may reach the
// handler. Lookalikes such as <unitx/>, or "<unit" in a comment, must not disturb a split, while a
// real <unit> inside a unit or module makes the read fall back. The refused files fall back too,
// and so must give the one-thread read's message, line and column.
INSTANTIATE_TEST_SUITE_P(
    Cuts, Xliff2SplitRead,
    testing::Values(
        SplitCase20{"FlatUnits", kHead20 + Units20(1, 8) + kTail20, Expect20::kSplits},
        SplitCase20{"EmptyUnitsAndLookalikes",
                  kHead20 + "<unit id=\"a\"/><unit id=\"b\"></unit><unitx/>" + Units20(3, 5) + kTail20, Expect20::kSplits},
        SplitCase20{"Groups",
                  kHead20 + Units20(1, 2) + "<group id=\"g1\" xml:space=\"preserve\">\n" + Units20(3, 4) +
                      "<group id=\"g2\">" + Units20(5, 6) + "</group>" + Units20(7, 7) + "</group>\n" + Units20(8, 9) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"SecondFileWithTheSameUnitIds",
                  kHead20 + Units20(1, 3) + "</file>\n<file id=\"f2\" original=\"b.qvr\">\n" + Units20(1, 3) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"SecondFileStopped", kHead20 + Units20(1, 3) + "</file>\n<file id=\"f2\">\n" + Units20(4, 6) + kTail20,
                  Expect20::kSplits, -1, 2},
        SplitCase20{"StoppedAtAUnit", kHead20 + Units20(1, 8) + kTail20, Expect20::kSplits, 5},
        SplitCase20{"FileNotesAndModulesBeforeUnits",
                  kHead20 + "<notes><note>Title</note></notes><mda:metadata><mda:metaGroup><mda:meta type=\"x\">"
                          "&lt;unit</mda:meta></mda:metaGroup></mda:metadata>\n" +
                      Units20(1, 4) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"CommentsCdataAndInstructionsHoldingUnits",
                  kHead20 + Units20(1, 2) + "<!-- <unit id=\"c\"> <? -->\n<?pi <unit id=\"p\"> <!-- ?>" + Units20(3, 4) +
                      "<unit id=\"d\"><segment><source><![CDATA[<unit id=\"e\"> <!-- ]]></source></segment></unit>\n"
                      "<!---->" + Units20(5, 6) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"SegmentsIgnorablesMarksAndNotes",
                  kHead20 + Units20(1, 2) +
                      "<unit id=\"m\"><notes><note>n</note></notes><segment id=\"s1\" state=\"final\"><source>A "
                      "<mrk id=\"m1\" type=\"term\">term</mrk>.</source><target order=\"1\">B <sm id=\"m2\"/>x<em "
                      "startRef=\"m2\"/>.</target></segment><ignorable><source> </source></ignorable><segment "
                      "state=\"initial\"><source>C</source><target></target></segment></unit>\n" +
                      Units20(3, 4) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"StartTagsOverLines",
                  Replace20(kHead20, "\" ", "\"\r\n   ") + Replace20(Units20(1, 4), "\n", "\r\n") +
                      Replace20(Units20(5, 6), "\n", "\r") + kTail20,
                  Expect20::kSplits},
        SplitCase20{"ByteOrderMark", "\xEF\xBB\xBF" + kHead20 + Units20(1, 4) + kTail20, Expect20::kSplits},
        SplitCase20{"Version22", Replace20(Replace20(kHead20, "document:2.0", "document:2.2"), "\"2.0\"", "\"2.2\"") +
                                   Units20(1, 4) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"UnitInsideAModule",
                  kHead20 + Units20(1, 2) + "<unit id=\"x\"><mda:metadata><unit id=\"9\"/></mda:metadata>"
                                        "<segment><source>a</source></segment></unit>\n" + Units20(3, 4) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"UnitInsideAUnit", kHead20 + Units20(1, 2) + Unit20("3", "<unit id=\"9\"/>") + Units20(4, 5) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"UnitInAnotherNamespace",
                  kHead20 + Units20(1, 2) + "<mda:metadata><unit xmlns=\"urn:other\" id=\"o\"/></mda:metadata>" +
                      Units20(3, 4) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"UnitAfterTheRoot", kHead20 + Units20(1, 3) + kTail20 + Plain20("9"), Expect20::kFallsBack},
        SplitCase20{"Truncated", kHead20 + Units20(1, 4) + "<unit id=\"5\"><segment><source>a", Expect20::kFallsBack},
        // What the reader refuses, refused as the one-thread read refuses it.
        SplitCase20{"RepeatedUnitIdInAnotherPiece", kHead20 + Units20(1, 6) + Plain20("3") + Units20(7, 8) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"RepeatedUnitIdInOnePiece", kHead20 + Units20(1, 2) + Plain20("9") + Plain20("9") + Units20(3, 4) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"RepeatedGroupIdInAnotherPiece",
                  kHead20 + "<group id=\"g\">" + Units20(1, 3) + "</group>\n<group id=\"h\">" + Units20(4, 5) +
                      "</group>\n<group id=\"g\">" + Units20(6, 7) + "</group>\n" + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"RepeatedFileIdInAnotherPiece",
                  kHead20 + Units20(1, 3) + "</file>\n<file id=\"f1\">\n" + Units20(4, 6) + kTail20, Expect20::kFallsBack},
        SplitCase20{"DataRefToNothing", kHead20 + Units20(1, 3) + Replace20(Unit20("4"), "dataRefEnd=\"d2\">OK</pc> 4</target>",
                                                                    "dataRefEnd=\"d9\">OK</pc> 4</target>") +
                                          Units20(5, 6) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"UnpairedSc",
                  kHead20 + Units20(1, 3) + "<unit id=\"u\"><segment><source>a<sc id=\"1\"/>b</source></segment></unit>\n" +
                      Units20(4, 5) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"StartRefToNothing",
                  kHead20 + Units20(1, 3) + "<unit id=\"u\"><segment><source>a<ec startRef=\"7\"/>b</source></segment>"
                                        "</unit>\n" + Units20(4, 5) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"BadState", kHead20 + Units20(1, 3) + Replace20(Unit20("4"), "\"translated\"", "\"done\"") + Units20(5, 6) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"UndefinedEntity", kHead20 + Units20(1, 3) + Replace20(Plain20("4"), "a &amp;", "a &nbsp;") + Units20(5, 6) + kTail20,
                  Expect20::kFallsBack},
        SplitCase20{"TargetLanguageOfAFileAfterTheFirstPiece",
                  Replace20(kHead20, " trgLang=\"de\"", " trgLang=\"fr-CA\"") + Units20(1, 3) + "</file>\n<file id=\"f2\">\n" +
                      Units20(4, 6) + kTail20,
                  Expect20::kSplits},
        SplitCase20{"DocumentType",
                  Replace20(kHead20, "<xliff", "<!DOCTYPE xliff [ <!ENTITY e \"x\"> ]>\n<xliff") + Units20(1, 3) + kTail20,
                  Expect20::kOneThread},
        SplitCase20{"Utf16", test::Utf16Bytes(Replace20(kHead20, "UTF-8", "UTF-16") + Units20(1, 3) + kTail20, false, true),
                  Expect20::kOneThread}),
    test::CaseName());

// A random XLIFF 2 file, mostly valid, of what tools write: groups, several
// files, segments, ignorables, every kind of code, marks, notes, modules,
// comments and line breaks of every kind; now and then a rule broken.
std::string RandomFile(std::mt19937& random) {
    // Gives 0 to n - 1, so n must be above zero. The generator is held by reference: each draw
    // moves the caller's sequence on, and the next file differs.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string out = kHead20;
    // The count of files starts at 1 because the head has already opened f1, and depth is the
    // number of groups still open. Ordinary unit ids start at 2, which leaves "1" for the
    // deliberate repeats; the first "1" in a file is therefore not yet a repeat.
    int files = 1, depth = 0, unit = 0;
    const int units = 4 + pick(20);
    const char* const breaks[] = {"\n", "\r\n", "\r", " ", ""};
    for (int u = 0; u < units; ++u) {
        // Six of the twelve draws put nothing before the unit. A group's end with no group open,
        // and a new file inside a group, add nothing either.
        switch (pick(12)) {
            case 0:
                // Only six group ids exist, g0 to g5, so a file with several groups may well use
                // one twice.
                out += "<group id=\"g" + std::to_string(pick(6)) + "\">";
                ++depth;
                break;
            case 1:
                if (depth > 0) {
                    out += "</group>";
                    --depth;
                }
                break;
            case 2:
                // Allowed only outside groups, since closing the file inside one would leave the
                // tags crossed and end most reads there as badly formed XML.
                if (depth == 0) out += "</file>\n<file id=\"f" + std::to_string(++files) + "\">";
                break;
            case 3: out += "<!-- <unit id=\"c\"> -->"; break;
            case 4: out += "<notes><note>&lt;unit</note></notes>"; break;
            default: break;
        }
        out += breaks[pick(5)];
        // Ids repeat now and then, which is refused within a file.
        const std::string id = pick(30) == 0 ? "1" : std::to_string(++unit + 1);
        std::string inside;
        // One to three segments. The ids of the codes below are fixed, so two segments of a unit
        // can carry the same code id.
        const int segments = 1 + pick(3);
        for (int s = 0; s < segments; ++s) {
            if (pick(4) == 0) inside += "<ignorable><source> </source></ignorable>";
            // The last entry refers to d9, which no unit here declares; the others use d1 to d3 or
            // no data at all.
            static const char* const sources[] = {
                "a &amp; b", "<pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">x</pc>", "<ph id=\"2\" dataRef=\"d3\"/>",
                "<sc id=\"3\" dataRef=\"d1\" isolated=\"yes\"/>y", "<mrk id=\"m\" type=\"term\">t</mrk>", "",
                "<sm id=\"s\"/>z<em startRef=\"s\"/>", "<ph id=\"4\" dataRef=\"d9\"/>"};
            // The inner draw picks the range: one time in ten all eight sources, otherwise the
            // first seven. The broken reference thus turns up about once in 80 segments, and most
            // files get past it.
            const std::string source = sources[pick(pick(10) == 0 ? 8 : 7)];
            static const char* const states[] = {"", " state=\"initial\"", " state=\"translated\"", " state=\"final\"",
                                                 " state=\"reviewed\" subState=\"morbanek:r\"", " state=\"bad\""};
            // The same two-step draw: the bad state is within reach one time in twenty and then
            // taken one time in six, about once in 120 segments.
            inside += "<segment" + std::string(states[pick(pick(20) == 0 ? 6 : 5)]) + "><source>" + source + "</source>";
            // A third of the segments have no target. The others repeat the source, codes
            // included, or hold a bare "b" that drops any codes.
            if (pick(3) != 0) inside += "<target>" + (pick(2) == 0 ? source : std::string("b")) + "</target>";
            inside += "</segment>";
            inside += breaks[pick(5)];
        }
        // All three data entries are declared whether or not a source uses them, so only d9 can
        // point to nothing.
        out += "<unit id=\"" + id + "\">" +
               (pick(3) == 0 ? "<mda:metadata><mda:metaGroup><mda:meta type=\"a\">b</mda:meta></mda:metaGroup>"
                               "</mda:metadata>" : "") +
               "<originalData><data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data>"
               "<data id=\"d3\">&lt;br/&gt;</data></originalData>" +
               inside + "</unit>" + breaks[pick(5)];
    }
    // Closes the groups still open, so that the tail's end tags match.
    for (; depth > 0; --depth) out += "</group>";
    return out + kTail20;
}

// The seed is fixed, so a run repeats the files of the run before. The report is not asked for: a
// file may split or fall back, and only the output has to agree.
TEST(Xliff2SplitReadRandom, RandomFilesReadAsOnOneThread) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 150; ++i) {
        const std::string xliff = RandomFile(random);
        // Puts the whole file into a failure's message, as a random one has no name to find it by.
        SCOPED_TRACE(xliff);
        const std::string expected = Serial20(xliff);
        SplitOptions options;
        // One to three threads, and pieces of 1 to 400 bytes on the next line, drawn from the same
        // generator as the files: a change in the number of draws changes all later files.
        options.threads = 1 + static_cast<unsigned>(random() % 3);
        options.pieceBytes = 1 + random() % 400;
        EXPECT_EQ(test::Diff(expected, Split20(xliff, options)), "");
    }
}

// The contents' bytes come with a unit of one segment, where the merge may
// know them as the conversion's, codes and all, with its data's texts.
TEST(Xliff2SplitReadBytes, UnitsOfOneSegmentCarryTheirBytes) {
    // Unit 1 has codes and data, unit 2 is plain.
    const std::string xliff = kHead20 + Units20(1, 2) + kTail20;
    FullRecord20 handler;
    // Stops the test on a failed read, as does the count below, before the units are reached by
    // index.
    ASSERT_TRUE(ReadXliff2Bytes(xliff, handler).Ok());
    ASSERT_EQ(handler.units.size(), 2u);
    // The bytes are kept as written, markup and references included: the target's &#252; below is
    // not turned into its letter.
    EXPECT_EQ(handler.units[0].sourceXml, "Press <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc> 1");
    EXPECT_EQ(handler.units[0].targetXml,
              "Dr&#252;cken <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc> 1");
    // Unlike the bytes above, the data's texts are decoded, &lt;b&gt; to <b>, and stand in the
    // order of d1 and d2.
    EXPECT_EQ(handler.units[0].codeData, (std::vector<std::u16string>{u"<b>", u"</b>"}));
    EXPECT_EQ(handler.units[1].sourceXml, "a &amp; 2");
    EXPECT_EQ(handler.units[1].targetXml, "b 2");
    EXPECT_TRUE(handler.units[1].codeData.empty());
}

}  // namespace
}  // namespace morbanek
