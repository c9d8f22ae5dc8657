// Threads started for one piece of work and joined before that work ends,
// on every way out: a std::thread destroyed while it runs ends the whole
// program, and a failure to start one must cost speed, never the result.
// Every part of the program that starts threads does it through this.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace morbanek {

class ForkJoin {
public:
    ForkJoin() = default;
    ForkJoin(const ForkJoin&) = delete;
    ForkJoin& operator=(const ForkJoin&) = delete;
    // Waits for every thread still running, dropping what their tasks
    // threw. A task that waits for a word from its owner must have been
    // given it (a stop flag) before: a thread is waited for, never left.
    ~ForkJoin();

    // Runs `task` on a thread of its own. Returns false, starting nothing,
    // when the system cannot start a thread now (RLIMIT_NPROC reached, no
    // memory for its stack): the caller then does the work itself or
    // leaves it to the threads it has. An exception that `task` throws is
    // kept for Join. Throws std::bad_alloc.
    [[nodiscard]] bool Start(std::function<void()> task);

    // The threads started since the last Join.
    [[nodiscard]] std::size_t Started() const { return threads_.size(); }

    // Waits for every thread started, then throws the first exception a
    // task threw, if any; afterwards no thread runs, and Start may start more.
    void Join();

private:
    void JoinAll() noexcept;

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr error_;  // the first a task threw, under mutex_
};

// Runs piece(i) for every i in [0, count) at once: pieces from 1 on threads
// of their own, piece 0 on the calling thread, followed there by each piece
// whose thread could not start. Returns when every piece is done; then
// throws the first exception a piece threw, if any.
void RunPieces(std::size_t count, const std::function<void(std::size_t)>& piece);

}  // namespace morbanek
