// Where a merge reads and writes: the XLIFF file is looked at before any
// document, a document that the returned file names is read but never
// chooses the output, and a name that stands for two files is said to.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/ConvertReport.h"
#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Outcome = MergeResult::Outcome;

// A returned XLIFF file of one translated unit that names `original`.
std::string PathsXliff(const std::string& original) {
    return "<?xml version=\"1.0\"?>\n<xliff version=\"1.1\">\n <file original=\"" + original +
           "\" source-language=\"en\" datatype=\"QVR\">\n  <body>\n   <trans-unit id=\"1\">\n    <source>a</source>\n"
           "    <target>A</target>\n   </trans-unit>\n  </body>\n </file>\n</xliff>\n";
}

// `text` with every "$DIR" made the folder's path.
std::string InFolder(std::string text, const test::TempDir& dir) {
    for (std::size_t at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR")) {
        text.replace(at, 4, dir.path());
    }
    return text;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A returned file in incoming/ names a private document of another project,
// beside which the user keeps a merged document with hand edits.
struct NamedCase {
    const char* name;
    std::string original;           // "$DIR" stands for the folder
    bool oldOutputBesideTheXliff;   // an earlier merge, readable by all, is beside the XLIFF
    friend void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }
};

class NamedDocuments : public testing::TestWithParam<NamedCase> {};

TEST_P(NamedDocuments, AreReadButNeverChooseTheOutput) {
    const NamedCase& c = GetParam();
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("incoming").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("projectB").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../projectB", dir.File("incoming/shortcut").c_str()), 0);
    test::WriteFile(dir.File("projectB/secret.qvr"), "QVR 1\n\nsource: a\n");
    ASSERT_EQ(::chmod(dir.File("projectB/secret.qvr").c_str(), 0600), 0);
    test::WriteFile(dir.File("projectB/secret.translated.qvr"), "hand edits\n");
    ASSERT_EQ(::chmod(dir.File("projectB/secret.translated.qvr").c_str(), 0644), 0);
    if (c.oldOutputBesideTheXliff) {
        test::WriteFile(dir.File("incoming/secret.translated.qvr"), "an earlier merge\n");
        ASSERT_EQ(::chmod(dir.File("incoming/secret.translated.qvr").c_str(), 0644), 0);
    }
    test::WriteFile(dir.File("incoming/returned.xlf"), PathsXliff(InFolder(c.original, dir)));

    MergeRequest request;
    request.xliff = test::U16(dir.File("incoming/returned.xlf"));
    test::RecordingView view;
    const mode_t saved = ::umask(022);
    const MergeResult result = MergeDocument(request, view);
    ::umask(saved);

    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_TRUE(result.documentNamedByXliff);
    EXPECT_EQ(test::U8(result.documentPath), dir.File("projectB/secret.qvr")) << "not the path that leads to it";
    EXPECT_EQ(test::U8(result.outputPath), dir.File("incoming/secret.translated.qvr"));
    EXPECT_EQ(test::ReadFile(dir.File("projectB/secret.translated.qvr")), "hand edits\n");
    EXPECT_EQ(test::ReadFile(dir.File("incoming/secret.translated.qvr")), "QVR 1\n\nsource: a\ntarget: A\n");
    EXPECT_EQ(ModeOf(dir.File("incoming/secret.translated.qvr")), 0600u) << "readable by more than the document";
    EXPECT_EQ(test::U8(MergedLine(u"returned.xlf", result)),
              "returned.xlf -> " + dir.File("incoming/secret.translated.qvr") +
                  ": 1 of 1 segment translated; the document it names, \"" + dir.File("projectB/secret.qvr") +
                  "\", was read");
    EXPECT_EQ(test::U8(MergedSentence(u"returned.xlf", result)),
              "returned.xlf was merged into secret.translated.qvr: 1 of 1 segment translated; the document it "
              "names, \"" + dir.File("projectB/secret.qvr") + "\", was read.");
}

INSTANTIATE_TEST_SUITE_P(
    Merge, NamedDocuments,
    testing::Values(NamedCase{"AbsolutePath", "$DIR/projectB/secret.qvr", false},
                    NamedCase{"RelativeToTheXliff", "../projectB/secret.qvr", false},
                    NamedCase{"ThroughALink", "shortcut/secret.qvr", false},
                    NamedCase{"ThroughFoldersAndBack", "$DIR/incoming/../incoming/shortcut/../projectB/secret.qvr",
                              false},
                    NamedCase{"OldOutputBesideTheXliffKeepsNoMoreReaders", "$DIR/projectB/secret.qvr", true}),
    test::CaseName());

// The XLIFF file beside an unreadable document: were the document read
// first, it would be refused for the document instead.
struct LookCase {
    const char* name;
    void (*make)(const std::string& path);  // makes what stands at the XLIFF's path
    std::string reason;                     // after `cannot open "PATH": `
    bool documentBeside = true;
    friend void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
};

class XliffFiles : public testing::TestWithParam<LookCase> {};

TEST_P(XliffFiles, AreLookedAtBeforeAnyDocument) {
    const LookCase& c = GetParam();
    test::TempDir dir;
    if (c.documentBeside) test::WriteFile(dir.File("doc.qvr"), "QVR 2\n");
    c.make(dir.File("doc.xlf"));
    const std::vector<std::string> before = dir.Entries();
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    EXPECT_EQ(result.outcome, Outcome::kXliffRefused);
    EXPECT_EQ(test::U8(result.message), "cannot open \"" + dir.File("doc.xlf") + "\": " + c.reason);
    EXPECT_EQ(test::U8(result.documentPath), "");
    EXPECT_EQ(dir.Entries(), before);
    EXPECT_EQ(view.clears, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Merge, XliffFiles,
    testing::Values(
        LookCase{"Missing", [](const std::string&) {}, std::strerror(ENOENT)},
        LookCase{"DanglingLink", [](const std::string& path) { ASSERT_EQ(::symlink("nowhere.xlf", path.c_str()), 0); },
                 std::strerror(ENOENT)},
        LookCase{"Folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
                 std::strerror(EISDIR)},
        // Opening a FIFO for reading would wait for a writer for ever.
        LookCase{"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
                 "not a regular file"},
        LookCase{"FifoWithoutADocumentBeside",
                 [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, "not a regular file",
                 false}),
    test::CaseName());

// Names that are not UTF-8 show as U+FFFD in `original`; two such files in
// one folder both fit the name, and which was meant nobody can tell.
TEST(MergeDocument, NamedDocumentThatStandsForTwoFilesIsSaidToBeAmbiguous) {
    test::TempDir dir;
    test::WriteFile(dir.File("caf\xE9.qvr"), "QVR 1\n\nsource: a\n");
    test::WriteFile(dir.File("caf\xE8.qvr"), "QVR 1\n\nsource: a\n");
    test::WriteFile(dir.File("returned.xlf"), PathsXliff("caf\xEF\xBF\xBD.qvr"));
    const std::vector<std::string> before = dir.Entries();
    MergeRequest request;
    request.xliff = test::U16(dir.File("returned.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    EXPECT_EQ(result.outcome, Outcome::kNoDocument);
    EXPECT_EQ(test::U8(result.message), "no QVR document found for it: none beside it, and \"" +
                                            dir.File("caf\xEF\xBF\xBD.qvr") + "\", which it names, is ambiguous: " +
                                            test::U8(AmbiguousNameReason()));
    EXPECT_EQ(dir.Entries(), before);
}

}  // namespace
}  // namespace morbanek
