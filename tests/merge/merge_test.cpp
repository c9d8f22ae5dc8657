// MergeDocument on small documents and XLIFF files written by hand: what
// changes in the merged document, what is left out and why, and every way
// a merge is refused before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "qvr/QvrDocumentEditor.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Outcome = MergeResult::Outcome;

// An XLIFF file as the conversion writes it, around `units`; `file` holds
// the <file> element's extra attributes.
std::string Xliff(const std::string& units, const std::string& file = "", const std::string& original = "doc.qvr") {
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<xliff version=\"1.1\">\r\n <file original=\"" + original +
           "\" source-language=\"en\" datatype=\"QVR\"" + file + ">\r\n  <body>\r\n" + units +
           "  </body>\r\n </file>\r\n</xliff>\r\n";
}

std::string Unit(int id, const std::string& source, const std::string& target, const std::string& attributes = "") {
    return "   <trans-unit id=\"" + std::to_string(id) + "\"" + attributes + ">\r\n    <source>" + source +
           "</source>\r\n    " + target + "\r\n   </trans-unit>\r\n";
}

struct MergeCase {
    const char* name;
    std::string document;
    std::string xliff;
    std::string expected;                   // the merged document
    std::vector<std::string> leftOut = {};  // as MergeLeftOutEntries words them
    int translated = -1;                    // -1: not checked
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class Merges : public testing::TestWithParam<MergeCase> {};

TEST_P(Merges, ChangeOnlyWhatTheXliffTranslates) {
    const MergeCase& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), c.document);
    test::WriteFile(dir.File("doc.xlf"), c.xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::U8(result.documentPath), dir.File("doc.qvr"));
    EXPECT_EQ(test::U8(result.outputPath), dir.File("doc.translated.qvr"));
    EXPECT_EQ(test::Diff(c.expected, test::ReadFile(dir.File("doc.translated.qvr"))), "");
    std::vector<std::string> leftOut;
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut)) leftOut.push_back(test::U8(entry));
    EXPECT_EQ(leftOut, c.leftOut);
    if (c.translated >= 0) {
        EXPECT_EQ(result.translated, c.translated);
    }
    EXPECT_EQ(test::ReadFile(dir.File("doc.qvr")), c.document) << "the document changed";
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), c.xliff) << "the XLIFF changed";
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kDoc = "QVR 1\nsource-language: en\n\nsource: Press <b>OK</b>.\ntarget: Old <b>OK</b>.\n";

