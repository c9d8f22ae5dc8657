// Merging XLIFF 2 files as tools write them back: several segments per
// unit, ignorables, annotations, notes, modules, the 2.1 and 2.2 versions;
// what merges, what is left out and why, and refusals that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Outcome = MergeResult::Outcome;

std::string Xliff2Doc(const std::string& units, const std::string& version = "2.0",
                   const std::string& ns = "urn:oasis:names:tc:xliff:document:2.0", const std::string& trgLang = "de") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"" + ns + "\" version=\"" + version +
           "\" srcLang=\"en\" trgLang=\"" + trgLang + "\">\n <file id=\"f1\" original=\"doc.qvr\">\n  <notes><note>"
           "The title</note></notes>\n" + units + " </file>\n</xliff>\n";
}

// The <originalData> of the document's tags <b>, </b> and <br/>.
const std::string kMergeData =
    "<originalData><data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data>"
    "<data id=\"d3\">&lt;br/&gt;</data></originalData>";

// The unit's id is the number of the document's segment it belongs to. With unit 1 alone the merge
// reports segment 2 as not in the XLIFF, and with unit 2 alone it reports segment 1. Each unit
// takes a line of its own.
std::string MergeUnit(int id, const std::string& inside) {
    return "  <unit id=\"" + std::to_string(id) + "\">" + inside + "</unit>\n";
}

// The two segments start out differently: the first has tags, a target and a status, the second
// has just a source. If the first is left out, Alt. must still be there afterwards; if the second
// is merged, its target line has to be added, and a status line only when the XLIFF gives a state.
const std::string kQvrDoc =
    "QVR 1\nsource-language: en\ntarget-language: de\n\nsource: One. <b>Two</b>.<br/>\ntarget: Alt.\n"
    "status: translated\n\nsource: Press OK\n";

// A merge that goes through, even if it takes over nothing. When every segment is left out,
// expected is simply the document again.
struct MergeCase20 {
    const char* name;
    std::string document;
    std::string xliff;
    std::string expected;
    // One entry for each segment left out, with its number and the reason. The default is empty,
    // so a case that doesn't set it demands that nothing was left out.
    std::vector<std::string> leftOut = {};
};

// googletest finds this function through the namespace of its argument, so it has to stay beside
// the struct. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const MergeCase20& c, std::ostream* os) { *os << c.name; }

class Xliff2Merges : public testing::TestWithParam<MergeCase20> {};

// Puts the document and the XLIFF in one directory, asks for the merge with the path of the XLIFF
// alone, and reads the result from doc.translated.qvr in the same place.
TEST_P(Xliff2Merges, AsTheRulesSay) {
    const MergeCase20& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), c.document);
    test::WriteFile(dir.File("doc.xlf"), c.xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    // An assertion rather than an expectation, because after a refusal there is no merged file for
    // the next step to read. The message shows the reason.
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    // The whole file is compared, so the header, the line ends and the segments that were left out
    // have to be right as well as the merged targets.
    EXPECT_EQ(test::Diff(c.expected, test::ReadFile(dir.File("doc.translated.qvr"))), "");
    std::vector<std::string> leftOut;
    // The entries come as UTF-16 and are turned into UTF-8 to compare them with the plain literals
    // of the cases.
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut)) leftOut.push_back(test::U8(entry));
    EXPECT_EQ(leftOut, c.leftOut);
}

// Stops after the second segment's source and leaves that segment open: each case adds its own
// target, or none, and must close the segment itself. The ignorable has no target, so the space
// between the joined targets comes from its source, as in "Eins. " before the second segment's
// text.
const std::string kFirst =
    "<segment id=\"s1\" state=\"translated\" subState=\"morbanek:translated\"><source>One.</source>"
    "<target>Eins.</target></segment><ignorable><source> </source></ignorable>"
    "<segment id=\"s2\" state=\"translated\" subState=\"morbanek:translated\"><source><pc id=\"1\" "
    "dataRefStart=\"d1\" dataRefEnd=\"d2\">Two</pc>.<ph id=\"2\" dataRef=\"d3\"/></source>";

