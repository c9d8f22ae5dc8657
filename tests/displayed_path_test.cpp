// Finding the file behind a name that a toolkit showed with U+FFFD.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/DisplayedPath.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

using PathOutcome = DisplayedPath::Outcome;

struct ShownCase {
    const char* name;
    std::vector<std::string> files;  // created in a fresh folder; a name ending in '/' is a folder
    std::u16string shown;            // relative to the folder
    PathOutcome outcome;
    std::string found;               // the name found, as bytes, for kFound
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class Resolve : public testing::TestWithParam<ShownCase> {};

TEST_P(Resolve, FindsTheFileTheUserSaw) {
    const ShownCase& c = GetParam();
    test::TempDir dir;
    for (const std::string& file : c.files) {
        if (file.back() == '/') {
            ASSERT_EQ(::mkdir(dir.File(file).c_str(), 0755), 0);
        } else {
            test::WriteFile(dir.File(file), "QVR 1\n");
        }
    }
    const std::u16string shown = PathFromSystem(dir.path()) + u"/" + c.shown;
    const DisplayedPath result = ResolveDisplayedPath(shown);
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.outcome == PathOutcome::kFound) {
        EXPECT_EQ(SystemPath(result.path), dir.File(c.found));
    } else {
        EXPECT_EQ(result.path, shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Resolve,
    testing::Values(
        ShownCase{"PlainNameIsTakenAsItIs", {}, u"missing.qvr", PathOutcome::kFound, "missing.qvr"},
        ShownCase{"Latin1Name", {"caf\xE9.qvr"}, u"caf\uFFFD.qvr", PathOutcome::kFound, "caf\xE9.qvr"},
        ShownCase{"RealReplacementCharacter", {"caf\xEF\xBF\xBD.qvr"}, u"caf\uFFFD.qvr", PathOutcome::kFound,
                  "caf\xEF\xBF\xBD.qvr"},
        // Both show as the same text: converting either could be the wrong one.
        ShownCase{"TwoFilesShowTheSame", {"caf\xE9.qvr", "caf\xEF\xBF\xBD.qvr"}, u"caf\uFFFD.qvr", PathOutcome::kAmbiguous, ""},
        ShownCase{"OneMarkForSeveralBytes", {"\xE2\x82.qvr"}, u"\uFFFD.qvr", PathOutcome::kFound, "\xE2\x82.qvr"},
        ShownCase{"OneMarkPerByte", {"\xE2\x82.qvr"}, u"\uFFFD\uFFFD.qvr", PathOutcome::kFound, "\xE2\x82.qvr"},
        ShownCase{"FolderThatIsNotUtf8", {"jobs\xFF/", "jobs\xFF/doc.qvr"}, u"jobs\uFFFD/doc.qvr", PathOutcome::kFound,
                  "jobs\xFF/doc.qvr"},
        ShownCase{"NoSuchFile", {"cafe.qvr"}, u"caf\uFFFD.qvr", PathOutcome::kNotFound, ""},
        ShownCase{"OtherNamesAreNotConfused", {"caf\xE9.qvr", "caf\xE9.xlf", "cab\xE9.qvr"}, u"caf\uFFFD.qvr",
                  PathOutcome::kFound, "caf\xE9.qvr"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
