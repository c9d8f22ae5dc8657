// Files that Poedit 3.2 and Lokalize 22.12 saved after a translator worked
// on our 1.1 and 1.2 output (Poedit: and 2.0) for
// tests/data/tools/guide.qvr (made under Xvfb by
// tests/data/tools/make-fixtures.sh, which says what was typed) merge
// with every translation right. The merged documents were checked line by
// line against what each program saved:
//  - Poedit shows a g as <g> or <g id="..">, an x as {br} or {1}, and
//    entities raw; a translator who keeps that markup gets the tags back.
//    On the 1.1 file it writes the language picked, target-language="fr",
//    for the fr-FR document, and state="translated".
//  - Lokalize writes its own target-language="C" on the 1.1 file, neither
//    refused nor written into the document, and state="signed-off" with
//    approved="yes" (the approved status of the 1.2 table; the 1.1 file's
//    state as it stands). Its Insert Next Tag numbers tags by position: on
//    the 1.2 file it put id 2 outside id 1 where the source has 1 outside
//    2, both italic, which the ids map back to; on the 1.1 file, whose two
//    tags are both "i", it put in one only.
//  - Poedit opens the 2.0 file as XLIFF 2.0 and shows a pc as <g> or
//    <g id="..">, a ph as {1}; it writes the target into the segment with
//    the source's pc and ph as they were, and makes state="initial"
//    "translated" without a subState. The first unit's tag was moved, the
//    seventh has & and < typed (the expected document was written by hand
//    from what was typed, and is what the merge makes).
//  - The segment neither program touched keeps its bytes, and the one whose
//    translation was there already stays as it was.
// Our untouched outputs give the document back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

struct EditorFile {
    const char* name;
    const char* xliff;     // under tests/data/tools
    const char* expected;  // under tests/data/tools
    const char* language;  // the target-language (2.x: trgLang) the file holds; nullptr: none
    std::vector<std::string> leftOut;
    friend void PrintTo(const EditorFile& c, std::ostream* os) { *os << c.name; }
};

class EditorFiles : public testing::TestWithParam<EditorFile> {};

TEST_P(EditorFiles, MergeWithEveryTranslationRight) {
    const EditorFile& c = GetParam();
    const std::string xliff = test::ReadFixture(std::string("tools/") + c.xliff);
    // The program's own language, as it saved it.
    const std::string attribute =
        xliff.find("urn:oasis:names:tc:xliff:document:2.") != std::string::npos ? "trgLang=" : "target-language=";
    if (c.language == nullptr) {
        ASSERT_EQ(xliff.find(attribute), std::string::npos);
    } else {
        ASSERT_NE(xliff.find(attribute + "\"" + c.language + "\""), std::string::npos);
    }
    test::TempDir dir;
    test::WriteFile(dir.File("guide.qvr"), test::ReadFixture("tools/guide.qvr"));
    test::WriteFile(dir.File("guide.xlf"), xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("guide.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::Diff(test::ReadFixture(std::string("tools/") + c.expected),
                         test::ReadFile(dir.File("guide.translated.qvr"))),
              "");
    std::vector<std::string> leftOut;
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut)) leftOut.push_back(test::U8(entry));
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_TRUE(result.remarks.empty());
}

const std::vector<std::string> kUntranslated = {
    "segment 1: no translation", "segment 2: no translation", "segment 3: no translation", "segment 4: no translation",
    "segment 5: no translation", "segment 7: no translation", "segment 8: no translation"};

INSTANTIATE_TEST_SUITE_P(
    Tools, EditorFiles,
    testing::Values(EditorFile{"Untouched11", "guide.1.1.xlf", "guide.qvr", nullptr, kUntranslated},
                    EditorFile{"Untouched12", "guide.1.2.xlf", "guide.qvr", "fr-FR", kUntranslated},
                    EditorFile{"Poedit11", "poedit/guide.1.1.xlf", "poedit/guide.1.1.merged.qvr", "fr", {}},
                    EditorFile{"Poedit12", "poedit/guide.1.2.xlf", "poedit/guide.1.2.merged.qvr", "fr-FR", {}},
                    EditorFile{"Untouched20", "guide.2.0.xlf", "guide.qvr", "fr-FR", kUntranslated},
                    EditorFile{"Poedit20", "poedit/guide.2.0.xlf", "poedit/guide.2.0.merged.qvr", "fr-FR", {}},
                    EditorFile{"Lokalize11", "lokalize/guide.1.1.xlf", "lokalize/guide.1.1.merged.qvr", "C",
                               {"segment 5: no translation"}},
                    EditorFile{"Lokalize12", "lokalize/guide.1.2.xlf", "lokalize/guide.1.2.merged.qvr", "fr-FR",
                               {"segment 5: no translation"}}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
