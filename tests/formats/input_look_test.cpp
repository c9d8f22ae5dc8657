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
    const InputLook look = LookAtInput(path, test::U16(c.file));
    EXPECT_EQ(look.kind, c.kind);
    EXPECT_FALSE(look.unreadable);
    ASSERT_EQ(static_cast<bool>(look.translatedReader), c.reader);
    if (c.reader) {
        const std::unique_ptr<TranslatedReader> reader = look.translatedReader();
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->Look(SystemPath(path)).Ok());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, InputLooks,
    testing::Values(
        LookCase{"Xliff12ByItsRoot", "returned.txt",
                 "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"/>\n",
                 InputKind::kTranslated, true},
        LookCase{"Xliff10WithoutNamespace", "old.data", "<xliff version=\"1.0\"></xliff>", InputKind::kTranslated,
                 true},
        LookCase{"XlfNameWhateverItHolds", "doc.xlf", "QVR 1\n\nsource: a\n", InputKind::kTranslated, true},
        LookCase{"MissingXlfLeftToTheMerge", "gone.xlf", nullptr, InputKind::kTranslated, false},
        LookCase{"QvrDocument", "doc.qvr", "QVR 1\n\nsource: a\n", InputKind::kDocument, false},
        LookCase{"OtherXmlIsADocument", "page.html", "<html></html>", InputKind::kDocument, false}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