// In the first case "Eins.", the ignorable's space and the second target join into one target
// line, and the two translated states give one status. Later, the translation "Uno." offered by a
// match never reaches the document, and markers vanish while their text stays. In the file written
// back without data, the line break and indent between two codes add nothing to the target, while
// the space after "Eins." is kept. Literals are split after \xBC because the c of "cke" would
// otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Files, Xliff2Merges,
    testing::Values(
        MergeCase20{"SegmentsAndIgnorablesJoined", kQvrDoc,
                  Xliff2Doc(MergeUnit(1, kMergeData + kFirst + "<target><pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">Zwei</pc>."
                                                  "<ph id=\"2\" dataRef=\"d3\"/></target></segment>")),
                  "QVR 1\nsource-language: en\ntarget-language: de\n\nsource: One. <b>Two</b>.<br/>\ntarget: Eins. "
                  "<b>Zwei</b>.<br/>\nstatus: translated\n\nsource: Press OK\n",
                  {"segment 2: not in the XLIFF"}},
        // Codes moved and their dataRefs left to the source, a term marked,
        // a note and modules the merge does not use.
        MergeCase20{"CodesMovedTermsMarkedModulesIgnored", kQvrDoc,
                  Xliff2Doc(MergeUnit(1, "<notes><note>n</note></notes><mda:metadata xmlns:mda=\""
                                 "urn:oasis:names:tc:xliff:metadata:2.0\"><mda:metaGroup><mda:meta type=\"x\">y</mda:meta>"
                                 "</mda:metaGroup></mda:metadata>" + kMergeData + kFirst +
                                 "<target><ph id=\"2\"/><mrk id=\"m1\" type=\"term\">Zwei</mrk> <pc id=\"1\">zwei"
                                 "</pc><sm id=\"m2\"/>!<em startRef=\"m2\"/></target></segment>"
                                 "<mtc:matches xmlns:mtc=\"urn:oasis:names:tc:xliff:matches:2.0\"><mtc:match ref=\"#s1\">"
                                 "<source>One.</source><target>Uno.</target></mtc:match></mtc:matches>") +
                         MergeUnit(2, "<segment state=\"final\" subState=\"morbanek:final\"><source>Press OK</source><target>"
                                 "Dr\xC3\xBC" "cke OK</target></segment>"),
                         "2.1"),
                  "QVR 1\nsource-language: en\ntarget-language: de\n\nsource: One. <b>Two</b>.<br/>\ntarget: Eins. "
                  "<br/>Zwei <b>zwei</b>!\nstatus: translated\n\nsource: Press OK\ntarget: Dr\xC3\xBC" "cke OK\n"
                  "status: final\n"},
        MergeCase20{"Version22", kQvrDoc,
                  Xliff2Doc(MergeUnit(2, "<segment state=\"translated\"><source>Press OK</source><target>OK dr\xC3\xBC" "cken"
                                 "</target></segment>"),
                         "2.2", "urn:oasis:names:tc:xliff:document:2.2"),
                  "QVR 1\nsource-language: en\ntarget-language: de\n\nsource: One. <b>Two</b>.<br/>\ntarget: Alt.\n"
                  "status: translated\n\nsource: Press OK\ntarget: OK dr\xC3\xBC" "cken\nstatus: translated\n",
                  {"segment 1: not in the XLIFF"}},
        // What a file nobody touched says is the document's own: its bytes.
        MergeCase20{"UntouchedFileGivesTheDocumentBack",
                  "QVR 1\r\nsource-language: en\r\ntarget-language: de\r\n\r\nsource: Press <b>OK</b><br/>\r\ntarget: Dr\xC3\xBC" "cke "
                  "<b>OK</b><br/>\r\nstatus: draft\r\n",
                  Xliff2Doc(MergeUnit(1, kMergeData + "<segment state=\"initial\" subState=\"morbanek:draft\"><source>Press <pc "
                                         "id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc><ph id=\"2\" "
                                         "dataRef=\"d3\"/></source><target>Dr\xC3\xBC" "cke <pc id=\"1\" "
                                         "dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc><ph id=\"2\" dataRef=\"d3\"/>"
                                         "</target></segment>")),
                  "QVR 1\r\nsource-language: en\r\ntarget-language: de\r\n\r\nsource: Press <b>OK</b><br/>\r\ntarget: Dr\xC3\xBC" "cke "
                  "<b>OK</b><br/>\r\nstatus: draft\r\n"},
        MergeCase20{"NotTranslatedAndPartlyTranslated", kQvrDoc,
                  Xliff2Doc(MergeUnit(1, kMergeData + kFirst + "</segment>") +
                         MergeUnit(2, "<segment state=\"initial\"><source>Press OK</source><target/></segment>")),
                  kQvrDoc, {"segment 1: only 1 of its 2 segments are translated", "segment 2: no translation"}},
        // A code the target adds with its data is a tag like any other; one
        // without data says no tag.
        MergeCase20{"TargetCodeNotInTheSource", kQvrDoc,
                  Xliff2Doc(MergeUnit(1, kMergeData + kFirst + "<target>Zwei.<ph id=\"7\"/></target></segment>") +
                         MergeUnit(2, kMergeData + "<segment><source>Press OK</source><target>OK<ph id=\"3\" dataRef=\"d3\"/>"
                                         "</target></segment>")),
                  "QVR 1\nsource-language: en\ntarget-language: de\n\nsource: One. <b>Two</b>.<br/>\ntarget: Alt.\n"
                  "status: translated\n\nsource: Press OK\ntarget: OK<br/>\n",
                  {"segment 1: its target holds an inline code (id \"7\") that is not one of its source's and has no "
                   "data of its own"}},
        // As the npm package xliff writes a file back: laid out, without
        // <originalData>, states or the file's original; codes are named by
        // their place among the document's tags. With no state at all the
        // file says nothing of the status, which stays.
        MergeCase20{"WrittenBackWithoutOriginalData", kQvrDoc,
                  "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" "
                  "trgLang=\"de\">\n  <file id=\"f1\">\n    <unit id=\"1\">\n      <segment>\n        <source>One. \n"
                  "          <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">Two</pc>.\n          <ph id=\"2\" "
                  "dataRef=\"d3\"/>\n        </source>\n        <target>Eins. \n          <ph id=\"2\" dataRef=\"d3\"/>\n"
                  "          <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">Zwei</pc>!\n        </target>\n"
                  "      </segment>\n    </unit>\n    <unit id=\"2\">\n      <segment>\n        <source>Press OK</source>\n"
                  "        <target>OK</target>\n      </segment>\n    </unit>\n  </file>\n</xliff>",
                  "QVR 1\nsource-language: en\ntarget-language: de\n\nsource: One. <b>Two</b>.<br/>\ntarget: Eins. "
                  "<br/><b>Zwei</b>!\nstatus: translated\n\nsource: Press OK\ntarget: OK\n"},
        MergeCase20{"UnnamedCodesThatDoNotFitTheDocument", kQvrDoc,
                  Xliff2Doc(MergeUnit(1, "<segment><source>One. <ph id=\"1\"/>Two.<ph id=\"2\"/></source><target>A</target>"
                                 "</segment>")),
                  kQvrDoc, {"segment 1: source text differs", "segment 2: not in the XLIFF"}},
        // A source whose codes are not the document's tags does not match.
        MergeCase20{"SourceCodesOtherThanTheDocumentsDiffer", kQvrDoc,
                  Xliff2Doc(MergeUnit(2, "<originalData><data id=\"d1\">&lt;i/&gt;</data></originalData><segment><source>"
                                 "Press <ph id=\"1\" dataRef=\"d1\"/>OK</source><target>OK</target></segment>")),
                  kQvrDoc, {"segment 1: not in the XLIFF", "segment 2: source text differs"}}),
    test::CaseName());

