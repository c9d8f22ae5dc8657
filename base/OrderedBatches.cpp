#include "base/OrderedBatches.h"

#include <algorithm>
#include <stdexcept>

namespace morbanek {

OrderedBatchPool::OrderedBatchPool(unsigned workers, std::size_t mostInFlight, Delivery delivery, Job work,
                                   Job deliver)
    : workerCount_(workers), mostInFlight_(std::max<std::size_t>(mostInFlight, 1)),
      limit_(std::min<std::size_t>(2, mostInFlight_)), delivery_(delivery),
      work_(std::move(work)), deliver_(std::move(deliver)) {}

OrderedBatchPool::~OrderedBatchPool() { Stop(); }

void OrderedBatchPool::Stop() noexcept {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        stopped_ = true;
        // No worker took these: they go now, the work they held with them.
        for (Entry* entry : pending_) entry->batch.reset();
        pending_.clear();
    }
    wake_.notify_all();
    // The workers' loop throws nothing: what work throws stays in its entry.
    try {
        workers_.Join();
    } catch (...) {
    }
    // Nothing runs now; the batches go on this thread.
    inFlight_.clear();
}

void OrderedBatchPool::StartWorkers(Lock& lock) {
    threadsTried_ = true;
    // No batch is pending yet: the workers wait for the first.
    lock.unlock();
    while (workers_.Started() < workerCount_ && workers_.Start([this] { Work(); })) {
    }
    lock.lock();
    // Enough batches waiting keep every worker busy; more would only take
    // memory and hold back the delivery.
    limit_ = std::min<std::size_t>(2 * workers_.Started() + 2, mostInFlight_);
}

void OrderedBatchPool::RunWork(Entry& entry) const noexcept {
    try {
        work_(entry.batch.get());
    } catch (...) {
        entry.error = std::current_exception();
    }
}

template <class Ready>
void OrderedBatchPool::WaitFor(Lock& lock, Ready ready) {
    for (;;) {
        if (delivery_ == Delivery::kCallingThread) DeliverDue(lock);
        if (failure_ || ready()) return;
        if (!pending_.empty() && !stopping_) {
            // Rather than wait, this thread does the oldest batch no worker
            // took yet: with one worker on two cores, both then convert.
            Entry* entry = pending_.front();
            pending_.pop_front();
            lock.unlock();
            RunWork(*entry);
            lock.lock();
            entry->done = true;
            DeliverDue(lock);
            done_.notify_all();
            continue;
        }
        done_.wait(lock);
    }
}

void OrderedBatchPool::Submit(Owned batch) {
    if (!batch) throw std::invalid_argument("OrderedBatchPool::Submit: no batch");
    Lock lock(mutex_);
    ThrowIfFailed(lock);
    if (workerCount_ != 0 && !threadsTried_) StartWorkers(lock);
    inFlight_.push_back(Entry{std::move(batch), false, nullptr});
    Entry& entry = inFlight_.back();
    if (workers_.Started() == 0) {
        // Without threads (none asked for, or none could start) this one
        // does the work. The entry keeps its place while others leave the
        // front of the deque, and it is not done, so no one delivers it.
        lock.unlock();
        RunWork(entry);
        lock.lock();
        entry.done = true;
        DeliverDue(lock);
        ThrowIfFailed(lock);
        return;
    }
    pending_.push_back(&entry);
    wake_.notify_one();
    WaitFor(lock, [this] { return inFlight_.size() <= limit_; });
    ThrowIfFailed(lock);
}

void OrderedBatchPool::Work() {
    Lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        Entry* entry = pending_.front();
        pending_.pop_front();
        lock.unlock();
        RunWork(*entry);
        lock.lock();
        entry->done = true;
        if (delivery_ == Delivery::kAnyThread) DeliverDue(lock);
        done_.notify_all();
    }
}

void OrderedBatchPool::DeliverDue(Lock& lock) {
    // One deliverer at a time; another that finds the duty taken leaves its
    // batch to it, as the deliverer looks at the front again before it stops.
    if (delivering_) return;
    delivering_ = true;
    while (!stopping_ && !failure_ && !inFlight_.empty() && inFlight_.front().done) {
        // It stays in flight, at the front, until delivered: only the
        // deliverer takes entries off the front, and the others keep their
        // places meanwhile.
        Entry& front = inFlight_.front();
        lock.unlock();
        std::exception_ptr error = front.error;
        if (!error) {
            try {
                deliver_(front.batch.get());
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        Owned batch = std::move(front.batch);
        inFlight_.pop_front();
        if (error) {
            failure_ = error;
        } else if (spare_.size() <= limit_) {  // more than may be in flight would never be taken
            spare_.push_back(std::move(batch));
        }
        // Room in flight now, not once the whole run of done batches is
        // delivered: the calling thread goes on submitting meanwhile.
        done_.notify_all();
    }
    delivering_ = false;
    done_.notify_all();
}

void OrderedBatchPool::ThrowIfFailed(Lock& lock) {
    if (failure_) {
        const std::exception_ptr failure = failure_;
        if (!stopped_) {
            // The workers may refer to what the owner is about to unwind.
            lock.unlock();
            Stop();
            lock.lock();
        }
        std::rethrow_exception(failure);
    }
    if (stopped_) throw std::logic_error("OrderedBatchPool: used after Stop");
}

void OrderedBatchPool::DeliverReady() {
    Lock lock(mutex_);
    DeliverDue(lock);
    if (failure_) ThrowIfFailed(lock);
}

void OrderedBatchPool::Drain() {
    Lock lock(mutex_);
    WaitFor(lock, [this] { return inFlight_.empty() && !delivering_; });
    ThrowIfFailed(lock);
}

void OrderedBatchPool::Finish(Owned last) {
    Lock lock(mutex_);
    ThrowIfFailed(lock);
    if (last) {
        // Nothing else remains for this thread to do; a thread started for
        // it would only be joined.
        inFlight_.push_back(Entry{std::move(last), false, nullptr});
        Entry& entry = inFlight_.back();
        lock.unlock();
        RunWork(entry);
        lock.lock();
        entry.done = true;
        DeliverDue(lock);
    }
    WaitFor(lock, [this] { return inFlight_.empty() && !delivering_; });
    ThrowIfFailed(lock);
}

OrderedBatchPool::Owned OrderedBatchPool::Spare() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return Owned(nullptr, nullptr);
    Owned batch = std::move(spare_.back());
    spare_.pop_back();
    return batch;
}

}  // namespace morbanek
