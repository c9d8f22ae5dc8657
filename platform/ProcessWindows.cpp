// windows.h first: shellapi.h needs its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/Process.h"
#include "platform/WideText.h"

namespace morbanek {

namespace {

// What Windows' own programs end with on Ctrl-C.
constexpr UINT kControlCExit = 0xC000013A;

// The handler can find the cleanup only through process-wide state.
std::atomic<void (*)() noexcept> gCleanup{nullptr};
std::atomic_flag gCleaning = ATOMIC_FLAG_INIT;

BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // One cleanup at a time; a second event waits for the first to end
    // the process.
    if (gCleaning.test_and_set(std::memory_order_acq_rel)) {
        ::Sleep(INFINITE);
    }
    if (const auto cleanup = gCleanup.load(std::memory_order_acquire)) cleanup();
    ::ExitProcess(kControlCExit);
}

}  // namespace

void EndOnInterrupts(void (*cleanup)() noexcept) {
    gCleanup.store(cleanup, std::memory_order_release);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptsHeld::InterruptsHeld() noexcept = default;
InterruptsHeld::~InterruptsHeld() = default;

void RemoveFileInCleanup(const char* path) noexcept {
    // The longest path Windows takes; the handler's thread has a stack of
    // the program's size (2 MiB), which holds it.
    constexpr std::size_t kUnits = 32768;
    wchar_t wide[kUnits];
    if (WideFromUtf8(path, wide, kUnits)) ::DeleteFileW(wide);
}

void WritesFailOnClosedPipes() {}

void PrepareStandardStreams() noexcept {
    for (int fd = 0; fd <= 2; ++fd) (void)::_setmode(fd, _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
}

CommandArguments::CommandArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) values_.push_back(Utf8FromWide(wide[i]));
        ::LocalFree(wide);
    } else {
        values_.assign(argv, argv + argc);
    }
    for (std::string& value : values_) pointers_.push_back(value.data());
    pointers_.push_back(nullptr);
}

unsigned UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (DWORD_PTR bits = process; bits != 0; bits &= bits - 1) ++count;
        // One group of 64 at most: a larger machine shows its own count.
        const unsigned hardware = std::thread::hardware_concurrency();
        return count == 64 && hardware > count ? hardware : count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

// Windows has no per-process limit of open handles worth the name (about
// 16 million); the program uses handles, not the C library's descriptors.
std::uint64_t RaiseOpenFileLimit() { return 1 << 16; }

void* ReserveMemory(std::size_t size) noexcept {
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleaseMemory(void* memory, std::size_t) noexcept { ::VirtualFree(memory, 0, MEM_RELEASE); }

void PrepareMemory(void*, std::size_t) noexcept {}

}  // namespace morbanek
