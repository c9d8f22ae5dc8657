#include "base/SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace morbanek {

namespace {

constexpr std::size_t kSlots = kTemporaryFileSlots;

std::atomic<const char*> gPaths[kSlots];
// Threads between creating a temporary file and registering it.
std::atomic<int> gRegistering{0};

static_assert(std::atomic<const char*>::is_always_lock_free, "the handler may only touch lock-free atomics");
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveAndReraise(int signal) {
    const int savedErrno = errno;
    // A file being created on another thread is registered a moment later;
    // the thread that creates it holds these signals, so it is not this one.
    while (gRegistering.load(std::memory_order_acquire) > 0) {
    }
    for (auto& slot : gPaths) {
        if (const char* path = slot.load(std::memory_order_acquire)) ::unlink(path);
    }
    // Ends the process by the signal itself, as if there had been no
    // handler: the signal is blocked while the handler runs and arrives,
    // now with its default action, when the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

sigset_t CleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

RegisteringTemporaryFile::RegisteringTemporaryFile() noexcept {
    const sigset_t held = CleanupSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    gRegistering.fetch_add(1, std::memory_order_acq_rel);
}

RegisteringTemporaryFile::~RegisteringTemporaryFile() {
    gRegistering.fetch_sub(1, std::memory_order_acq_rel);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void RemoveTemporaryFilesOnSignals() {
    for (const int signal : kSignals) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndReraise;
        sigemptyset(&action.sa_mask);
        // One handler at a time: a second signal waits until the first has
        // removed the files and ended the process.
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

int RegisterTemporaryFile(const char* path) noexcept {
    for (std::size_t i = 0; i < kSlots; ++i) {
        const char* empty = nullptr;
        if (gPaths[i].compare_exchange_strong(empty, path, std::memory_order_acq_rel)) return static_cast<int>(i);
    }
    return -1;
}

void UnregisterTemporaryFile(int slot) noexcept {
    if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) {
        gPaths[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
    }
}

}  // namespace morbanek