// A merge that must stop as a whole, unlike a segment that is left out while the others go on.
// Both the kind of refusal and its exact wording are checked.
struct RefusalCase20 {
    const char* name;
    std::string xliff;
    Outcome outcome;
    std::string message;
};

void PrintTo(const RefusalCase20& c, std::ostream* os) { *os << c.name; }

class Xliff2MergeRefusals : public testing::TestWithParam<RefusalCase20> {};

// The document is kQvrDoc in each case, so the XLIFF alone decides the refusal.
TEST_P(Xliff2MergeRefusals, WriteNothing) {
    const RefusalCase20& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), kQvrDoc);
    test::WriteFile(dir.File("doc.xlf"), c.xliff);
    // Listed after both inputs are written and before the merge runs, so that any file the merge
    // left behind, a partial output included, would show up as a difference.
    const std::vector<std::string> before = dir.Entries();
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    // Expectations rather than assertions, so one run shows a wrong outcome, a wrong message and a
    // stray file together.
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(test::U8(result.message), c.message);
    EXPECT_EQ(dir.Entries(), before);
}

// In BrokenRule the column counts from the start of the unit's line: 15 characters of indent and
// unit tag, 122 of original data, 17 for the segment and source tags and 6 for "Press " put the
// code at column 161. Changing kMergeData or the indent in MergeUnit changes that number.
// UnknownVersion needs no units, since the version is refused whatever the file holds.
INSTANTIATE_TEST_SUITE_P(
    Files, Xliff2MergeRefusals,
    testing::Values(
        RefusalCase20{"OtherTargetLanguage", Xliff2Doc(MergeUnit(2, "<segment><source>Press OK</source></segment>"), "2.0",
                                                  "urn:oasis:names:tc:xliff:document:2.0", "fr"),
                    Outcome::kLanguageMismatch, "the XLIFF is for fr, the document for de"},
        RefusalCase20{"BrokenRule",
                    Xliff2Doc(MergeUnit(2, kMergeData + "<segment><source>Press <ph id=\"1\" dataRef=\"none\"/>OK</source>"
                                           "</segment>")),
                    Outcome::kXliffRefused,
                    "line 5, column 161: dataRef \"none\" names no <data> in the unit's <originalData>"},
        RefusalCase20{"UnknownVersion", Xliff2Doc("", "3.0"), Outcome::kXliffRefused,
                    "unsupported XLIFF version \"3.0\" in the namespace urn:oasis:names:tc:xliff:document:2.0"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
