// The units of one conversion, made in batches of segments on worker
// threads and written in the order of the segments, by whichever thread
// finishes the batch that is due, or, for a view that shows lines, by the
// calling thread alone: the file and the view get one batch at a time, in
// order. A huge segment goes alone, written in pieces by the calling thread
// after the batches before it. What comes out is the same whatever the
// number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Cores.h"
#include "base/ForkJoin.h"
#include "base/OutputView.h"
#include "base/StagedFile.h"
#include "reader/DocumentWriter.h"

namespace morbanek {

struct UnitBatch;

class UnitBatches {
public:
    // Writes the units `writer` makes to `file` and `view`. `workers` threads
    // convert the batches; with 0 the calling thread does, as it does when
    // none of them can start (fewer that start share the work). A document
    // of one batch never starts a thread. A batch holds at most
    // `batchSegments` segments (0: the default).
    UnitBatches(unsigned workers, std::size_t batchSegments, const DocumentWriter& writer, StagedFile& file,
                OutputView& view);
    UnitBatches(const UnitBatches&) = delete;
    UnitBatches& operator=(const UnitBatches&) = delete;
    // Stops the workers; what they had not written is dropped.
    ~UnitBatches();

    // Adds the segment `index`, its texts valid UTF-8 that must stay where
    // they are until the segment is written.
    void Add(std::int32_t index, std::string_view source, std::string_view target);
    // Adds the segment `index`, its texts UTF-16, copied.
    void Add(std::int32_t index, std::u16string_view source, std::u16string_view target);
    // Either Add, for a segment of a megabyte of text or more, writes it
    // before it returns, after everything added before, in pieces on the
    // calling thread (DocumentWriter::WriteUnitInPieces), and throws as WriteDone.

    // Writes the batches that are done, in order. Throws what converting or
    // writing one threw (std::length_error for a line of 2 GiB or more,
    // std::bad_alloc, std::system_error).
    void WriteDone();
    // Converts what is left and writes everything, in order. Throws as WriteDone.
    void Finish();

    [[nodiscard]] std::int32_t UnitsWritten() const { return unitsWritten_; }

private:
    template <class CharT>
    void AddAlone(std::int32_t index, std::basic_string_view<CharT> source, std::basic_string_view<CharT> target);
    void NewBatch();
    void Submit(bool last);
    void Work();
    // Writes the done batches at the front, in order, unless another thread
    // already does; `lock` holds mutex_.
    void WriteReady(std::unique_lock<std::mutex>& lock);
    // Waits until `done()` holds, writing what is ready meanwhile when the
    // view shows lines; `lock` holds mutex_.
    template <class Done>
    void WaitFor(std::unique_lock<std::mutex>& lock, Done done);
    void Write(UnitBatch& batch);
    void ThrowIfFailed();

    const unsigned workerCount_;
    const std::size_t batchSegments_;
    const DocumentWriter& writer_;
    StagedFile& file_;
    OutputView& view_;
    const bool showLines_;
    std::unique_ptr<UnitBatch> current_;
    std::deque<std::unique_ptr<UnitBatch>> inFlight_;  // in order; the workers take from `pending_`
    std::deque<UnitBatch*> pending_;
    std::mutex mutex_;
    std::condition_variable work_;  // a batch is pending, or the workers must stop
    std::condition_variable done_;  // a batch is done
    bool stopping_ = false;
    bool writing_ = false;            // a thread is writing batches
    std::exception_ptr writeError_;   // what ended the writing; nothing is written after it
    // Written batches kept for the next ones: their memory stays mapped and
    // filled in, where a fresh allocation for each batch costs every thread
    // page faults and waits for the address space lock.
    std::vector<std::unique_ptr<UnitBatch>> spare_;
    std::int32_t unitsWritten_ = 0;
    bool threadsTried_ = false;  // the workers were asked to start
    // Last, so that it joins the workers (told to stop) before the rest goes.
    ForkJoin workers_;
};

}  // namespace morbanek
