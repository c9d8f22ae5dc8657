// Merging XLIFF 1.2 files as the 1.2 output writes them and translators'
// tools write them back: the state table, copy-source targets, and inline
// ids that number the document's tags, mapped back through its source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// A file laid out as the 1.2 output lays it out.
std::string Xliff12(const std::string& units, const std::string& language = "fr-FR") {
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n"
           "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\r\n"
           " <file original=\"doc.qvr\" source-language=\"en\" target-language=\"" + language +
           "\" datatype=\"x-qvr\">\r\n  <header>\r\n   <tool tool-id=\"morbanek\" tool-name=\"Morbanek\"/>\r\n"
           "  </header>\r\n  <body>\r\n" + units + "  </body>\r\n </file>\r\n</xliff>\r\n";
}

std::string Xliff12MergeUnit(int id, const std::string& source, const std::string& target, const std::string& attributes = "") {
    return "   <trans-unit id=\"" + std::to_string(id) + "\"" + attributes + ">\r\n    <source>" + source +
           "</source>\r\n    " + target + "\r\n   </trans-unit>\r\n";
}

struct Xliff12Case {
    const char* name;
    std::string document;
    std::string xliff;
    std::string expected;                   // the merged document
    std::vector<std::string> leftOut = {};  // as MergeLeftOutEntries words them
    std::vector<std::string> remarks = {};  // the same for the remarks
    friend void PrintTo(const Xliff12Case& c, std::ostream* os) { *os << c.name; }
};

class Xliff12Merges : public testing::TestWithParam<Xliff12Case> {};

TEST_P(Xliff12Merges, MapTheirIdsAndStatesBackToTheDocument) {
    const Xliff12Case& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), c.document);
    test::WriteFile(dir.File("doc.xlf"), c.xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::Diff(c.expected, test::ReadFile(dir.File("doc.translated.qvr"))), "");
    std::vector<std::string> leftOut, remarks;
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut)) leftOut.push_back(test::U8(entry));
    for (const std::u16string& entry : MergeLeftOutEntries(result.remarks)) remarks.push_back(test::U8(entry));
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(remarks, c.remarks);
    EXPECT_EQ(result.remarkCount, static_cast<std::int64_t>(c.remarks.size()));
}

const std::string kTwoItalics =
    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: Export <b>as</b> <i>PDF <i>now</i></i>\n";

