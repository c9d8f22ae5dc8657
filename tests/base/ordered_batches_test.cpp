// The ordered-batch pool both pipelines stand on: results in the order the
// batches came, whatever the threads; a bound on what is in flight; a
// failure thrown on the owner only once every worker is joined; threads
// that cannot start cost workers, never a batch; a stop that drops what no
// worker took.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/OrderedBatches.h"
#include "support/TestSupport.h"

namespace morbanek::test {
namespace {

using Delivery = OrderedBatchPool::Delivery;

// Counts the threads that ran work and have not ended: a thread's own
// objects go as it ends, before a join of it returns. (The process's count
// of threads would take in a sanitizer's threads of its own.)
struct WorkerMark {
    std::atomic<int>* alive = nullptr;
    ~WorkerMark() {
        if (alive != nullptr) --*alive;
    }
};

void MarkWorker(std::atomic<int>& alive, std::thread::id caller) {
    if (std::this_thread::get_id() == caller) return;
    thread_local WorkerMark mark;
    if (mark.alive == nullptr) {
        mark.alive = &alive;
        ++alive;
    }
}

struct Numbered {
    int number = 0;
    long value = 0;  // what the work made of it
};

long Made(int number) { return 7L * number + 1; }

// What one run of the pool did, seen from the calling thread.
struct PoolRun {
    std::vector<int> delivered;          // the numbers, in the order delivered
    std::vector<bool> deliveredHere;     // delivered on the calling thread
    std::vector<long> values;
    std::size_t mostInFlightSeen = 0;    // submitted and not handed to `deliver` when Submit returned
    std::size_t limitSeen = 0;           // what the contract allows then
    std::size_t workers = 0;
    std::string failure;                 // what the pool threw, if anything
    int workersAtFailure = -1;           // workers not ended when it threw
    int workingAtFailure = -1;           // work calls running when it threw
};

struct PoolCase {
    std::string name;
    unsigned workers;
    Delivery delivery;
    int batches;
    std::size_t mostInFlight;
    int workThrowsAt = -1;     // this batch's work throws
    int deliverThrowsAt = -1;  // this batch's delivery throws
    bool lastByFinish = true;  // the last batch given to Finish, not Submit
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

PoolRun RunPool(const PoolCase& c) {
    PoolRun run;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> working{0}, alive{0};
    std::mutex mutex;  // guards `run` against a delivering worker
    std::size_t handedOver = 0;  // batches given to `deliver`
    // Alive in the handler below: it must have joined its workers itself.
    OrderedBatches<Numbered> pool(
        c.workers, c.mostInFlight, c.delivery,
        [&](Numbered& batch) {
            MarkWorker(alive, caller);
            ++working;
            // Later batches are quicker, so that they finish first.
            std::this_thread::sleep_for(std::chrono::microseconds(50 * ((c.batches - batch.number) % 7)));
            batch.value = Made(batch.number);
            --working;
            if (batch.number == c.workThrowsAt) throw std::runtime_error("work " + std::to_string(batch.number));
        },
        [&](Numbered& batch) {
            const std::lock_guard<std::mutex> lock(mutex);
            ++handedOver;
            if (batch.number == c.deliverThrowsAt) throw std::runtime_error("deliver " + std::to_string(batch.number));
            run.delivered.push_back(batch.number);
            run.deliveredHere.push_back(std::this_thread::get_id() == caller);
            run.values.push_back(batch.value);
        });
    try {
        for (int i = 0; i < c.batches; ++i) {
            auto batch = pool.Spare();
            if (!batch) batch = std::make_unique<Numbered>();
            batch->number = i;
            batch->value = 0;
            if (i == c.batches - 1 && c.lastByFinish) {
                pool.Finish(std::move(batch));
                break;
            }
            pool.Submit(std::move(batch));
            const std::lock_guard<std::mutex> lock(mutex);
            run.workers = pool.Workers();
            const std::size_t inFlight = static_cast<std::size_t>(i + 1) - handedOver;
            if (inFlight > run.mostInFlightSeen) {
                run.mostInFlightSeen = inFlight;
                run.limitSeen = std::min<std::size_t>(2 * run.workers + 2, std::max<std::size_t>(c.mostInFlight, 1));
            }
        }
        if (!c.lastByFinish) pool.Finish(nullptr);
    } catch (const std::runtime_error& e) {
        run.failure = e.what();
        run.workersAtFailure = alive.load();
        run.workingAtFailure = working.load();
    }
    return run;
}

class OrderedBatchesRun : public testing::TestWithParam<PoolCase> {};

TEST_P(OrderedBatchesRun, DeliversInOrderWithinItsBound) {
    const PoolCase& c = GetParam();
    const PoolRun run = RunPool(c);
    // Every batch up to the first that failed, in order, each with its work done.
    int expectedCount = c.batches;
    for (const int at : {c.workThrowsAt, c.deliverThrowsAt}) {
        if (at >= 0 && at < expectedCount) expectedCount = at;
    }
    std::vector<int> expected;
    for (int i = 0; i < expectedCount; ++i) expected.push_back(i);
    EXPECT_EQ(run.delivered, expected);
    for (std::size_t i = 0; i < run.values.size(); ++i) EXPECT_EQ(run.values[i], Made(run.delivered[i])) << i;
    if (c.delivery == Delivery::kCallingThread) {
        for (std::size_t i = 0; i < run.deliveredHere.size(); ++i) EXPECT_TRUE(run.deliveredHere[i]) << i;
    }
    EXPECT_LE(run.workers, c.workers);
    EXPECT_LE(run.mostInFlightSeen, run.limitSeen);
    if (c.workThrowsAt >= 0 || c.deliverThrowsAt >= 0) {
        const std::string what = c.workThrowsAt >= 0 ? "work " + std::to_string(c.workThrowsAt)
                                                     : "deliver " + std::to_string(c.deliverThrowsAt);
        EXPECT_EQ(run.failure, what);
        // Thrown once every worker is joined.
        EXPECT_EQ(run.workersAtFailure, 0);
        EXPECT_EQ(run.workingAtFailure, 0);
    } else {
        EXPECT_EQ(run.failure, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    OrderedBatches, OrderedBatchesRun,
    testing::Values(
        PoolCase{"NoWorkersTheCallerDoesAll", 0, Delivery::kAnyThread, 20, 16},
        PoolCase{"OneWorker", 1, Delivery::kAnyThread, 40, 16},
        PoolCase{"ManyWorkersAnyThreadDelivers", 6, Delivery::kAnyThread, 200, 16},
        PoolCase{"ManyWorkersTheCallerDelivers", 6, Delivery::kCallingThread, 200, 16},
        PoolCase{"BoundBelowTheWorkers", 6, Delivery::kAnyThread, 100, 3},
        PoolCase{"BoundOfOne", 4, Delivery::kCallingThread, 50, 0},
        PoolCase{"LastBatchSubmittedToo", 4, Delivery::kAnyThread, 60, 16, -1, -1, false},
        PoolCase{"OneBatchOnlyThroughFinish", 4, Delivery::kAnyThread, 1, 16},
        PoolCase{"WorkThrowsOnAWorker", 4, Delivery::kAnyThread, 100, 16, 37},
        PoolCase{"WorkThrowsTheCallerDelivers", 4, Delivery::kCallingThread, 100, 16, 37},
        PoolCase{"WorkThrowsOnTheCaller", 0, Delivery::kCallingThread, 30, 16, 12},
        PoolCase{"WorkThrowsOnTheLastBatch", 4, Delivery::kAnyThread, 30, 16, 29},
        PoolCase{"DeliveryThrowsOnAWorker", 4, Delivery::kAnyThread, 100, 16, -1, 41},
        PoolCase{"DeliveryThrowsOnTheCaller", 4, Delivery::kCallingThread, 100, 16, -1, 41}),
    CaseName());

TEST(OrderedBatches, FinishAloneStartsNoThread) {
    OrderedBatches<Numbered> pool(4, 16, Delivery::kAnyThread, [](Numbered& b) { b.value = Made(b.number); },
                                  [](Numbered&) {});
    auto batch = std::make_unique<Numbered>();
    pool.Finish(std::move(batch));
    EXPECT_EQ(pool.Workers(), 0u);
}

TEST(OrderedBatches, NoBatchIsRefused) {
    OrderedBatches<Numbered> pool(2, 16, Delivery::kAnyThread, [](Numbered&) {}, [](Numbered&) {});
    EXPECT_THROW(pool.Submit(nullptr), std::invalid_argument);
    pool.Finish(nullptr);  // nothing left: returns
}

// A batch that says when it goes.
struct Counted {
    int number = 0;
    std::function<void(int)> gone;
    ~Counted() {
        if (gone) gone(number);
    }
};

TEST(OrderedBatches, StopDropsWhatNoWorkerTookAndJoins) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> alive{0};
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false, busy = false;
    std::atomic<int> worked{0}, delivered{0}, destroyed{0};
    {
        OrderedBatches<Counted> pool(
            1, 16, Delivery::kAnyThread,
            [&](Counted&) {
                MarkWorker(alive, caller);
                // The first batch holds the one worker until the stop
                // drops a batch it did not take.
                std::unique_lock<std::mutex> lock(mutex);
                busy = true;
                opened.notify_all();
                opened.wait(lock, [&] { return open; });
                ++worked;
            },
            [&](Counted&) { ++delivered; });
        const auto gone = [&](int) {
            const std::lock_guard<std::mutex> lock(mutex);
            ++destroyed;
            open = true;
            opened.notify_all();
        };
        for (int i = 0; i < 4; ++i) {  // within the bound of one worker: Submit never waits
            auto batch = std::make_unique<Counted>();
            batch->number = i;
            batch->gone = gone;
            pool.Submit(std::move(batch));
        }
        ASSERT_EQ(pool.Workers(), 1u);
        {
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait(lock, [&] { return busy; });
        }
        pool.Stop();
        EXPECT_EQ(alive.load(), 0);
        EXPECT_EQ(worked.load(), 1);  // the batch it was doing, finished
        EXPECT_EQ(delivered.load(), 0);
        EXPECT_EQ(destroyed.load(), 4);
        const int workedAtStop = worked.load();
        auto late = std::make_unique<Counted>();
        late->gone = gone;
        EXPECT_THROW(pool.Submit(std::move(late)), std::logic_error);
        EXPECT_THROW(pool.Finish(nullptr), std::logic_error);
        EXPECT_EQ(worked.load(), workedAtStop);
    }
    EXPECT_EQ(destroyed.load(), 5);  // the one refused after the stop too
}

// --- Threads that cannot start --------------------------------------------------
// RLIMIT_NPROC counts the tasks of a user and does not hold root, so the
// child becomes "nobody" first.

struct StartCase {
    std::string name;
    long spare;  // threads the limit allows beyond the user's tasks now; -1: none at all
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class OrderedBatchesThreads : public testing::TestWithParam<StartCase> {};

TEST_P(OrderedBatchesThreads, ThatCannotStartCostWorkersNotBatches) {
    constexpr unsigned kAsked = 8;
    constexpr int kBatches = 120;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(125);
        }
        const long spare = GetParam().spare;
        const rlim_t limit = spare < 0 ? 1 : static_cast<rlim_t>(TasksOf(::getuid()) + spare);
        const rlimit tasks{limit, limit};
        if (::setrlimit(RLIMIT_NPROC, &tasks) != 0) ::_exit(125);
        std::vector<int> delivered;
        std::mutex mutex;
        std::size_t workers = 0;
        try {
            OrderedBatches<Numbered> pool(
                kAsked, 16, Delivery::kAnyThread, [](Numbered& b) { b.value = Made(b.number); },
                [&](Numbered& b) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (b.value == Made(b.number)) delivered.push_back(b.number);
                });
            for (int i = 0; i < kBatches; ++i) {
                auto batch = std::make_unique<Numbered>();
                batch->number = i;
                pool.Submit(std::move(batch));
            }
            pool.Finish(nullptr);
            workers = pool.Workers();
        } catch (...) {
            ::_exit(3);
        }
        bool inOrder = delivered.size() == kBatches;
        for (int i = 0; inOrder && i < kBatches; ++i) inOrder = delivered[static_cast<std::size_t>(i)] == i;
        if (!inOrder) ::_exit(2);
        ::_exit(10 + static_cast<int>(workers));
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    if (code == 125) GTEST_SKIP() << "cannot give up root's rights or set the limit";
    ASSERT_NE(code, 3) << "the pool threw";
    ASSERT_NE(code, 2) << "batches lost or out of order";
    ASSERT_GE(code, 10);
    const unsigned workers = static_cast<unsigned>(code - 10);
    if (GetParam().spare < 0) {
        EXPECT_EQ(workers, 0u);
    } else {
        EXPECT_LT(workers, kAsked);
    }
}

INSTANTIATE_TEST_SUITE_P(OrderedBatches, OrderedBatchesThreads,
                         testing::Values(StartCase{"NoneCanStart", -1}, StartCase{"AFewCanStart", 2}), CaseName());

}  // namespace
}  // namespace morbanek::test
