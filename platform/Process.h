// The process and its surroundings in neutral types: interrupts, the command
// line and standard streams, processors, descriptors and large memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#endif

namespace morbanek {

// Runs `cleanup` when the user interrupts the program, the system asks it
// to stop or the session ends, and then ends the process as the system's
// programs end on that. POSIX: SIGINT, SIGTERM and SIGHUP, after which the
// process ends by the same signal (exit status 128 + N); a signal that was
// ignored when the process started stays ignored; `cleanup` runs in the
// handler and must be async-signal-safe. Windows: Ctrl-C, Ctrl-Break,
// closing the console, logoff and shutdown, after which the process exits
// with STATUS_CONTROL_C_EXIT (0xC000013A), as Windows' programs do on
// Ctrl-C; `cleanup` runs on a thread of its own. One cleanup runs at a time.
void EndOnInterrupts(void (*cleanup)() noexcept);

// While one lives, the interrupts above wait on this thread (POSIX: they
// are blocked on it). Windows delivers them on a thread of their own, so
// there it holds nothing.
class InterruptsHeld {
public:
    InterruptsHeld() noexcept;
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld();

private:
#ifndef _WIN32
    sigset_t previous_;
#endif
};

// Removes the file at a NUL-terminated system path without allocating,
// from a cleanup of EndOnInterrupts. Paths longer than 32767 UTF-16 units
// are left on Windows.
void RemoveFileInCleanup(const char* path) noexcept;

// A closed reader of standard output (a pipe) makes writes fail with EPIPE
// instead of ending the process (SIGPIPE ignored; Windows has no such
// signal).
void WritesFailOnClosedPipes();

// Makes standard input, output and error fit for the program: POSIX opens
// /dev/null on each of 0, 1 and 2 that is closed, so that no file opened
// later takes their numbers; Windows puts them in binary mode (no CR
// before LF, no end at 0x1A) and the console's output in UTF-8. Call it
// first thing in main, before any thread starts or any file opens. Never
// fails.
void PrepareStandardStreams() noexcept;

// The program's arguments as system paths (UTF-8 on Windows, from the
// UTF-16 command line, where argv would hold the ANSI code page's
// approximation), for as long as it lives.
class CommandArguments {
public:
    CommandArguments(int argc, char** argv);
    // argv-like: Count() entries and a null pointer after them.
    [[nodiscard]] char** Values() { return pointers_.data(); }
    [[nodiscard]] int Count() const { return static_cast<int>(values_.size()); }

private:
    std::vector<std::string> values_;
    std::vector<char*> pointers_;
};

// The processors this process may run on (its affinity), at least 1.
[[nodiscard]] unsigned UsableProcessors();

// How many files the process may hold open at once, after raising the soft
// limit to the hard one where the system has such limits (RLIMIT_NOFILE);
// 1024 when the system does not say.
[[nodiscard]] std::uint64_t RaiseOpenFileLimit();

// Memory for a large buffer, straight from the system (in huge pages where
// it has them), or nullptr when there is none; give it back with
// ReleaseMemory and the same size.
[[nodiscard]] void* ReserveMemory(std::size_t size) noexcept;
void ReleaseMemory(void* memory, std::size_t size) noexcept;
// A hint that [memory, memory + size) is about to be written: the pages
// are made ready at once where the system can.
void PrepareMemory(void* memory, std::size_t size) noexcept;

}  // namespace morbanek