INSTANTIATE_TEST_SUITE_P(
    Merge, Xliff12Merges,
    testing::Values(
        // What the output wrote, untouched: every status by the table, a
        // copy of the source for an empty target, a tag the target has and
        // the source has not: the document's own bytes.
        Xliff12Case{"UntouchedFileGivesTheDocumentBack",
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: a <b>b</b>\ntarget: A <b>B</b> <i>I</i>\n"
                    "status: Approved\n\nsource: c<br/>d\n\nsource: e\ntarget: E\nstatus: draft\n\nsource: f\ntarget: F\n"
                    "status: translated\n\nsource: g\ntarget: G\nstatus: in review\n",
                    Xliff12(Xliff12MergeUnit(1, "a <g id=\"1\" ctype=\"bold\">b</g>",
                                 "<target state=\"signed-off\">A <g id=\"1\" ctype=\"bold\">B</g> <g id=\"2\" "
                                 "ctype=\"italic\">I</g></target>",
                                 " approved=\"yes\"") +
                            Xliff12MergeUnit(2, "c<x id=\"1\" ctype=\"lb\"/>d",
                                 "<target state=\"needs-translation\">c<x id=\"1\" ctype=\"lb\"/>d</target>") +
                            Xliff12MergeUnit(3, "e", "<target state=\"needs-l10n\">E</target>") +
                            Xliff12MergeUnit(4, "f", "<target>F</target>", " approved=\"yes\"") +
                            Xliff12MergeUnit(5, "g", "<target state=\"x-in%20review\">G</target>")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: a <b>b</b>\ntarget: A <b>B</b> <i>I</i>\n"
                    "status: Approved\n\nsource: c<br/>d\n\nsource: e\ntarget: E\nstatus: draft\n\nsource: f\ntarget: F\n"
                    "status: translated\n\nsource: g\ntarget: G\nstatus: in review\n",
                    {"segment 2: no translation"}},
        // Ids are the source's numbers: the tag each stands for comes back,
        // in whatever order the translator put them.
        Xliff12Case{"IdsBecomeTheSourcesTags", kTwoItalics,
                    Xliff12(Xliff12MergeUnit(1,
                                 "Export <g id=\"1\" ctype=\"bold\">as</g> <g id=\"2\" ctype=\"italic\">PDF <g id=\"3\" "
                                 "ctype=\"italic\">now</g></g>",
                                 "<target><g id=\"2\" ctype=\"italic\"><g id=\"3\" ctype=\"italic\">Maintenant</g> en PDF</g> "
                                 "<g id=\"1\" ctype=\"bold\">exporter</g></target>")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: Export <b>as</b> <i>PDF <i>now</i></i>\n"
                    "target: <i><i>Maintenant</i> en PDF</i> <b>exporter</b>\n"},
        // A tool that numbers tags by position but keeps their ctype: the
        // id decides, and the report says where the types differ.
        Xliff12Case{"ATypeOtherThanTheSourcesIsARemark", kTwoItalics,
                    Xliff12(Xliff12MergeUnit(1,
                                 "Export <g id=\"1\" ctype=\"bold\">as</g> <g id=\"2\" ctype=\"italic\">PDF <g id=\"3\" "
                                 "ctype=\"italic\">now</g></g>",
                                 "<target state=\"translated\"><g id=\"1\" ctype=\"bold\">Exporter</g> <g id=\"2\" "
                                 "ctype=\"bold\">en <g id=\"3\">PDF</g></g></target>")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: Export <b>as</b> <i>PDF <i>now</i></i>\n"
                    "target: <b>Exporter</b> <i>en <i>PDF</i></i>\nstatus: translated\n",
                    {},
                    {"segment 1: its target's inline element \"2\" is \"bold\" where its source's is \"italic\"; merged "
                     "as the source's tag"}},
        Xliff12Case{"AnIdThatStandsForNoTagIsLeftOut", kTwoItalics,
                    Xliff12(Xliff12MergeUnit(1,
                                 "Export <g id=\"1\" ctype=\"bold\">as</g> <g id=\"2\" ctype=\"italic\">PDF <g id=\"3\" "
                                 "ctype=\"italic\">now</g></g>",
                                 "<target><g id=\"1\">Exporter</g> <g id=\"7\" ctype=\"bold\">en PDF</g></target>")),
                    kTwoItalics,
                    {"segment 1: its target's inline element \"7\" stands for none of the segment's tags"}},
        Xliff12Case{"AnElementOfAnotherKindIsLeftOut", kTwoItalics,
                    Xliff12(Xliff12MergeUnit(1,
                                 "Export <g id=\"1\" ctype=\"bold\">as</g> <g id=\"2\" ctype=\"italic\">PDF <g id=\"3\" "
                                 "ctype=\"italic\">now</g></g>",
                                 "<target>Exporter<x id=\"1\"/> en PDF</target>")),
                    kTwoItalics,
                    {"segment 1: its target's inline element \"1\" is another kind of element than its source's"}},
        // The copy the output writes for OmegaT: untouched it is no
        // translation; translated, it comes in, and its state says draft.
        Xliff12Case{"CopyOfTheSourceIsNoTranslation",
                    "QVR 1\nsource-language: en\n\nsource: a <b>b</b>\n\nsource: c\n",
                    Xliff12(Xliff12MergeUnit(1, "a <g id=\"1\" ctype=\"bold\">b</g>",
                                 "<target state=\"needs-translation\">a <g id=\"1\" ctype=\"bold\">b</g></target>") +
                                Xliff12MergeUnit(2, "c", "<target state=\"needs-translation\">C</target>"),
                            "und"),
                    "QVR 1\nsource-language: en\n\nsource: a <b>b</b>\n\nsource: c\ntarget: C\nstatus: draft\n",
                    {"segment 1: no translation"}},
        // A copy that a tool marked otherwise is a translation like another.
        Xliff12Case{"CopyOfTheSourceWithAnotherStateIsATranslation", "QVR 1\nsource-language: en\n\nsource: OK\n",
                    Xliff12(Xliff12MergeUnit(1, "OK", "<target state=\"translated\">OK</target>")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: OK\ntarget: OK\nstatus: translated\n"},
        Xliff12Case{"ApprovedAndSignedOffBecomeTheirStatuses",
                    "QVR 1\nsource-language: en\n\nsource: a\ntarget: A\nstatus: draft\n\nsource: b\ntarget: B\n",
                    Xliff12(Xliff12MergeUnit(1, "a", "<target state=\"needs-l10n\">A</target>", " approved=\"yes\"") +
                            Xliff12MergeUnit(2, "b", "<target state=\"signed-off\">B</target>", " approved=\"yes\"")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: a\ntarget: A\nstatus: draft\n\n"
                    "source: b\ntarget: B\nstatus: approved\n"},
        // A 1.2 file whose ids are the document's tags (our 1.1 output
        // written back by a tool as 1.2) merges as before.
        Xliff12Case{"IdsThatAreTheTagsThemselves", "QVR 1\nsource-language: en\n\nsource: a <b>b</b>\n\nsource: c\n",
                    Xliff12(Xliff12MergeUnit(1, "a <g id=\"b\">b</g>", "<target>A <g id=\"b\">B</g></target>") +
                            Xliff12MergeUnit(2, "c", "<target>C<x id=\"br\"/>D</target>")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: a <b>b</b>\ntarget: A <b>B</b>\n\n"
                    "source: c\ntarget: C<br/>D\n"},
        // Line breaks the document has at every boundary, written raw (as
        // OmegaT writes them back): content, not a tool's layout, since the
        // unit's source is the numbered document source as it stands.
        Xliff12Case{"RawLineBreaksAtEveryBoundaryAreContent",
                    "QVR 1\nsource-language: en\n\nsource: x&#10;  <b>y</b>&#10;  \n",
                    Xliff12(Xliff12MergeUnit(1, "x\n  <g id=\"1\" ctype=\"bold\">y</g>\n  ",
                                 "<target>X\n  <g id=\"1\" ctype=\"bold\">Y</g>\n  </target>", " xml:space=\"preserve\"")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: x&#10;  <b>y</b>&#10;  \n"
                    "target: X&#10;  <b>Y</b>&#10;  \n"},
        // The number a tag of the target alone was given names it again.
        Xliff12Case{"ATagOfTheTargetAloneKeepsItsNumber",
                    "QVR 1\nsource-language: en\n\nsource: a\ntarget: A<br/>\n",
                    Xliff12(Xliff12MergeUnit(1, "a", "<target>Z<x id=\"1\" ctype=\"lb\"/>Z</target>")),
                    "QVR 1\nsource-language: en\ntarget-language: fr-FR\n\nsource: a\ntarget: Z<br/>Z\n"}),
    test::CaseName());

// The same elements in a 1.1 file are what they say: ids are tags, and
// numbers are not the source's tags.
TEST(Xliff11Merge, KeepsItsIdsAsTags) {
    test::TempDir dir;
    const std::string document = "QVR 1\nsource-language: en\n\nsource: a <b>b</b>\n";
    test::WriteFile(dir.File("doc.qvr"), document);
    test::WriteFile(dir.File("doc.xlf"),
                    "<xliff version=\"1.1\"><file original=\"doc.qvr\"><body><trans-unit id=\"1\"><source>a <g id=\"1\" "
                    "ctype=\"bold\">b</g></source><target approved=\"yes\">A <g id=\"1\">B</g></target></trans-unit>"
                    "</body></file></xliff>");
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    ASSERT_EQ(result.leftOut.size(), 1U);
    EXPECT_EQ(test::U8(result.leftOut[0].reason), "source text differs");
}

}  // namespace
}  // namespace morbanek
