#include "conversion/UnitBatches.h"

#include <algorithm>
#include <exception>

#include "conversion/UnitBatch.h"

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
                         OutputView& view)
    : workerCount_(workers), batchSegments_(batchSegments != 0 ? batchSegments : kBatchSegments), writer_(writer),
      file_(file), view_(view), showLines_(view.ShowsLines()) {
    NewBatch();
}

void UnitBatches::NewBatch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            current_ = std::move(spare_.back());
            spare_.pop_back();
            return;
        }
    }
    current_ = std::make_unique<UnitBatch>();
    current_->utf8.reserve(batchSegments_);
}

UnitBatches::~UnitBatches() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    work_.notify_all();
    // workers_ joins them as it goes.
}

void UnitBatches::Add(std::int32_t index, std::string_view source, std::string_view target) {
    if (source.size() + target.size() >= kHugeSegment) return AddAlone(index, source, target);
    current_->utf8.push_back({index, source, target});
    current_->input += source.size() + target.size();
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit(false);
}

void UnitBatches::Add(std::int32_t index, std::u16string_view source, std::u16string_view target) {
    if (source.size() + target.size() >= kHugeSegment) return AddAlone(index, source, target);
    current_->utf16.push_back({index, std::u16string(source), std::u16string(target)});
    current_->input += source.size() + target.size();
    if (current_->size() >= batchSegments_ || current_->input >= kBatchInput) Submit(false);
}

template <class CharT>
void UnitBatches::AddAlone(std::int32_t index, std::basic_string_view<CharT> source,
                           std::basic_string_view<CharT> target) {
    // What came before is written first; the workers wait meanwhile.
    Submit(false);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitFor(lock, [this] { return (inFlight_.empty() && !writing_) || writeError_; });
        ThrowIfFailed();
    }
    writer_.WriteUnitInPieces(index, source, target, file_, view_, showLines_);
    ++unitsWritten_;
}

void UnitBatches::Submit(bool last) {
    if (current_->size() == 0) return;
    std::unique_ptr<UnitBatch> batch = std::move(current_);
    NewBatch();
    // A document of one batch is done sooner than a thread starts.
    if (workerCount_ != 0 && !last && !threadsTried_) {
        threadsTried_ = true;
        while (workers_.Started() < workerCount_ && workers_.Start([this] { Work(); })) {
        }
    }
    // Without threads (none asked for, or none could start) this one does
    // the work.
    if (workers_.Started() == 0) {
        ConvertBatch(*batch, writer_, showLines_);
        batch->done = true;
        std::unique_lock<std::mutex> lock(mutex_);
        inFlight_.push_back(std::move(batch));
        WriteReady(lock);
        ThrowIfFailed();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    pending_.push_back(batch.get());
    inFlight_.push_back(std::move(batch));
    work_.notify_one();
    // Enough batches waiting keep every worker busy; more would only take
    // memory and hold back the writing.
    const std::size_t limit = std::min<std::size_t>(2 * workers_.Started() + 1, kMostInFlight);
    WaitFor(lock, [&] { return inFlight_.size() <= limit || writeError_; });
    ThrowIfFailed();
}

template <class Done>
void UnitBatches::WaitFor(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        // The view takes its lines on the calling thread only: a view may
        // belong to a thread, as a window's fields do.
        if (showLines_) WriteReady(lock);
        if (done()) return;
        done_.wait(lock);
    }
}

void UnitBatches::Work() {
    for (;;) {
        UnitBatch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            batch = pending_.front();
            pending_.pop_front();
        }
        ConvertBatch(*batch, writer_, showLines_);
        std::unique_lock<std::mutex> lock(mutex_);
        batch->done = true;
        if (showLines_) {
            done_.notify_all();
        } else {
            WriteReady(lock);
        }
    }
}

void UnitBatches::WriteReady(std::unique_lock<std::mutex>& lock) {
    // One writer at a time; another that finds the duty taken leaves its
    // batch to it, as the writer looks at the front again before it stops.
    if (writing_) return;
    writing_ = true;
    while (!stopping_ && !writeError_ && !inFlight_.empty() && inFlight_.front()->done) {
        std::unique_ptr<UnitBatch> front = std::move(inFlight_.front());
        inFlight_.pop_front();
        lock.unlock();
        std::exception_ptr error;
        try {
            Write(*front);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) front->Reuse();
        lock.lock();
        if (error) {
            writeError_ = error;
        } else {
            spare_.push_back(std::move(front));
        }
        // Room in flight now, not once the whole run of done batches is
        // written: the calling thread goes on adding meanwhile.
        done_.notify_all();
    }
    writing_ = false;
    done_.notify_all();
}

void UnitBatches::ThrowIfFailed() {
    if (writeError_) std::rethrow_exception(writeError_);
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
}

void UnitBatches::WriteDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    WriteReady(lock);
    ThrowIfFailed();
}

void UnitBatches::Finish() {
    Submit(true);
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(lock, [this] { return (inFlight_.empty() && !writing_) || writeError_; });
    ThrowIfFailed();
}

}  // namespace morbanek
