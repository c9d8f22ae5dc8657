// The round trip through XLIFF 2.0 as properties over random documents: a
// 2.0 file nobody touched merges back to the document's bytes, in every
// encoding; and the targets a 1.1 file brings back, sent out again as 2.0
// (the 2.0 file of the merged document) and merged into the same document,
// give the same document byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeTestSupport.h"
#include "merge/RoundTrip.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "xliff/XliffReader.h"

namespace morbanek {
namespace {

using test::Form;

// Converts DIR/NAME.qvr with the output `output` into DIR/NAME.xlf; the
// segments the conversion left out go to `leftOut` when given.
void Xliff2RoundTripConvert(const test::TempDir& dir, const std::string& name, std::u16string_view output,
             std::set<std::int32_t>* leftOut = nullptr) {
    NullOutputView view;
    const ConvertResult result =
        ConvertDocument(test::U16(dir.File(name + ".qvr")), QvrReaderFactory(), *WriterFor(output), view);
    ASSERT_TRUE(result.Converted()) << test::U8(result.message);
    if (leftOut != nullptr) {
        for (const LeftOutSegment& segment : result.leftOut) leftOut->insert(segment.index);
    }
}

MergeResult Xliff2RoundTripMerge(const test::TempDir& dir, const std::string& name) {
    MergeRequest request;
    request.xliff = test::U16(dir.File(name + ".xlf"));
    test::RecordingView view;
    return MergeDocument(request, view);
}

class Xliff20Untouched : public testing::TestWithParam<Form> {};

TEST_P(Xliff20Untouched, GivesTheDocumentBackByteForByte) {
    std::mt19937 random(2000 + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 40; ++round) {
        test::TempDir dir;
        const std::string document = test::EncodeBytes(test::RandomDocument(random, 1 + round % 12), GetParam());
        test::WriteFile(dir.File("doc.qvr"), document);
        std::set<std::int32_t> unreadable;
        Xliff2RoundTripConvert(dir, "doc", u"2.0", &unreadable);
        const MergeResult result = Xliff2RoundTripMerge(dir, "doc");
        ASSERT_TRUE(result.Merged()) << test::U8(result.message);
        const std::string merged = test::ReadFile(dir.File("doc.translated.qvr"));
        ASSERT_TRUE(merged == document) << "round " << round << "\n" << test::Diff(document, merged);
        EXPECT_EQ(result.changed, 0) << "round " << round;
        for (const MergeLeftOut& left : result.leftOut) {
            EXPECT_EQ(test::U8(left.reason), unreadable.count(left.segment) != 0 ? "not in the XLIFF" : "no translation")
                << "segment " << left.segment << " of round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, Xliff20Untouched,
                         testing::Values(Form::kUtf8, Form::kUtf8Bom, Form::kUtf16LE, Form::kUtf16BE), test::FormName);

// Every unit of a 1.1 file by its id.
class Xliff2RoundTripUnits final : public XliffHandler {
public:
    bool OnFile(const XliffFileInfo&) override { return true; }
    bool OnUnit(XliffUnit&& unit) override {
        units.push_back(std::move(unit));
        return true;
    }
    std::vector<XliffUnit> units;
};

class Xliff20Targets : public testing::TestWithParam<Form> {};

TEST_P(Xliff20Targets, MergeAsThe11FileThatBroughtThem) {
    std::mt19937 random(3000 + static_cast<unsigned>(GetParam()));
    int changed = 0;
    for (int round = 0; round < 30; ++round) {
        test::TempDir one, two;
        const std::string document = test::EncodeBytes(test::RandomDocument(random, 1 + round % 10), GetParam());
        test::WriteFile(one.File("doc.qvr"), document);
        test::WriteFile(two.File("doc.qvr"), document);
        // A translator's targets in the 1.1 file, merged.
        Xliff2RoundTripConvert(one, "doc", u"1.1");
        Xliff2RoundTripUnits units;
        ASSERT_TRUE(ReadXliffFile(one.File("doc.xlf"), units).Ok());
        std::string xliff = test::ReadFile(one.File("doc.xlf"));
        for (const XliffUnit& unit : units.units) {
            if (random() % 3 == 0 || !unit.source) continue;
            xliff = test::WithTarget(xliff, std::stoi(test::U8(unit.id)),
                                     test::XliffMarkup(test::RandomTarget(random, *unit.source)),
                                     random() % 3 == 0 ? "translated" : "");
        }
        test::WriteFile(one.File("doc.xlf"), xliff);
        const MergeResult first = Xliff2RoundTripMerge(one, "doc");
        ASSERT_TRUE(first.Merged()) << test::U8(first.message);
        const std::string merged = test::ReadFile(one.File("doc.translated.qvr"));
        changed += first.changed;
        // The same targets as the 2.0 file of the merged document.
        test::WriteFile(two.File("merged.qvr"), merged);
        Xliff2RoundTripConvert(two, "merged", u"2.0");
        std::string xliff20 = test::ReadFile(two.File("merged.xlf"));
        test::WriteFile(two.File("doc.xlf"), xliff20);
        const MergeResult second = Xliff2RoundTripMerge(two, "doc");
        ASSERT_TRUE(second.Merged()) << test::U8(second.message);
        const std::string again = test::ReadFile(two.File("doc.translated.qvr"));
        ASSERT_TRUE(again == merged) << "round " << round << "\n" << test::Diff(merged, again);
    }
    // The random targets must change documents, or the test proves little.
    EXPECT_GT(changed, 50);
}

INSTANTIATE_TEST_SUITE_P(Encodings, Xliff20Targets,
                         testing::Values(Form::kUtf8, Form::kUtf8Bom, Form::kUtf16LE, Form::kUtf16BE), test::FormName);

}  // namespace
}  // namespace morbanek
