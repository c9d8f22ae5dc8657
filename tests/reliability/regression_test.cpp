// Faults the fuzz targets found in the core, each pinned by the smallest
// input that showed it. Run under the sanitizers too (scripts/reliability.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// An empty vector owns no storage; its null data() reached memchr, which is
// undefined even for zero bytes (UndefinedBehaviorSanitizer stopped on it).
TEST(Regression, EmptyBytesAreNotAQvrDocument) {
    QvrDocumentReader reader;
    EXPECT_EQ(reader.OpenBytes(std::vector<std::uint8_t>{}), QvrDocumentReader::kNotQvr);
    EXPECT_FALSE(reader.Message().empty());
}

// The path in "cannot open" was cut to its first 40 characters like a
// quoted value, which dropped the file's own name from the message.
TEST(Regression, CannotOpenNamesTheWholePath) {
    const std::u16string path = u"/nonexistent/folder/with/a/rather/long/name/and/then/the/document.qvr";
    QvrDocumentReader reader;
    EXPECT_EQ(reader.Open(path), QvrDocumentReader::kCannotOpen);
    EXPECT_EQ(reader.Message(), u"cannot open \"" + path + u"\": No such file or directory");
}

// The system ends a path at its first NUL: "doc.qvr" + NUL + "x" opened
// "doc.qvr", a file the caller had not named.
TEST(Regression, PathWithANulCharacterIsNotCutShort) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n\nsource: a\n");
    const std::u16string path = test::U16(dir.File("doc.qvr")) + u'\0' + u"x";
    QvrDocumentReader reader;
    EXPECT_EQ(reader.Open(path), QvrDocumentReader::kCannotOpen);
    EXPECT_EQ(reader.Message(),
              u"cannot open \"" + test::U16(dir.File("doc.qvr")) + u"\\x00x\": the path holds a NUL character");
}

}  // namespace
}  // namespace morbanek
