#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/Process.h"

namespace morbanek {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler can find the cleanup only through process-wide state.
std::atomic<void (*)() noexcept> gCleanup{nullptr};
static_assert(std::atomic<void (*)() noexcept>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void CleanUpAndReraise(int signal) {
    const int savedErrno = errno;
    if (const auto cleanup = gCleanup.load(std::memory_order_acquire)) cleanup();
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

void EndOnInterrupts(void (*cleanup)() noexcept) {
    gCleanup.store(cleanup, std::memory_order_release);
    for (const int signal : kSignals) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = CleanUpAndReraise;
        sigemptyset(&action.sa_mask);
        // One handler at a time: a second signal waits until the first has
        // removed the files and ended the process.
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

InterruptsHeld::InterruptsHeld() noexcept {
    const sigset_t held = CleanupSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void RemoveFileInCleanup(const char* path) noexcept { ::unlink(path); }

void WritesFailOnClosedPipes() { ::signal(SIGPIPE, SIG_IGN); }

void PrepareStandardStreams() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number, which is `fd`, as the lower
        // ones are open already; anything else is closed again.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

CommandArguments::CommandArguments(int argc, char** argv) : values_(argv, argv + argc) {
    for (std::string& value : values_) pointers_.push_back(value.data());
    pointers_.push_back(nullptr);
}

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

std::uint64_t RaiseOpenFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        // A hard limit past what the system takes (RLIM_INFINITY) is refused:
        // the soft one stays then.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    return files.rlim_cur;
}

void* ReserveMemory(std::size_t size) noexcept {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    // A hint: a system without it just takes longer. The pages are made
    // ready where they are read, by each reading thread for its part.
    (void)::madvise(memory, size, MADV_HUGEPAGE);
    return memory;
}

void ReleaseMemory(void* memory, std::size_t size) noexcept { ::munmap(memory, size); }

void PrepareMemory(void* memory, std::size_t size) noexcept { (void)::madvise(memory, size, MADV_POPULATE_WRITE); }

}  // namespace morbanek