INSTANTIATE_TEST_SUITE_P(
    Documents, Merges,
    testing::Values(
        MergeCase{"TargetReplaced", kDoc,
                  Xliff(Unit(1, "Press <g id=\"b\">OK</g>.",
                             "<target>Jetzt <g id=\"b\">OK</g> dr\xC3\xBC" "cken &amp; <x id=\"br\"/> &lt;5&gt;</target>")),
                  "QVR 1\nsource-language: en\n\nsource: Press <b>OK</b>.\ntarget: Jetzt <b>OK</b> dr\xC3\xBC"
                  "cken &amp; <br/> &lt;5&gt;\n",
                  {}, 1},
        MergeCase{"TargetAddedRightAfterTheSource", "QVR 1\n\nx-id: 1\nsource: a\nnote: n\n\nsource: b\n",
                  Xliff(Unit(1, "a", "<target>A</target>") + Unit(2, "b", "<target/>")),
                  "QVR 1\n\nx-id: 1\nsource: a\ntarget: A\nnote: n\n\nsource: b\n", {"segment 2: no translation"}, 1},
        MergeCase{"LastLineWithoutLineEnd", "QVR 1\r\n\r\nsource: a", Xliff(Unit(1, "a", "<target>A</target>")),
                  "QVR 1\r\n\r\nsource: a\r\ntarget: A", {}, 1},
        MergeCase{"StateSetsTheStatusEvenForAnUnchangedText", "QVR 1\n\nsource: a\ntarget: A\nstatus: draft\n",
                  Xliff(Unit(1, "a", "<target state=\"translated\">A</target>")),
                  "QVR 1\n\nsource: a\ntarget: A\nstatus: translated\n", {}, 1},
        MergeCase{"StatusAddedAfterTheTarget", "QVR 1\n\nsource: a\nnote: n\n",
                  Xliff(Unit(1, "a", "<target state=\"needs-review-translation\">A</target>")),
                  "QVR 1\n\nsource: a\ntarget: A\nstatus: needs-review-translation\nnote: n\n", {}, 1},
        MergeCase{"SameStateKeepsTheStatus", "QVR 1\n\nsource: a\ntarget: A\nstatus: final\n",
                  Xliff(Unit(1, "a", "<target state=\"final\">A</target>")),
                  "QVR 1\n\nsource: a\ntarget: A\nstatus: final\n", {}, 1},
        // The end tag comes from the source as it stands there, else from the
        // current target, else from the id's first word.
        MergeCase{"EndTagsAsTheDocumentWritesThem",
                  "QVR 1\n\nsource: <span class=\"x\">a</span> <b>b</B>\ntarget: <font face=x>c</font>\n",
                  Xliff(Unit(1, "<g id=\"span class=&quot;x&quot;\">a</g> <g id=\"b\">b</g>",
                             "<target><g id=\"b\">B</g><g id=\"span class=&quot;x&quot;\">A</g><g id=\"font face=x\">C</g>"
                             "<g id=\"em  lang=de\">D</g><g id=\"\">E</g></target>")),
                  "QVR 1\n\nsource: <span class=\"x\">a</span> <b>b</B>\ntarget: <b>B</B><span class=\"x\">A</span><font "
                  "face=x>C</font><em  lang=de>D</em><>E</g>\n",
                  {}, 1},
        MergeCase{"StartTagIdWithASlashIsLeftOut", "QVR 1\n\nsource: a\n",
                  Xliff(Unit(1, "a", "<target><g id=\"br/\">A</g></target>")), "QVR 1\n\nsource: a\n",
                  {"segment 1: cannot be written in QVR: a start tag's id begins or ends with '/', which QVR would read as "
                   "another kind of tag"},
                  0},
        MergeCase{"UnpairedTagsComeBackAsTheyWere", "QVR 1\n\nsource: close</i> and <b>open\n",
                  Xliff(Unit(1, "close<ex id=\"/i\"/> and <bx id=\"b\"/>open",
                             "<target><ex id=\"/i\"/>zu und <bx id=\"b\"/>offen</target>")),
                  "QVR 1\n\nsource: close</i> and <b>open\ntarget: </i>zu und <b>offen\n", {}, 1},
        MergeCase{"WhitespaceOutsidePreserveIsOneBlank", "QVR 1\n\nsource: a b\n",
                  Xliff(Unit(1, "\r\n      a\r\n      b  ", "<target>  A \t\r\n B  </target>")),
                  "QVR 1\n\nsource: a b\ntarget: A B\n", {}, 1},
        MergeCase{"WhitespaceUnderPreserveIsTakenExactly", "QVR 1\n\nsource: a&#10;\n",
                  Xliff(Unit(1, "a&#10;", "<target> A&#10;&#13;\tb </target>", " xml:space=\"preserve\"")),
                  "QVR 1\n\nsource: a&#10;\ntarget:  A&#10;&#13;\tb \n", {}, 1},
        // What the conversion mended (a stray &) still matches, and an
        // untouched target keeps its bytes.
        MergeCase{"MendedMarkupKeepsItsBytes", "QVR 1\n\nsource: Fish & chips <5\ntarget: Fisch & Pommes <5\n",
                  Xliff(Unit(1, "Fish &amp; chips &lt;5", "<target>Fisch &amp; Pommes &lt;5</target>")),
                  "QVR 1\n\nsource: Fish & chips <5\ntarget: Fisch & Pommes <5\n", {}, 1},
        // A tool that re-indents: white space next to inline elements does
        // not count, and the untouched target keeps its bytes.
        MergeCase{"ReindentedUnitMatches", "QVR 1\n\nsource: Press <b>OK</b>.\ntarget: Dr\xC3\xBC" "cken <b>OK</b>.\n",
                  Xliff(Unit(1, "Press \n          <g id=\"b\">OK</g>.\n        ",
                             "<target>Dr\xC3\xBC" "cken \n          <g id=\"b\">OK</g>.\n        </target>",
                             " xml:space=\"preserve\"")),
                  "QVR 1\n\nsource: Press <b>OK</b>.\ntarget: Dr\xC3\xBC" "cken <b>OK</b>.\n", {}, 1},
        MergeCase{"ReindentationIsUndoneInAChangedTarget", "QVR 1\n\nsource: a <br/>  b\n",
                  Xliff(Unit(1, "a \n   <x id=\"br\"/>  b\n  ", "<target>A \n   <x id=\"br\"/>  B\n  </target>",
                             " xml:space=\"preserve\"")),
                  "QVR 1\n\nsource: a <br/>  b\ntarget: A <br/>  B\n", {}, 1},
        // White space next to an inline element counts in a target: only a
        // tool's layout, which the unit shows in its file, is set aside.
        MergeCase{"BlankNextToAnElementIsAChange",
                  "QVR 1\n\nsource: Press <b>OK</b> now.\ntarget: Dr\xC3\xBC" "cken<b>OK</b>jetzt.\n\n"
                  "source: Press  <b>OK</b> now.\ntarget: Dr\xC3\xBC" "cken  <b>OK</b>jetzt.\n",
                  Xliff(Unit(1, "Press <g id=\"b\">OK</g> now.",
                             "<target>Dr\xC3\xBC" "cken <g id=\"b\">OK</g> jetzt.</target>") +
                        Unit(2, "Press  <g id=\"b\">OK</g> now.",
                             "<target>Dr\xC3\xBC" "cken  <g id=\"b\">OK</g> jetzt.</target>", " xml:space=\"preserve\"")),
                  "QVR 1\n\nsource: Press <b>OK</b> now.\ntarget: Dr\xC3\xBC" "cken <b>OK</b> jetzt.\n\n"
                  "source: Press  <b>OK</b> now.\ntarget: Dr\xC3\xBC" "cken  <b>OK</b> jetzt.\n",
                  {}, 2},
        // The npm package's layout without preserve leaves no blank behind.
        MergeCase{"LayoutWithoutPreserveLeavesNoBlank",
                  "QVR 1\n\nsource: Line<br/>break\ntarget: \xE6\x94\xB9\xE8\xA1\x8C<br/>\xE3\x81\xA7\xE3\x81\x99\n",
                  Xliff(Unit(1, "Line\n          <x id=\"br\"/>break\n        ",
                             "<target>\xE6\x94\xB9\xE8\xA1\x8C\n          <x id=\"br\"/>"
                             "\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\n        </target>")),
                  "QVR 1\n\nsource: Line<br/>break\n"
                  "target: \xE6\x94\xB9\xE8\xA1\x8C<br/>\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\n",
                  {}, 1},
        // Line breaks that are content: references, and raw ones (as OmegaT
        // writes them) where the document's source has them too.
        MergeCase{"LineBreakReferencesAreNeverLayout", "QVR 1\n\nsource: a&#10;    <b>x</b>&#10;  \n",
                  Xliff(Unit(1, "a&#10;    <g id=\"b\">x</g>&#10;  ", "<target>b&#10;    <g id=\"b\">y</g>&#10;  </target>",
                             " xml:space=\"preserve\"")),
                  "QVR 1\n\nsource: a&#10;    <b>x</b>&#10;  \ntarget: b&#10;    <b>y</b>&#10;  \n", {}, 1},
        MergeCase{"RawLineBreaksTheSourceHasAreContent", "QVR 1\n\nsource: a&#10;  <b>x</b>&#10;  \n",
                  Xliff(Unit(1, "a\n  <g id=\"b\">x</g>\n  ", "<target>b\n  <g id=\"b\">y</g>\n  </target>",
                             " xml:space=\"preserve\"")),
                  "QVR 1\n\nsource: a&#10;  <b>x</b>&#10;  \ntarget: b&#10;  <b>y</b>&#10;  \n", {}, 1},
        // Converting the merged document must give the target back: bx and
        // ex come back as one g only when the ex closes the bx's own tag,
        // and native code comes back as what its text converts to.
        MergeCase{"UnpairedTagsOfOneTagBecomeOneElement", "QVR 1\n\nsource: a\n",
                  Xliff(Unit(1, "a", "<target><bx id=\"b\"/>A<ex id=\"/b\"/></target>")),
                  "QVR 1\n\nsource: a\ntarget: <b>A</b>\n", {}, 1},
        MergeCase{"UnpairedTagsOfTwoTagsAreLeftOut", "QVR 1\n\nsource: Close</i> here, then open <b>there\n",
                  Xliff(Unit(1, "Close<ex id=\"/i\"/> here, then open <bx id=\"b\"/>there",
                             "<target>Dort <bx id=\"b\"/>\xC3\xB6" "ffnen, dann hier<ex id=\"/i\"/> schlie\xC3\x9F" "en</target>")),
                  "QVR 1\n\nsource: Close</i> here, then open <b>there\n",
                  {"segment 1: cannot be written in QVR: its unpaired start tag \"<b>\" and end tag \"</i>\" would read back "
                   "as one element"},
                  0},
        MergeCase{"NativeCodeComesBackAsItsMarkup", "QVR 1\n\nsource: <b>Bold</b> {0}\n",
                  Xliff(Unit(1, "<g id=\"b\">Bold</g> {0}",
                             "<target><bpt id=\"1\">&lt;b&gt;</bpt>Fett<ept id=\"1\">&lt;/b&gt;</ept> "
                             "<ph id=\"2\">{0}</ph><ph id=\"3\">&lt;br/&gt;</ph></target>")),
                  "QVR 1\n\nsource: <b>Bold</b> {0}\ntarget: <b>Fett</b> {0}<br/>\n", {}, 1},
        MergeCase{"NativeCodeThatWouldPairWithTheTagsAroundIt", "QVR 1\n\nsource: <b>Bold</b> text\n\nsource: x\n",
                  Xliff(Unit(1, "<g id=\"b\">Bold</g> text",
                             "<target><g id=\"b\">Fetter<ph id=\"1\">&lt;br&gt;</ph>Zeilenumbruch</g> Text</target>") +
                        Unit(2, "x", "<target><ph id=\"1\">&amp;#1</ph>0;</target>")),
                  "QVR 1\n\nsource: <b>Bold</b> text\n\nsource: x\n",
                  {"segment 1: cannot be written in QVR: its native code would pair or run together with the markup around "
                   "it in QVR",
                   "segment 2: cannot be written in QVR: its native code would pair or run together with the markup around "
                   "it in QVR"},
                  0},
        MergeCase{"NativeCodeDoesNotHideTagsThatPairDifferently", "QVR 1\n\nsource: <b>Bold</b> text\n\nsource: y\n",
                  Xliff(Unit(1, "<g id=\"b\">Bold</g> text",
                             "<target><g id=\"b\">Fetter <bx id=\"i\"/>Text</g><ph id=\"1\">{0}</ph></target>") +
                        Unit(2, "y", "<target><ph id=\"1\">" + Repeated("&lt;a&gt;", 1001) + Repeated("&lt;/a&gt;", 1001) +
                                        "</ph></target>")),
                  "QVR 1\n\nsource: <b>Bold</b> text\n\nsource: y\n",
                  {"segment 1: cannot be written in QVR: its inline elements would pair differently in QVR",
                   "segment 2: cannot be written in QVR: its tags would nest more than 1000 levels deep in QVR"},
                  0},
        MergeCase{"EndTagIdsThatQvrReadsAsEmptyTags", "QVR 1\n\nsource: a\n\nsource: b\n",
                  Xliff(Unit(1, "a", "<target>A<ex id=\"/\"/></target>") +
                        Unit(2, "b", "<target>B<ex id=\"/b/\"/></target>")),
                  "QVR 1\n\nsource: a\n\nsource: b\n",
                  {"segment 1: cannot be written in QVR: an end tag's id ends with '/', which QVR would read as an empty tag",
                   "segment 2: cannot be written in QVR: an end tag's id ends with '/', which QVR would read as an empty tag"},
                  0},
        MergeCase{"EveryReasonToLeaveOut",
                  "QVR 1\n\nsource: one\n\nsource: two\n\ntarget: no source\n\nsource: four\n\nsource: five\n",
                  Xliff(Unit(1, "ONE", "<target>eins</target>") + Unit(3, "x", "<target>drei</target>") +
                        Unit(4, "four", "<target>vier</target>") + Unit(4, "four", "<target>VIER</target>") +
                        Unit(5, "five", "<target><ex id=\"b\"/>f\xC3\xBCnf</target>") +
                        "   <trans-unit id=\"x7\"><source>x</source><target>y</target></trans-unit>\r\n"
                        "   <trans-unit id=\"06\"><source>x</source><target>y</target></trans-unit>\r\n"
                        "   <trans-unit id=\"9\"><source>x</source><target>y</target></trans-unit>\r\n"
                        "   <trans-unit><source>x</source><target>y</target></trans-unit>\r\n"),
                  "QVR 1\n\nsource: one\n\nsource: two\n\ntarget: no source\n\nsource: four\n\nsource: five\n",
                  {"segment 1: source text differs", "segment 2: not in the XLIFF",
                   "segment 3: cannot be read in the document (line 7: no \"source\" line)", "segment 4: in the XLIFF more than once",
                   "segment 5: cannot be written in QVR: an end tag's id does not begin with '/', so QVR cannot write it as an "
                   "end tag",
                   "unit \"x7\": not a segment number", "unit \"06\": not a segment number",
                   "unit \"9\": no such segment (the document has 5)", "unit \"\": has no id"},
                  0},
        MergeCase{"TargetLanguageSetWhenTheDocumentHasNone", "QVR 1\nsource-language: en\ntitle: t\n\nsource: a\n",
                  Xliff(Unit(1, "a", "<target>A</target>"), " target-language=\"de-DE\""),
                  "QVR 1\nsource-language: en\ntitle: t\ntarget-language: de-DE\n\nsource: a\ntarget: A\n", {}, 1},
        MergeCase{"TargetLanguageOfAnEmptyHeader", "QVR 1\n\nsource: a\n",
                  Xliff(Unit(1, "a", "<target>A</target>"), " target-language=\"fr\""),
                  "QVR 1\ntarget-language: fr\n\nsource: a\ntarget: A\n", {}, 1},
        MergeCase{"SameLanguageInAnyCase", "QVR 1\ntarget-language: de-DE\n\nsource: a\n",
                  Xliff(Unit(1, "a", "<target>A</target>"), " target-language=\"de-de\""),
                  "QVR 1\ntarget-language: de-DE\n\nsource: a\ntarget: A\n", {}, 1}),
    test::CaseName());

