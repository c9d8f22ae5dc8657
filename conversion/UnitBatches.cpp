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

void UnitBatches::Add(std::int32_t index, std::string_view source, std::string_view target) {
    if (source.size() + target.size() >= kHugeSegment) return AddAlone(index, source, target);
    current_->utf8.push_back({index, source, target});
    current_->input += source.size() + target.size();
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit();
}

void UnitBatches::Add(std::int32_t index, std::u16string_view source, std::u16string_view target) {
    if (source.size() + target.size() >= kHugeSegment) return AddAlone(index, source, target);
    current_->utf16.push_back({index, std::u16string(source), std::u16string(target)});
    current_->input += source.size() + target.size();
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit();
}

void UnitBatches::Add(std::int32_t index, Utf16Bytes source, Utf16Bytes target) {
    if (source.units + target.units >= kHugeSegment) {
        std::u16string sourceText, targetText;
        AssignUtf16Units(source.data, source.units, source.bigEndian, sourceText);
        AssignUtf16Units(target.data, target.units, target.bigEndian, targetText);
        return AddAlone(index, std::u16string_view(sourceText), std::u16string_view(targetText));
    }
    current_->utf16Bytes.push_back({index, source, target});
    current_->input += source.units + target.units;
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit();
}

template <class CharT>
void UnitBatches::AddAlone(std::int32_t index, std::basic_string_view<CharT> source,
                           std::basic_string_view<CharT> target) {
    // What came before is written first; the workers wait meanwhile.
    Submit();
    batches_.Drain();
    writer_.WriteUnitInPieces(index, source, target, file_, view_, showLines_, cancel_);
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
