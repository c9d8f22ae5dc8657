// The segments of one merge, decided in batches on worker threads (an
// OrderedBatches pool) while the XLIFF is still being read. Each decision
// has a slot, given when its segment is added; the decisions are the same
// whatever the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/OrderedBatches.h"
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
    std::size_t Add(std::int32_t index, TranslatedUnit&& unit, SegmentRecord&& record);
    // As Add, for a segment read as `view` (DocumentReader::GetSegmentUtf8),
    // decided by DecideSegmentUtf8 on the thread that decides it, which
    // decodes what the decision needs of its texts: the calling thread,
    // which reads the XLIFF, neither decodes nor allocates for them.
    // The view's bytes must stay valid until Finish.
    std::size_t AddUtf8(std::int32_t index, TranslatedUnit&& unit, const SegmentView& view);
    // Adds a decision made already; returns its slot. Throws as Add.
    std::size_t AddDecided(SegmentDecision decision);

    // Decides what is left (the last batch on the calling thread) and waits
    // for every batch. Throws as Add.
    void Finish();
    // The decision in `slot`, after Finish, moved out: its lines, leftOut
    // and remark (`segment` and `repeated` are not kept). Once for a slot.
    [[nodiscard]] SegmentDecision Take(std::size_t slot);

private:
    static constexpr std::size_t kBatch = 512;
    struct Item {
        std::int32_t index = 0;
        TranslatedUnit unit;
        SegmentRecord record;
        SegmentView view;      // the segment's UTF-8 texts, when `utf8`
        bool utf8 = false;     // decided from `view`, not `record`
        bool decided = false;  // the decision is there already
    };
    // A decision as it waits for Finish: every segment of a document of
    // millions has one, so it holds its lines alone, and the reasons and
    // remarks that few segments have go to rare_.
    struct Kept {
        std::string targetLine;
        std::string statusLine;
        std::uint32_t rare = 0;  // 1 + its place in rare_; 0 for none
        bool hasTarget = false;
        bool hasStatus = false;
    };
    struct Rare {
        std::u16string leftOut;
        std::u16string remark;
    };
    struct Batch {
        std::vector<Item> items;
        std::vector<SegmentDecision> decisions;  // made by the workers, one for each item
        std::vector<Kept>* kept = nullptr;       // its place in kept_
    };

    std::size_t Slot(Item item, SegmentDecision decided);
    void NewBatch();
    void Decide(Batch& batch) const;
    // Keeps the decisions of a batch decided and frees its items, on the
    // calling thread: memory goes back to the thread that took it, where
    // frees from other threads would make every thread wait for the
    // allocator's locks.
    void Reclaim(Batch& batch);

    const DocumentEditor& editor_;
    // The decisions of every batch delivered so far, in slots of kBatch; a
    // deque keeps each batch's in its place as more come.
    std::deque<std::vector<Kept>> kept_;
    std::vector<Rare> rare_;
    std::unique_ptr<Batch> current_;
    // Last, so that it stops its workers before the rest goes.
    OrderedBatches<Batch> batches_;
};

}  // namespace morbanek