// Every refusal: said with its reason, before anything is written.
struct RefusalCase {
    const char* name;
    std::string document;  // none when empty
    std::string xliff;
    Outcome outcome;
    std::string message;   // "$DIR" stands for the folder
    std::string outputName = "";    // -o, in the folder
    std::string documentName = "";  // --document, in the folder
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, WriteNothing) {
    const RefusalCase& c = GetParam();
    test::TempDir dir;
    if (!c.document.empty()) test::WriteFile(dir.File("doc.qvr"), c.document);
    test::WriteFile(dir.File("doc.xlf"), c.xliff);
    ASSERT_EQ(::symlink("doc.qvr", dir.File("link.qvr").c_str()), 0);
    const std::vector<std::string> before = dir.Entries();
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    if (!c.outputName.empty()) request.output = test::U16(dir.File(c.outputName));
    if (!c.documentName.empty()) request.document = test::U16(dir.File(c.documentName));
    test::RecordingView view;
    const auto start = std::chrono::steady_clock::now();
    const MergeResult result = MergeDocument(request, view);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.outcome, c.outcome);
    std::string message = c.message;
    for (std::size_t at = message.find("$DIR"); at != std::string::npos; at = message.find("$DIR")) {
        message.replace(at, 4, dir.path());
    }
    EXPECT_EQ(test::U8(result.message), message);
    EXPECT_EQ(dir.Entries(), before);
    EXPECT_EQ(view.clears, 0);
    // An entity bomb among them: refused at its first declaration, never expanded.
    EXPECT_LT(took, std::chrono::seconds(2));
}

