// When a returned file's target language is the document's: the ways tools
// write one language agree, a tool's "no language" agrees with any, and
// another language is refused.
#include <gtest/gtest.h>

#include <string>

#include "formats/Formats.h"
#include "merge/LanguageTags.h"
#include "merge/MergeDocument.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// Checks LanguagesAgree on pairs of tags, then what a file's target-language does to a real merge.
// LanguageHeaders writes a one-segment document and its XLIFF into a temporary directory, runs
// MergeDocument and compares the whole merged document, or expects a language mismatch where the
// case gives no document.
struct AgreeCase {
    const char* name;
    std::u16string a, b;
    bool agree;
    friend void PrintTo(const AgreeCase& c, std::ostream* os) { *os << c.name; }
};

class Languages : public testing::TestWithParam<AgreeCase> {};

TEST_P(Languages, AgreeEitherWay) {
    const AgreeCase& c = GetParam();
    EXPECT_EQ(LanguagesAgree(c.a, c.b), c.agree);
    // The answer must be the same whichever side the document's language is on, so a shorter tag
    // agrees with a longer one in both orders.
    EXPECT_EQ(LanguagesAgree(c.b, c.a), c.agree);
}

// A shorter tag agrees when it ends where a subtag of the longer one ends: fr fits fr-FR but not
// fra, and zh_hant fits zh-Hant-TW since case and underscore do not matter. The values for "not
// set" count only as whole tags, so C agrees with fr-FR while ca is refused.
INSTANTIATE_TEST_SUITE_P(
    Merge, Languages,
    testing::Values(AgreeCase{"Same", u"fr-FR", u"fr-FR", true},
                    AgreeCase{"AnyCase", u"FR-fr", u"fr-FR", true},
                    AgreeCase{"UnderscoreForHyphen", u"fr_FR", u"fr-FR", true},
                    AgreeCase{"LanguageWithoutItsRegion", u"fr", u"fr-FR", true},
                    AgreeCase{"ScriptWithoutItsRegion", u"zh_hant", u"zh-Hant-TW", true},
                    AgreeCase{"NotAtASubtagBoundary", u"fr", u"fra", false},
                    AgreeCase{"AnotherRegion", u"fr-CA", u"fr-FR", false},
                    AgreeCase{"AnotherLanguage", u"de", u"fr-FR", false},
                    AgreeCase{"EmptyIsNotSet", u"", u"fr-FR", true},
                    AgreeCase{"DesktopLocaleIsNotSet", u"C", u"fr-FR", true},
                    AgreeCase{"PosixIsNotSet", u"posix", u"de", true},
                    AgreeCase{"UndeterminedIsNotSet", u"und", u"ja", true},
                    AgreeCase{"NotSetOnBothSides", u"UND", u"", true},
                    AgreeCase{"ALanguageThatStartsLikeNotSet", u"ca", u"fr-FR", false}),
    test::CaseName());

struct HeaderCase {
    const char* name;
    // Each line brings its own line break, because the test adds only the blank line that ends the
    // header; left empty, the document has no target language.
    std::string header;    // the document's header lines after "QVR 1\n"
    std::string language;  // the XLIFF's target-language
    std::string expected;  // the merged document; empty: refused
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class LanguageHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(LanguageHeaders, TakeOnlyALanguageThatIsSet) {
    const HeaderCase& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n" + c.header + "\nsource: a\n");
    test::WriteFile(dir.File("doc.xlf"),
                    "<xliff version=\"1.1\"><file original=\"doc.qvr\" target-language=\"" + c.language +
                        "\"><body><trans-unit id=\"1\"><source>a</source><target>A</target></trans-unit></body></file>"
                        "</xliff>");
    // The request names the XLIFF alone; the document lies beside it and is the one that
    // `original` names.
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    if (c.expected.empty()) {
        EXPECT_EQ(result.outcome, MergeResult::Outcome::kLanguageMismatch);
        // A refusal must also leave no merged document behind.
        EXPECT_FALSE(test::FileExists(dir.File("doc.translated.qvr")));
        return;
    }
    // ASSERT, because the next line reads the file that only a finished merge writes.
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(test::Diff(c.expected, test::ReadFile(dir.File("doc.translated.qvr"))), "");
}

// A language is written only where the document has none, and then as the file spells it: fr_FR
// keeps its underscore. Against fr-FR, the file's fr agrees but does not replace it. C and und
// pass without being written, even into a document without a language, whereas fr-CA stops the
// merge.
INSTANTIATE_TEST_SUITE_P(
    Merge, LanguageHeaders,
    testing::Values(
        // Poedit's pick for a fr-FR document: the document's stays.
        HeaderCase{"RegionlessIntoTheDocumentsLanguage", "target-language: fr-FR\n", "fr",
                   "QVR 1\ntarget-language: fr-FR\n\nsource: a\ntarget: A\n"},
        // Lokalize's desktop locale: neither refused nor written.
        HeaderCase{"DesktopLocaleAgainstALanguage", "target-language: fr-FR\n", "C",
                   "QVR 1\ntarget-language: fr-FR\n\nsource: a\ntarget: A\n"},
        HeaderCase{"DesktopLocaleIntoNoLanguage", "", "C", "QVR 1\n\nsource: a\ntarget: A\n"},
        HeaderCase{"UndeterminedIntoNoLanguage", "", "und", "QVR 1\n\nsource: a\ntarget: A\n"},
        HeaderCase{"ALanguageIntoNoLanguage", "", "fr_FR", "QVR 1\ntarget-language: fr_FR\n\nsource: a\ntarget: A\n"},
        HeaderCase{"AnotherRegionIsRefused", "target-language: fr-FR\n", "fr-CA", ""}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
