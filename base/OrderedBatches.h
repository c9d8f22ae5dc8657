// Batches of work done on worker threads and handed back in the order they
// were submitted: what both pipelines do with their segments (the
// conversion's trans-units, the merge's decisions). The order of the results
// never depends on the number of threads, and what is in flight stays
// bounded, so that memory does not grow with the document.
//
// Threads: one thread owns the pool (the calling thread) and makes every
// call; the workers, started through ForkJoin, run `work` only. Where a call
// waits (for room in flight, for the end), the calling thread runs `work`
// too, on the oldest batch no worker took yet. `deliver`
// runs one batch at a time, strictly in order, on the calling thread or
// (Delivery::kAnyThread) on the worker that finished the batch that was due.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/ForkJoin.h"

namespace morbanek {

// The pool itself, over batches of any type (held as void*; OrderedBatches
// below gives it the batch's type).
class OrderedBatchPool {
public:
    enum class Delivery {
        kCallingThread,  // `deliver` runs inside the pool's calls only (a view that belongs to a thread)
        kAnyThread,      // the worker that finishes the batch that is due delivers it, and those after it
    };
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    using Job = std::function<void(void*)>;

    // `workers` threads do the work (0: the calling thread does, as it does
    // when none of them can start; fewer that start share it). They start at
    // the first Submit, never for a batch given to Finish, so that work of
    // one batch costs no thread. At most `mostInFlight` batches (at least 1)
    // are submitted and not yet handed to `deliver` when Submit returns, and
    // never more than two per worker and two more. `work` may throw: what it throws is
    // kept, in the batch's place, and fails the pool when the batch is due.
    // `deliver` may throw, failing the pool.
    OrderedBatchPool(unsigned workers, std::size_t mostInFlight, Delivery delivery, Job work, Job deliver);
    OrderedBatchPool(const OrderedBatchPool&) = delete;
    OrderedBatchPool& operator=(const OrderedBatchPool&) = delete;
    // Stop().
    ~OrderedBatchPool();

    // Queues `batch` behind those submitted before; without a worker the
    // calling thread does it now. Waits while too many are in flight,
    // delivering meanwhile where the calling thread delivers. Throws
    // std::invalid_argument for no batch, std::logic_error after Stop, and
    // once the pool failed (a batch's work or delivery threw) it throws that
    // exception, after every worker is joined, and again on every later call
    // that can deliver; std::bad_alloc.
    void Submit(Owned batch);
    // Delivers the batches that are done and due, on the calling thread.
    // Throws as Submit once the pool failed.
    void DeliverReady();
    // Waits until every batch submitted is delivered. Throws as Submit.
    void Drain();
    // Does `last` (none: nothing) on the calling thread, then waits until
    // every batch is delivered. Throws as Submit.
    void Finish(Owned last);
    // A batch delivered without a failure, kept for reuse (its memory stays
    // mapped and filled in); none when there is none. `deliver` empties it.
    [[nodiscard]] Owned Spare();
    // Drops the batches not yet delivered (those no worker took at once),
    // lets the workers finish the batch each one does (work is never cut
    // short) and joins them. No work or
    // delivery runs afterwards; a later Submit, Drain or Finish throws
    // std::logic_error. Never throws.
    void Stop() noexcept;

    // The workers that started.
    [[nodiscard]] std::size_t Workers() const { return workers_.Started(); }

private:
    struct Entry {
        Owned batch;
        bool done = false;
        std::exception_ptr error;  // what its work threw
    };
    using Lock = std::unique_lock<std::mutex>;

    // Starts what workers can start; `lock` holds mutex_, released meanwhile.
    void StartWorkers(Lock& lock);
    void Work();
    void RunWork(Entry& entry) const noexcept;
    // Delivers the done batches at the front, in order, unless another
    // thread already does; `lock` holds mutex_.
    void DeliverDue(Lock& lock);
    // Waits until `ready()` holds or the pool failed, delivering meanwhile
    // where the calling thread delivers; `lock` holds mutex_.
    template <class Ready>
    void WaitFor(Lock& lock, Ready ready);
    // Joins the workers and rethrows once the pool failed; `lock` holds mutex_.
    void ThrowIfFailed(Lock& lock);

    const unsigned workerCount_;
    const std::size_t mostInFlight_;
    std::size_t limit_;  // in flight when Submit returns, once the workers started
    const Delivery delivery_;
    const Job work_;
    const Job deliver_;
    std::deque<Entry> inFlight_;  // in order; a deque keeps the place of each entry that stays
    std::deque<Entry*> pending_;  // not taken by a worker yet
    std::vector<Owned> spare_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a batch is pending, or the workers must stop
    std::condition_variable done_;  // a batch is done or delivered
    bool stopping_ = false;
    bool stopped_ = false;       // Stop ran, or the pool failed
    bool delivering_ = false;    // a thread is delivering
    std::exception_ptr failure_;  // what ended the delivery; nothing is delivered after it
    bool threadsTried_ = false;
    // Last, so that it joins the workers before the rest goes.
    ForkJoin workers_;
};

// The pool over batches of type `Batch`, with the same contract.
template <class Batch>
class OrderedBatches {
public:
    using Delivery = OrderedBatchPool::Delivery;

    OrderedBatches(unsigned workers, std::size_t mostInFlight, Delivery delivery, std::function<void(Batch&)> work,
                   std::function<void(Batch&)> deliver)
        : pool_(workers, mostInFlight, delivery, Typed(std::move(work)), Typed(std::move(deliver))) {}

    void Submit(std::unique_ptr<Batch> batch) { pool_.Submit(Own(std::move(batch))); }
    void DeliverReady() { pool_.DeliverReady(); }
    void Drain() { pool_.Drain(); }
    void Finish(std::unique_ptr<Batch> last) { pool_.Finish(Own(std::move(last))); }
    [[nodiscard]] std::unique_ptr<Batch> Spare() {
        return std::unique_ptr<Batch>(static_cast<Batch*>(pool_.Spare().release()));
    }
    void Stop() noexcept { pool_.Stop(); }
    [[nodiscard]] std::size_t Workers() const { return pool_.Workers(); }

private:
    static void Delete(void* batch) { delete static_cast<Batch*>(batch); }
    static OrderedBatchPool::Owned Own(std::unique_ptr<Batch> batch) {
        return OrderedBatchPool::Owned(batch.release(), &Delete);
    }
    static OrderedBatchPool::Job Typed(std::function<void(Batch&)> job) {
        return [job = std::move(job)](void* batch) { job(*static_cast<Batch*>(batch)); };
    }

    OrderedBatchPool pool_;
};

}  // namespace morbanek