const std::string kOne = "QVR 1\ntarget-language: de-DE\n\nsource: a\n";

INSTANTIATE_TEST_SUITE_P(
    Merge, Refusals,
    testing::Values(
        RefusalCase{"NoDocumentBesideAndNoneNamed", "",
                    "<?xml version=\"1.0\"?><xliff version=\"1.2\"><file source-language=\"en\"><body/></file></xliff>",
                    Outcome::kNoDocument, "no QVR document found for it: none beside it, and it names none"},
        RefusalCase{"NamedDocumentIsMissing", "", Xliff(""), Outcome::kNoDocument,
                    "no QVR document found for it: none beside it, and \"$DIR/doc.qvr\", which it names, is not a file"},
        RefusalCase{"NotXliff", kOne, "<html><body/></html>", Outcome::kXliffRefused,
                    "not an XLIFF file (its root element is <html>)"},
        RefusalCase{"NotWellFormed", kOne, Xliff("   <trans-unit id=\"1\"><source>a</target></trans-unit>\r\n"),
                    Outcome::kXliffRefused, "line 5, column 34: mismatched tag"},
        RefusalCase{"EntityBomb", kOne,
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
                    "<xliff version=\"1.1\"><file original=\"doc.qvr\"><body><trans-unit id=\"1\"><source>a</source>"
                    "<target>&c;&c;&c;&c;</target></trans-unit></body></file></xliff>",
                    Outcome::kXliffRefused,
                    "line 3, column 12: the document declares an entity (a); documents that declare entities are not read"},
        RefusalCase{"AnotherLanguage", kOne, Xliff(Unit(1, "a", "<target>A</target>"), " target-language=\"fr-FR\""),
                    Outcome::kLanguageMismatch, "the XLIFF is for fr-FR, the document for de-DE"},
        RefusalCase{"AnotherDocumentAsWell", kOne,
                    "<xliff version=\"1.2\"><file original=\"doc.qvr\"><body/></file>\n<file original=\"other.qvr\">"
                    "<body/></file></xliff>",
                    Outcome::kOtherDocument, "line 2: the XLIFF holds another document as well, \"other.qvr\""},
        RefusalCase{"DocumentCannotBeRead", "QVR 2\n", Xliff(""), Outcome::kDocumentRefused,
                    "the document \"$DIR/doc.qvr\" cannot be read: unsupported QVR version \"2\""},
        RefusalCase{"OutputWouldBeTheDocument", kOne, Xliff(""), Outcome::kOutputIsInput,
                    "the merged document \"$DIR/doc.qvr\" would replace the document or the XLIFF itself", "doc.qvr"},
        RefusalCase{"OutputWouldBeTheXliff", kOne, Xliff(""), Outcome::kOutputIsInput,
                    "the merged document \"$DIR/doc.xlf\" would replace the document or the XLIFF itself", "doc.xlf"},
        RefusalCase{"OutputIsALinkToTheDocument", kOne, Xliff(""), Outcome::kOutputIsInput,
                    "the merged document \"$DIR/link.qvr\" would replace the document or the XLIFF itself",
                    "link.qvr"},
        RefusalCase{"NamedDocumentCannotBeRead", kOne, Xliff(""), Outcome::kDocumentRefused,
                    "the document \"$DIR/none.qvr\" cannot be read: cannot open \"$DIR/none.qvr\": No such file or "
                    "directory",
                    "", "none.qvr"}),
    test::CaseName());

