// The units of one conversion, made in batches of segments on worker
// threads (an OrderedBatches pool) and written in the order of the segments,
// by whichever thread finishes the batch that is due, or, for a view that
// shows lines, by the calling thread alone: the file and the view get one
// batch at a time, in order. A huge segment goes alone, written in pieces by the calling thread
// after the batches before it. What comes out is the same whatever the
// number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/OrderedBatches.h"
#include "base/OutputView.h"
#include "base/StagedFile.h"
#include "reader/DocumentReader.h"
#include "reader/DocumentWriter.h"

namespace morbanek {

struct UnitBatch;

class UnitBatches {
public:
    // Writes the units `writer` makes to `file` and `view`. `workers` threads
    // convert the batches, and the calling thread too while it waits for
    // them; with 0 the calling thread does, as it does when none of them
    // can start (fewer that start share the work). A document
    // of one batch never starts a thread. A batch holds at most
    // `batchSegments` segments (0: the default). A huge segment stops
    // between its pieces once `cancel` (when given) is true.
    UnitBatches(unsigned workers, std::size_t batchSegments, const DocumentWriter& writer, StagedFile& file,
                OutputView& view, const std::atomic<bool>* cancel = nullptr);
    UnitBatches(const UnitBatches&) = delete;
    UnitBatches& operator=(const UnitBatches&) = delete;
    // Stops the workers; what they had not written is dropped.
    ~UnitBatches();

    // Adds the segment `index`, its texts valid UTF-8 that must stay where
    // they are until the segment is written.
    void Add(std::int32_t index, const UnitTexts<char>& texts);
    // Adds the segment `index`, its texts UTF-16, copied.
    void Add(std::int32_t index, const UnitTexts<char16_t>& texts);
    // Adds the segment `index`, its texts the bytes of valid UTF-16 that
    // must stay where they are until the segment is written; they are
    // decoded where the batch is converted.
    void Add(std::int32_t index, const SegmentUtf16View& texts);
    // Either Add, for a segment of a megabyte of text or more, writes it
    // before it returns, after everything added before, in pieces on the
    // calling thread (DocumentWriter::WriteUnitInPieces), and throws as
    // WriteDone, or UnitCancelled (the file then holds part of it).

    // Writes the batches that are done, in order. Throws what converting or
    // writing one threw (std::length_error for a line of 2 GiB or more,
    // std::bad_alloc, std::system_error).
    void WriteDone();
    // Converts what is left (the last batch on the calling thread) and
    // writes everything, in order. Throws as WriteDone.
    void Finish();

    [[nodiscard]] std::int32_t UnitsWritten() const { return unitsWritten_; }

private:
    template <class CharT>
    void AddAlone(std::int32_t index, const UnitTexts<CharT>& texts);
    // The batch to fill next: a written one again, or a new one.
    void NewBatch();
    void Submit();
    // Writes a converted batch: on the calling thread when the view shows
    // lines (a view may belong to a thread, as a window's fields do), on any
    // thread otherwise, one batch at a time, in order either way.
    void Write(UnitBatch& batch);

    const std::size_t batchSegments_;
    const DocumentWriter& writer_;
    StagedFile& file_;
    OutputView& view_;
    const bool showLines_;
    const std::atomic<bool>* cancel_;
    std::unique_ptr<UnitBatch> current_;
    std::int32_t unitsWritten_ = 0;
    // Last, so that it stops its workers before the rest goes. It keeps the
    // written batches for the next ones: their memory stays mapped and
    // filled in, where a fresh allocation for each batch costs every thread
    // page faults and waits for the address space lock.
    OrderedBatches<UnitBatch> batches_;
};

}  // namespace morbanek
