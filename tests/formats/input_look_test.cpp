// LookAtInput at the depth a run takes: which way an input goes, and the
// reader of a translated file's format that the merge then reads it with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/Formats.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

// These tests check how LookAtInput sorts an input into translated file or document, and that the
// reader chosen for a translated file can handle it. The first suite writes a row's content to a
// temporary folder, looks at it, and, where a reader is expected, has that reader look at the same
// file. The second suite skips LookAtInput, takes a reader from TranslatedReaderFor and performs a
// full read, with CountUnits receiving what is found.
struct LookCase {
    const char* name;
    const char* file;
    const char* content;  // nullptr: no file there
    InputKind kind;
    bool reader;  // the look hands on a translated reader
};

class InputLooks : public testing::TestWithParam<LookCase> {};

TEST_P(InputLooks, SayWhichWayAnInputGoesAndWithWhichReader) {
    const LookCase& c = GetParam();
    test::TempDir dir;
    if (c.content != nullptr) test::WriteFile(dir.File(c.file), c.content);
    const std::u16string path = test::U16(dir.File(c.file));
    // The full path locates the file, while the second argument is just the bare name from the
    // row.
    const InputLook look = LookAtInput(path, test::U16(c.file));
    EXPECT_EQ(look.kind, c.kind);
    // This holds for the missing gone.xlf too: absence is not reported as unreadable.
    EXPECT_FALSE(look.unreadable);
    // The assertion has to end the test on a mismatch, since the block below calls
    // translatedReader and needs one to be set.
    ASSERT_EQ(static_cast<bool>(look.translatedReader), c.reader);
    if (c.reader) {
        const std::unique_ptr<TranslatedReader> reader = look.translatedReader();
        ASSERT_NE(reader, nullptr);
        // An Ok here does not prove that the content is XLIFF: the doc.xlf row holds QVR text and
        // is still expected to pass.
        EXPECT_TRUE(reader->Look(SystemPath(path)).Ok());
    }
}

// In the first four rows the names end in .txt or .data, so the xliff root decides, even without a
// namespace. In doc.xlf the name decides against the content. A missing .xlf still counts as
// translated but brings no reader, and markup with another root, such as html, stays a document.
INSTANTIATE_TEST_SUITE_P(
    Formats, InputLooks,
    testing::Values(
        LookCase{"Xliff12ByItsRoot", "returned.txt",
                 "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"/>\n",
                 InputKind::kTranslated, true},
        LookCase{"Xliff20ByItsRoot", "returned.txt",
                 "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.1\" srcLang=\"en\"/>",
                 InputKind::kTranslated, true},
        LookCase{"Xliff22ByItsRoot", "returned.data",
                 "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.2\" version=\"2.2\" srcLang=\"en\"/>",
                 InputKind::kTranslated, true},
        LookCase{"Xliff10WithoutNamespace", "old.data", "<xliff version=\"1.0\"></xliff>", InputKind::kTranslated,
                 true},
        LookCase{"XlfNameWhateverItHolds", "doc.xlf", "QVR 1\n\nsource: a\n", InputKind::kTranslated, true},
        LookCase{"MissingXlfLeftToTheMerge", "gone.xlf", nullptr, InputKind::kTranslated, false},
        LookCase{"QvrDocument", "doc.qvr", "QVR 1\n\nsource: a\n", InputKind::kDocument, false},
        LookCase{"OtherXmlIsADocument", "page.html", "<html></html>", InputKind::kDocument, false}),
    test::CaseName());

// The reader the table gives each version reads it: no "unsupported
// version" for a file of any version Morbanek reads.
struct VersionCase {
    const char* name;
    const char* content;
};

class TranslatedReaders : public testing::TestWithParam<VersionCase> {};

// Only OnUnit raises the counter, so a file element that arrives without units leaves it at zero.
class CountUnits final : public TranslatedHandler {
public:
    bool OnFile(const TranslatedFileInfo&) override { return true; }
    bool OnUnit(TranslatedUnit&&) override {
        ++units;
        return true;
    }
    int units = 0;
};

TEST_P(TranslatedReaders, ReadEveryVersionByTheFileItself) {
    test::TempDir dir;
    // The neutral name gives no hint of the format, so the choice of reader has to rest on the
    // content.
    test::WriteFile(dir.File("any.name"), GetParam().content);
    const std::u16string path = test::U16(dir.File("any.name"));
    CountUnits units;
    // TranslatedReaderFor returns something callable, and the second pair of parentheses makes the
    // reader. That reader is a temporary that lasts until the end of this statement, long enough
    // for Read to finish filling units.
    const TranslatedResult result = TranslatedReaderFor(path)()->Read(SystemPath(path), units);
    EXPECT_TRUE(result.Ok()) << test::U8(result.message);
    // Each row holds a single unit, so 0 would mean it was skipped and 2 that it was reported
    // twice.
    EXPECT_EQ(units.units, 1);
}

// Version 1.2 keeps its text in a trans-unit inside body, the 2.x versions in a segment inside
// unit. The 2.1 row shares the 2.0 namespace and differs from it only in the version attribute,
// while 2.2 has a namespace of its own.
INSTANTIATE_TEST_SUITE_P(
    Versions, TranslatedReaders,
    testing::Values(
        VersionCase{"Xliff12", "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file "
                               "original=\"a\"><body><trans-unit id=\"1\"><source>a</source></trans-unit></body>"
                               "</file></xliff>"},
        VersionCase{"Xliff20", "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\">"
                               "<file id=\"f\"><unit id=\"1\"><segment><source>a</source></segment></unit></file></xliff>"},
        VersionCase{"Xliff21", "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.1\" srcLang=\"en\">"
                               "<file id=\"f\"><unit id=\"1\"><segment><source>a</source></segment></unit></file></xliff>"},
        VersionCase{"Xliff22", "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.2\" version=\"2.2\" srcLang=\"en\">"
                               "<file id=\"f\"><unit id=\"1\"><segment><source>a</source></segment></unit></file></xliff>"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