TEST(MergeDocument, FindsTheDocumentTheXliffNames) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("jobs").c_str(), 0755), 0);
    test::WriteFile(dir.File("jobs/manual.qvr"), "QVR 1\n\nsource: a\n");
    // Relative to the XLIFF file, as tools that keep it so write it.
    test::WriteFile(dir.File("delivered.xlf"), Xliff(Unit(1, "a", "<target>A</target>"), "", "jobs/manual.qvr"));
    MergeRequest request;
    request.xliff = test::U16(dir.File("delivered.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::U8(result.documentPath), dir.File("jobs/manual.qvr"));
    EXPECT_TRUE(result.documentNamedByXliff);
    // Beside the XLIFF, not where the file it came back in says.
    EXPECT_EQ(test::U8(result.outputPath), dir.File("manual.translated.qvr"));
    EXPECT_EQ(test::ReadFile(dir.File("manual.translated.qvr")), "QVR 1\n\nsource: a\ntarget: A\n");
    EXPECT_FALSE(test::FileExists(dir.File("jobs/manual.translated.qvr")));
}

TEST(MergeDocument, NamedDocumentAndOutputWinOverTheRest) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n\nsource: a\n");
    test::WriteFile(dir.File("other.qvr"), "QVR 1\n\nsource: a\ntarget: old\n");
    test::WriteFile(dir.File("doc.xlf"), Xliff(Unit(1, "a", "<target>A</target>")));
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    request.document = test::U16(dir.File("other.qvr"));
    request.output = test::U16(dir.File("out.qvr"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::ReadFile(dir.File("out.qvr")), "QVR 1\n\nsource: a\ntarget: A\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.xlf", "other.qvr", "out.qvr"}));
}

