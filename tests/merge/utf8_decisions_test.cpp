// The merge of a UTF-8 document hands the deciding threads the segment's
// bytes to decode (DocumentReader::GetSegmentUtf8) instead of records
// decoded on the calling thread: both give the same merged bytes and the
// same report, over documents of several batches with every kind of unit.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/RoundTrip.h"
#include "qvr/QvrDocumentEditor.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// The document's reader without its UTF-8 views, so that the merge takes
// decoded records as it does for a document held in UTF-16.
class RecordsOnly final : public DocumentReader {
public:
    // The wrapped reader is held by reference and has to outlive this one. The overrides pass
    // straight through; GetSegmentUtf8 is not among them, so a call to it gets the base class's
    // answer and does not reach the inner reader.
    explicit RecordsOnly(DocumentReader& inner) : inner_(inner) {}
    ResultCode Open(const std::u16string& path) override { return inner_.Open(path); }
    void StopOpenWhen(const std::atomic<bool>* cancel) override { inner_.StopOpenWhen(cancel); }
    ResultCode GetHeader(DocumentHeader& header) override { return inner_.GetHeader(header); }
    ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override {
        return inner_.GetSegment(index, record);
    }
    std::u16string Message() const override { return inner_.Message(); }

private:
    DocumentReader& inner_;
};

// Differs from the real QVR editor in Reader() alone. Paths, lines, edits and writing go to the
// inner editor, so a difference between the two merges points to how the segments' texts were
// handed over.
class RecordsOnlyEditor final : public DocumentEditor {
public:
    // The first call gives the factory, the second makes the editor.
    RecordsOnlyEditor() : inner_(QvrEditorFactory()()), reader_(inner_->Reader()) {}
    DocumentReader& Reader() override { return reader_; }
    std::u16string EditedPathFor(std::u16string_view document) const override {
        return inner_->EditedPathFor(document);
    }
    std::u16string DocumentNamedBy(std::u16string_view xliff) const override { return inner_->DocumentNamedBy(xliff); }
    std::string TargetLine(std::u16string_view markup) const override { return inner_->TargetLine(markup); }
    std::string StatusLine(std::u16string_view status) const override { return inner_->StatusLine(status); }
    void EditSegment(std::int32_t index, std::optional<std::string> targetLine,
                     std::optional<std::string> statusLine) override {
        inner_->EditSegment(index, std::move(targetLine), std::move(statusLine));
    }
    void SetTargetLanguage(std::u16string_view language) override { inner_->SetTargetLanguage(language); }
    bool WriteTo(StagedFile& file, OutputView& view, const WriteProgress& progress) override {
        return inner_->WriteTo(file, view, progress);
    }

private:
    // Has to stay declared before reader_: members are built in this order, and reader_'s
    // initialiser calls inner_->Reader(). On destruction reader_ goes first, so its reference does
    // not outlast the editor.
    std::unique_ptr<DocumentEditor> inner_;
    RecordsOnly reader_;
};

// What a merge gave: the merged bytes and every figure of its report.
std::string DecisionOutcome(const MergeResult& result, const std::string& merged) {
    // The counts are written as well as the lists below, so a count that disagrees between the two
    // merges shows even where the lists are equal.
    std::string text = "outcome " + std::to_string(static_cast<int>(result.outcome)) + " " + test::U8(result.message) +
                       "\ntranslated " + std::to_string(result.translated) + " changed " +
                       std::to_string(result.changed) + " left out " + std::to_string(result.leftOutCount) +
                       " remarks " + std::to_string(result.remarkCount) + "\n";
    for (const MergeLeftOut& left : result.leftOut) {
        text += "left out " + std::to_string(left.segment) + " " + test::U8(left.unitId) + ": " +
                test::U8(left.reason) + "\n";
    }
    for (const MergeLeftOut& remark : result.remarks) {
        text += "remark " + std::to_string(remark.segment) + ": " + test::U8(remark.reason) + "\n";
    }
    return text + merged;
}

