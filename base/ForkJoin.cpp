/*
 * Runs tasks on threads and carries a failure back to the thread that joins them. Each started
 * thread catches what its task throws and stores it under mutex_; Join waits, takes the stored
 * exception out and rethrows it, while the destructor only waits. RunPieces builds on this and
 * runs on its own thread whatever could not get another.
 */
#include "base/ForkJoin.h"

#include <system_error>
#include <utility>

namespace morbanek {

ForkJoin::~ForkJoin() { JoinAll(); }

bool ForkJoin::Start(std::function<void()> task) {
    threads_.reserve(threads_.size() + 1);  // so that a started thread always finds its place
    try {
        threads_.emplace_back([this, task = std::move(task)] {
            try {
                task();
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                // Only the first exception is kept; later ones are dropped.
                if (!error_) error_ = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ForkJoin::JoinAll() noexcept {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void ForkJoin::Join() {
    JoinAll();
    std::exception_ptr error;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Emptying error_ keeps a later Join from throwing the same failure again.
        error = std::exchange(error_, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void RunPieces(std::size_t count, const std::function<void(std::size_t)>& piece) {
    if (count == 0) return;
    ForkJoin threads;
    std::vector<std::size_t> left;  // pieces without a thread of their own
    for (std::size_t i = 1; i < count; ++i) {
        if (!threads.Start([&piece, i] { piece(i); })) left.push_back(i);
    }
    std::exception_ptr error;
    try {
        piece(0);
        for (const std::size_t i : left) piece(i);
    } catch (...) {
        error = std::current_exception();
    }
    // Every piece ends here, whatever threw: the threads refer to `piece`.
    try {
        threads.Join();
    } catch (...) {
        // A failure on the calling thread takes precedence over one from a thread.
        if (!error) error = std::current_exception();
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace morbanek