TEST(MergeDocument, FailureKeepsTheOldOutputAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n\nsource: a\n");
    test::WriteFile(dir.File("doc.xlf"), Xliff(Unit(1, "a", "<target>A</target>")));
    ASSERT_EQ(::mkdir(dir.File("doc.translated.qvr").c_str(), 0755), 0);
    test::RecordingView view;
    view.lines = {u"before"};
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    try {
        (void)MergeDocument(request, view);
        FAIL() << "a folder at the output path was not reported";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EISDIR);
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.translated.qvr", "doc.xlf"}));
}

// A document of `segments` segments, each long enough that the merged
// document is several MiB, and its XLIFF file with every target translated.
struct LargeMerge {
    std::string document = "QVR 1\nsource-language: en\n";
    std::string xliff;
    explicit LargeMerge(int segments) {
        std::string units;
        const std::string filler(1000, 'x');
        for (int i = 1; i <= segments; ++i) {
            const std::string source = "segment " + std::to_string(i) + " " + filler;
            document += "\nsource: " + source + "\n";
            units += Unit(i, source, "<target>Segment " + std::to_string(i) + "</target>");
        }
        xliff = Xliff(units);
    }
};

// Where a cancel comes: before the merge starts, at its first report while
// the XLIFF is read, or at its first report while the merged document is
// written. Whichever it is, the old merged document stays byte for byte and
// no file is left behind.
struct CancelCase {
    const char* name;
    enum class At { kBefore, kReading, kWriting } at;
    bool viewCleared;      // the view had begun to show the merged document
    std::size_t reports;   // progress reports made, the one that cancelled included
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class Cancels : public testing::TestWithParam<CancelCase> {};

constexpr int kLargeSegments = 3000;  // not a multiple of 256, so no report while reading reaches the half

TEST_P(Cancels, KeepTheOldOutputAndLeaveNothing) {
    const CancelCase& c = GetParam();
    static const LargeMerge merge(kLargeSegments);
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), merge.document);
    test::WriteFile(dir.File("doc.xlf"), merge.xliff);
    test::WriteFile(dir.File("doc.translated.qvr"), "the merged document of last week\n");
    const std::vector<std::string> before = dir.Entries();
    std::atomic<bool> cancel{c.at == CancelCase::At::kBefore};
    std::size_t reports = 0;
    MergeOptions options;
    options.cancel = &cancel;
    options.progress = [&](std::int64_t done, std::int64_t total) {
        ++reports;
        const bool writing = done >= total / 2;
        if (writing == (c.at == CancelCase::At::kWriting)) cancel = true;
    };
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view, options);
    EXPECT_EQ(result.outcome, Outcome::kCancelled);
    EXPECT_FALSE(result.Merged());
    EXPECT_EQ(test::U8(result.message), "the merge was cancelled");
    EXPECT_EQ(test::U8(MergeRefusedSentence(u"doc.xlf", result)), "doc.xlf was not merged: the merge was cancelled.");
    EXPECT_EQ(test::ReadFile(dir.File("doc.translated.qvr")), "the merged document of last week\n");
    EXPECT_EQ(dir.Entries(), before) << "a temporary file was left";
    EXPECT_EQ(view.clears, c.viewCleared ? 1 : 0);
    EXPECT_EQ(reports, c.reports) << "it stops at the next unit or piece";
    // The merged document has three lines a segment; a stop while writing
    // comes after its first MiB, of about three.
    EXPECT_LT(view.lines.size(), std::size_t{3 * kLargeSegments / 2});
}