struct Utf8Case {
    const char* name;
    const char* output;  // the conversion's output
    int segments;
    int changeEvery;     // every n-th target changed; 0 for none
    unsigned seed;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class Utf8Decisions : public testing::TestWithParam<Utf8Case> {};

// Converts a random document, alters some targets in the XLIFF, then merges the same files twice,
// with the plain QVR editor and with RecordsOnlyEditor. Report, merged bytes and view text have to
// agree.
TEST_P(Utf8Decisions, MergeAsDecodedRecordsDo) {
    const Utf8Case& c = GetParam();
    std::mt19937 random(c.seed);
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), test::RandomDocument(random, c.segments));
    NullOutputView quiet;
    ASSERT_TRUE(ConvertDocument(test::U16(dir.File("doc.qvr")), QvrReaderFactory(), *WriterFor(test::U16(c.output)),
                                quiet)
                    .Converted());
    std::string xliff = test::ReadFile(dir.File("doc.xlf"));
    if (c.changeEvery > 0) {
        std::string changed;
        int targets = 0;
        // Copies the XLIFF piece by piece, each time up to the next closing target tag, then the
        // rest once none is left. The result grows in a second string, so the positions found in
        // xliff stay valid.
        for (std::size_t at = 0;;) {
            const std::size_t end = xliff.find("</target>", at);
            if (end == std::string::npos) {
                changed += xliff.substr(at);
                break;
            }
            changed += xliff.substr(at, end - at);
            // The count moves on at every target, changed or not, and starts at 0, so the first
            // target is changed in every case that gets here. With 3, targets 0, 3 and 6 get the
            // suffix; with 1 all do.
            if (targets++ % c.changeEvery == 0) changed += " [de]";
            changed += "</target>";
            // 9 is the length of the closing tag, so the next search starts behind the one just
            // copied.
            at = end + 9;
        }
        xliff = changed;
    }
    test::WriteFile(dir.File("doc.xlf"), xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    request.document = test::U16(dir.File("doc.qvr"));
    const TranslatedReaderFactory reader = TranslatedReaderFor(request.xliff);
    test::RecordingView viewed;
    const MergeResult byViews = MergeDocument(request, QvrEditorFactory(), reader, viewed);
    ASSERT_TRUE(byViews.Merged()) << test::U8(byViews.message);
    // Read before the second merge, which writes to the same path. Read later, both sides of the
    // comparison would hold the second merge's bytes.
    const std::string fromViews = DecisionOutcome(byViews, test::ReadFile(dir.File("doc.translated.qvr")));
    test::RecordingView recorded;
    const MergeResult byRecords = MergeDocument(
        request, [] { return std::unique_ptr<DocumentEditor>(std::make_unique<RecordsOnlyEditor>()); }, reader,
        recorded);
    // An expectation rather than an assertion, so that the comparison below still runs and shows
    // how the outcomes differ.
    EXPECT_TRUE(byRecords.Merged()) << test::U8(byRecords.message);
    EXPECT_EQ(test::Diff(DecisionOutcome(byRecords, test::ReadFile(dir.File("doc.translated.qvr"))), fromViews), "");
    EXPECT_EQ(recorded.Text(), viewed.Text());
}

INSTANTIATE_TEST_SUITE_P(Documents, Utf8Decisions,
                         testing::Values(Utf8Case{"Untouched", "1.1", 1500, 0, 11},
                                         Utf8Case{"EveryTargetChanged", "1.1", 1500, 1, 12},
                                         Utf8Case{"EveryThirdChanged", "1.1", 1300, 3, 13},
                                         Utf8Case{"Xliff12EveryOtherChanged", "1.2", 1200, 2, 14},
                                         Utf8Case{"Xliff12Untouched", "1.2", 1200, 0, 15}),
                         test::CaseName());

}  // namespace
}  // namespace morbanek
