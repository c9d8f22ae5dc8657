#include "conversion/UnitBatches.h"

#include "conversion/UnitBatch.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// A batch closes at this many segments or this much of their text, so that
// the batches in flight stay a few megabytes whatever the document.
constexpr std::size_t kBatchSegments = 2048;
constexpr std::size_t kBatchInput = std::size_t{1} << 20;
constexpr std::size_t kMostInFlight = 16;
// A segment with this much text or more is written alone, in pieces: held
// whole in a batch, its lines would take several times its size.
constexpr std::size_t kHugeSegment = kBatchInput;

}  // namespace

UnitBatches::UnitBatches(unsigned workers, std::size_t batchSegments, const DocumentWriter& writer, StagedFile& file,
                         OutputView& view, const std::atomic<bool>* cancel)
    : batchSegments_(batchSegments != 0 ? batchSegments : kBatchSegments), writer_(writer), file_(file), view_(view),
      showLines_(view.ShowsLines()), cancel_(cancel),
      batches_(workers, kMostInFlight,
               showLines_ ? OrderedBatches<UnitBatch>::Delivery::kCallingThread
                          : OrderedBatches<UnitBatch>::Delivery::kAnyThread,
               [this](UnitBatch& batch) { ConvertBatch(batch, writer_, showLines_); },
               [this](UnitBatch& batch) { Write(batch); }) {
    NewBatch();
}

// The pool, last, stops the workers first; what they had not written goes.
UnitBatches::~UnitBatches() = default;

void UnitBatches::NewBatch() {
    current_ = batches_.Spare();
    if (current_) return;
    current_ = std::make_unique<UnitBatch>();
    current_->utf8.reserve(batchSegments_);
}

void UnitBatches::Add(std::int32_t index, const UnitTexts<char>& texts) {
    const std::size_t input = texts.source.size() + texts.target.size() + texts.status.size() + texts.note.size();
    if (input >= kHugeSegment) return AddAlone(index, texts);
    current_->utf8.push_back({index, texts});
    current_->input += input;
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit();
}

void UnitBatches::Add(std::int32_t index, const UnitTexts<char16_t>& texts) {
    const std::size_t input = texts.source.size() + texts.target.size() + texts.status.size() + texts.note.size();
    if (input >= kHugeSegment) return AddAlone(index, texts);
    current_->utf16.push_back({index, std::u16string(texts.source), std::u16string(texts.target),
                               std::u16string(texts.status), std::u16string(texts.note)});
    current_->input += input;
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit();
}

void UnitBatches::Add(std::int32_t index, const SegmentUtf16View& texts) {
    const std::size_t input =
        texts.SourceText.units + texts.TargetText.units + texts.Status.units + texts.Note.units;
    if (input >= kHugeSegment) {
        std::u16string source, target, status, note;
        AssignUtf16Units(texts.SourceText.data, texts.SourceText.units, texts.SourceText.bigEndian, source);
        AssignUtf16Units(texts.TargetText.data, texts.TargetText.units, texts.TargetText.bigEndian, target);
        AssignUtf16Units(texts.Status.data, texts.Status.units, texts.Status.bigEndian, status);
        AssignUtf16Units(texts.Note.data, texts.Note.units, texts.Note.bigEndian, note);
        return AddAlone(index, UnitTexts<char16_t>{source, target, status, note});
    }
    current_->utf16Bytes.push_back({index, texts});
    current_->input += input;
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit();
}

template <class CharT>
void UnitBatches::AddAlone(std::int32_t index, const UnitTexts<CharT>& texts) {
    // What came before is written first; the workers wait meanwhile.
    Submit();
    batches_.Drain();
    writer_.WriteUnitInPieces(index, texts, file_, view_, showLines_, cancel_);
    ++unitsWritten_;
}

void UnitBatches::Submit() {
    if (current_->size() == 0) return;
    std::unique_ptr<UnitBatch> batch = std::move(current_);
    NewBatch();
    batches_.Submit(std::move(batch));
}

void UnitBatches::Write(UnitBatch& batch) {
    if (batch.error) std::rethrow_exception(batch.error);
    file_.Write(reinterpret_cast<const std::uint8_t*>(batch.bytes.data()), batch.bytes.size());
    if (showLines_) {
        std::size_t start = 0;
        for (const std::size_t end : batch.viewEnds) {
            view_.AppendLine(std::u16string_view(batch.viewText).substr(start, end - start));
            start = end;
        }
    }
    unitsWritten_ += batch.units;
    // Empty for the next one, its memory kept.
    batch.Reuse();
}

void UnitBatches::WriteDone() { batches_.DeliverReady(); }

void UnitBatches::Finish() {
    std::unique_ptr<UnitBatch> last;
    if (current_->size() != 0) last = std::move(current_);
    batches_.Finish(std::move(last));
}

}  // namespace morbanek
