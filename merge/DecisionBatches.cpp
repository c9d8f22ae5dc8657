#include "merge/DecisionBatches.h"

#include <utility>

namespace morbanek {

DecisionBatches::DecisionBatches(unsigned workers, const DocumentEditor& editor)
    : workerCount_(workers), editor_(editor) {}

DecisionBatches::~DecisionBatches() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    // workers_ joins them as it goes.
}

std::size_t DecisionBatches::Add(std::int32_t index, XliffUnit&& unit, SegmentRecord&& record) {
    return Slot(Item{index, std::move(unit), std::move(record), false}, {});
}

std::size_t DecisionBatches::AddDecided(SegmentDecision decision) { return Slot(Item{0, {}, {}, true}, std::move(decision)); }

std::size_t DecisionBatches::Slot(Item item, SegmentDecision decided) {
    if (batches_.empty() || batches_.back()->items.size() == kBatch) {
        if (!batches_.empty()) Submit();
        Reclaim(false);
        batches_.push_back(std::make_unique<Batch>());
        batches_.back()->items.reserve(kBatch);
        batches_.back()->decisions.resize(kBatch);
    }
    Batch& batch = *batches_.back();
    const std::size_t position = batch.items.size();
    if (item.decided) batch.decisions[position] = std::move(decided);
    batch.items.push_back(std::move(item));
    return (batches_.size() - 1) * kBatch + position;
}

void DecisionBatches::Decide(Batch& batch) const {
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        Item& item = batch.items[i];
        if (!item.decided) batch.decisions[i] = DecideSegment(item.index, item.unit, item.record, editor_);
    }
}

void DecisionBatches::Reclaim(bool all) {
    std::unique_lock lock(mutex_);
    while (reclaimed_ < batches_.size() && (batches_[reclaimed_]->done || all)) {
        Batch& batch = *batches_[reclaimed_++];
        lock.unlock();
        batch.decisions.resize(batch.items.size());
        std::vector<Item>().swap(batch.items);  // `= {}` would keep the memory
        lock.lock();
    }
}

void DecisionBatches::Submit() {
    Batch& batch = *batches_.back();
    if (workerCount_ != 0 && !threadsTried_) {
        threadsTried_ = true;
        while (workers_.Started() < workerCount_ && workers_.Start([this] { Work(); })) {
        }
    }
    // Without threads (none asked for, or none could start) this one decides.
    if (workers_.Started() == 0) {
        Decide(batch);
        const std::lock_guard lock(mutex_);
        batch.done = true;
        return;
    }
    std::unique_lock lock(mutex_);
    // Enough waiting to keep every worker busy; more would only hold units.
    done_.wait(lock, [&] { return undone_ < 2 * workers_.Started() + 2 || error_; });
    if (error_) std::rethrow_exception(error_);
    pending_.push_back(&batch);
    ++undone_;
    lock.unlock();
    work_.notify_one();
}

void DecisionBatches::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        Batch* batch = pending_.front();
        pending_.pop_front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            Decide(*batch);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        batch->done = true;
        if (failure && !error_) error_ = failure;
        --undone_;
        done_.notify_all();
    }
}

void DecisionBatches::Finish() {
    if (!batches_.empty() && !batches_.back()->done) {
        // The last batch, full or not, is decided here: nothing else remains
        // for this thread to do.
        Decide(*batches_.back());
        const std::lock_guard lock(mutex_);
        batches_.back()->done = true;
    }
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return undone_ == 0; });
        if (error_) std::rethrow_exception(error_);
    }
    Reclaim(true);
}

SegmentDecision& DecisionBatches::operator[](std::size_t slot) {
    return batches_[slot / kBatch]->decisions[slot % kBatch];
}

}  // namespace morbanek
