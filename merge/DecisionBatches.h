// The segments of one merge, decided in batches on worker threads while the
// XLIFF is still being read. Each decision has a slot, given when its
// segment is added; the decisions are the same whatever the number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ForkJoin.h"
#include "merge/SegmentDecision.h"

namespace morbanek {

class DecisionBatches {
public:
    // `workers` threads decide the batches; with 0 the calling thread does
    // as each batch fills, as it does when none of them can start (fewer
    // that start share the work). No thread starts before a batch is full.
    DecisionBatches(unsigned workers, const DocumentEditor& editor);
    DecisionBatches(const DecisionBatches&) = delete;
    DecisionBatches& operator=(const DecisionBatches&) = delete;
    // Stops the workers; what they had not decided is dropped.
    ~DecisionBatches();

    // Adds segment `index`, read as `record`, to be decided against `unit`
    // (DecideSegment); returns its decision's slot. Waits while many batches
    // wait for a worker, so that the units in memory stay few. Throws what
    // deciding a batch threw (std::bad_alloc).
    std::size_t Add(std::int32_t index, XliffUnit&& unit, SegmentRecord&& record);
    // Adds a decision made already; returns its slot.
    std::size_t AddDecided(SegmentDecision decision);

    // Decides what is left and waits for every batch. Throws as Add.
    void Finish();
    // The decision in `slot`, after Finish.
    [[nodiscard]] SegmentDecision& operator[](std::size_t slot);

private:
    static constexpr std::size_t kBatch = 512;
    struct Item {
        std::int32_t index = 0;
        XliffUnit unit;
        SegmentRecord record;
        bool decided = false;  // the decision is there already
    };
    struct Batch {
        std::vector<Item> items;
        std::vector<SegmentDecision> decisions;
        bool done = false;  // under mutex_ once submitted
    };

    std::size_t Slot(Item item, SegmentDecision decided);
    void Submit();
    void Decide(Batch& batch) const;
    // Frees the items of the batches decided so far. Memory goes back to
    // the thread that took it: frees from other threads would make every
    // thread wait for the allocator's locks.
    void Reclaim(bool all);
    void Work();

    const unsigned workerCount_;
    const DocumentEditor& editor_;
    std::vector<std::unique_ptr<Batch>> batches_;  // every batch so far, the last one filling
    std::deque<Batch*> pending_;
    std::size_t reclaimed_ = 0;  // batches whose items are freed
    std::size_t undone_ = 0;  // submitted batches not yet decided
    std::mutex mutex_;
    std::condition_variable work_;  // a batch is pending, or the workers must stop
    std::condition_variable done_;  // a batch is decided
    bool stopping_ = false;
    std::exception_ptr error_;
    bool threadsTried_ = false;  // the workers were asked to start
    // Last, so that it joins the workers (told to stop) before the rest goes.
    ForkJoin workers_;
};

}  // namespace morbanek
