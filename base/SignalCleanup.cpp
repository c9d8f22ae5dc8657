#include "base/SignalCleanup.h"

#include <atomic>
#include <cstddef>

namespace morbanek {

namespace {

constexpr std::size_t kSlots = kTemporaryFileSlots;

std::atomic<const char*> gPaths[kSlots];
// Threads between creating a temporary file and registering it.
std::atomic<int> gRegistering{0};

static_assert(std::atomic<const char*>::is_always_lock_free, "the handler may only touch lock-free atomics");
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

void RemoveRegistered() noexcept {
    // A file being created on another thread is registered a moment later;
    // the thread that creates it holds these signals, so it is not this one.
    while (gRegistering.load(std::memory_order_acquire) > 0) {
    }
    for (auto& slot : gPaths) {
        if (const char* path = slot.load(std::memory_order_acquire)) RemoveFileInCleanup(path);
    }
}

}  // namespace

RegisteringTemporaryFile::RegisteringTemporaryFile() noexcept {
    gRegistering.fetch_add(1, std::memory_order_acq_rel);
}

RegisteringTemporaryFile::~RegisteringTemporaryFile() {
    gRegistering.fetch_sub(1, std::memory_order_acq_rel);
}

void RemoveTemporaryFilesOnSignals() { EndOnInterrupts(RemoveRegistered); }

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