INSTANTIATE_TEST_SUITE_P(Merge, Cancels,
                         testing::Values(CancelCase{"BeforeItStarts", CancelCase::At::kBefore, false, 0},
                                         CancelCase{"WhileReading", CancelCase::At::kReading, false, 1},
                                         CancelCase{"WhileWriting", CancelCase::At::kWriting, true,
                                                    kLargeSegments / 256 + 1}),
                         test::CaseName());

// The reports of a merge that runs to its end: one total throughout, never
// going back, both halves reported, and the last one the whole.
TEST(MergeDocument, ProgressClimbsToItsTotal) {
    static const LargeMerge merge(kLargeSegments);
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), merge.document);
    test::WriteFile(dir.File("doc.xlf"), merge.xliff);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    MergeOptions options;
    options.progress = [&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); };
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view, options);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    ASSERT_FALSE(reports.empty());
    const std::int64_t total = 2 * kLargeSegments;
    std::int64_t last = 0;
    bool reading = false, writing = false;
    for (const auto& [done, reportTotal] : reports) {
        EXPECT_EQ(reportTotal, total);
        EXPECT_GE(done, last);
        last = done;
        (done < total / 2 ? reading : writing) = true;
    }
    EXPECT_TRUE(reading && writing);
    EXPECT_EQ(reports.back().first, total);
    EXPECT_EQ(view.lines.size(), std::size_t{2 + 3 * kLargeSegments});
}

TEST(MergedPathFor, NamesTheMergedDocumentBesideTheOriginal) {
    EXPECT_EQ(MergedPathFor(u"/a/manual.qvr"), u"/a/manual.translated.qvr");
    EXPECT_EQ(MergedPathFor(u"/a/MANUAL.QVR"), u"/a/MANUAL.translated.qvr");
    EXPECT_EQ(MergedPathFor(u"/a/notes.txt"), u"/a/notes.txt.translated.qvr");
    EXPECT_EQ(MergedPathFor(u"/a/.qvr"), u"/a/.qvr.translated.qvr");
}

}  // namespace
}  // namespace morbanek
