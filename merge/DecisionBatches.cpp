#include "merge/DecisionBatches.h"

#include <cstdint>
#include <utility>

#include "platform/PerThread.h"
#include "text/Unicode.h"

namespace morbanek {

DecisionBatches::DecisionBatches(unsigned workers, const DocumentEditor& editor)
    : editor_(editor),
      // The units wait in memory: two batches per worker keep every worker
      // busy, and the pool holds no more than that.
      batches_(workers, SIZE_MAX, OrderedBatches<Batch>::Delivery::kCallingThread,
               [this](Batch& batch) { Decide(batch); }, &DecisionBatches::Reclaim) {}

// The pool, last, stops the workers first; what they had not decided goes.
DecisionBatches::~DecisionBatches() = default;

namespace {

// Valid UTF-8 (GetSegmentUtf8 hands out no other) as the record's UTF-16.
void Decode(std::string_view text, std::u16string& out) {
    out.clear();
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
}

}  // namespace

std::size_t DecisionBatches::Add(std::int32_t index, TranslatedUnit&& unit, SegmentRecord&& record) {
    return Slot(Item{index, std::move(unit), std::move(record), {}, false, false}, {});
}

std::size_t DecisionBatches::AddUtf8(std::int32_t index, TranslatedUnit&& unit, const SegmentView& view) {
    return Slot(Item{index, std::move(unit), {}, view, true, false}, {});
}

std::size_t DecisionBatches::AddDecided(SegmentDecision decision) {
    return Slot(Item{0, {}, {}, {}, false, true}, std::move(decision));
}

void DecisionBatches::NewBatch() {
    current_ = batches_.Spare();
    if (!current_) {
        current_ = std::make_unique<Batch>();
        current_->items.reserve(kBatch);
    }
    current_->decisions = &decisions_.emplace_back(kBatch);
}

std::size_t DecisionBatches::Slot(Item item, SegmentDecision decided) {
    if (!current_ || current_->items.size() == kBatch) {
        if (current_) batches_.Submit(std::move(current_));
        NewBatch();
    }
    Batch& batch = *current_;
    const std::size_t position = batch.items.size();
    if (item.decided) (*batch.decisions)[position] = std::move(decided);
    batch.items.push_back(std::move(item));
    return (decisions_.size() - 1) * kBatch + position;
}

void DecisionBatches::Decide(Batch& batch) const {
    std::vector<SegmentDecision>& decisions = *batch.decisions;
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        Item& item = batch.items[i];
        if (item.decided) continue;
        if (!item.utf8) {
            decisions[i] = DecideSegment(item.index, item.unit, item.record, editor_);
            continue;
        }
        // Each thread keeps one record, whose buffers serve every segment
        // it decodes: no allocation per segment, and none freed elsewhere.
        SegmentRecord& record = PerThread<SegmentRecord>();
        Decode(item.view.SourceText, record.SourceText);
        Decode(item.view.TargetText, record.TargetText);
        Decode(item.view.Status, record.Status);
        Decode(item.view.Note, record.Note);
        decisions[i] = DecideSegment(item.index, item.unit, record, editor_);
    }
}

void DecisionBatches::Reclaim(Batch& batch) {
    batch.decisions->resize(batch.items.size());
    batch.items.clear();  // the units go; the room for the next batch's stays
    batch.decisions = nullptr;
}

void DecisionBatches::Finish() {
    std::unique_ptr<Batch> last;
    if (current_ && !current_->items.empty()) last = std::move(current_);
    batches_.Finish(std::move(last));
}

SegmentDecision& DecisionBatches::operator[](std::size_t slot) { return decisions_[slot / kBatch][slot % kBatch]; }

}  // namespace morbanek
