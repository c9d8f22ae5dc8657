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
               [this](Batch& batch) { Decide(batch); }, [this](Batch& batch) { Reclaim(batch); }) {}

// The pool, last, stops the workers first; what they had not decided goes.
DecisionBatches::~DecisionBatches() = default;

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
        current_->decisions.resize(kBatch);
    }
    current_->kept = &kept_.emplace_back(kBatch);
}

std::size_t DecisionBatches::Slot(Item item, SegmentDecision decided) {
    if (!current_ || current_->items.size() == kBatch) {
        if (current_) batches_.Submit(std::move(current_));
        NewBatch();
    }
    Batch& batch = *current_;
    const std::size_t position = batch.items.size();
    if (item.decided) batch.decisions[position] = std::move(decided);
    batch.items.push_back(std::move(item));
    return (kept_.size() - 1) * kBatch + position;
}

void DecisionBatches::Decide(Batch& batch) const {
    std::vector<SegmentDecision>& decisions = batch.decisions;
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        Item& item = batch.items[i];
        if (item.decided) continue;
        if (!item.utf8) {
            decisions[i] = DecideSegment(item.index, item.unit, item.record, editor_);
            continue;
        }
        // Each thread keeps one record, whose buffers serve every segment
        // it decodes texts of: no allocation per segment, none freed elsewhere.
        decisions[i] = DecideSegmentUtf8(item.index, item.unit, item.view, PerThread<SegmentRecord>(), editor_);
    }
}

void DecisionBatches::Reclaim(Batch& batch) {
    std::vector<Kept>& kept = *batch.kept;
    kept.resize(batch.items.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SegmentDecision& decision = batch.decisions[i];
        Kept& k = kept[i];
        k.hasTarget = decision.targetLine.has_value();
        k.hasStatus = decision.statusLine.has_value();
        if (k.hasTarget) k.targetLine = std::move(*decision.targetLine);
        if (k.hasStatus) k.statusLine = std::move(*decision.statusLine);
        if (!decision.leftOut.empty() || !decision.remark.empty()) {
            rare_.push_back({std::move(decision.leftOut), std::move(decision.remark)});
            k.rare = static_cast<std::uint32_t>(rare_.size());
        }
        decision = SegmentDecision();  // the slot is reused by the next batch
    }
    batch.items.clear();  // the units go; the room for the next batch's stays
    batch.kept = nullptr;
}

void DecisionBatches::Finish() {
    std::unique_ptr<Batch> last;
    if (current_ && !current_->items.empty()) last = std::move(current_);
    batches_.Finish(std::move(last));
}

SegmentDecision DecisionBatches::Take(std::size_t slot) {
    Kept& k = kept_[slot / kBatch][slot % kBatch];
    SegmentDecision decision;
    if (k.hasTarget) decision.targetLine = std::move(k.targetLine);
    if (k.hasStatus) decision.statusLine = std::move(k.statusLine);
    if (k.rare != 0) {
        Rare& rare = rare_[k.rare - 1];
        decision.leftOut = std::move(rare.leftOut);
        decision.remark = std::move(rare.remark);
    }
    return decision;
}

}  // namespace morbanek
