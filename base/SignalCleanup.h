// Removal of unfinished output files when the user interrupts the program
// (Ctrl-C), the system asks it to stop (SIGTERM) or the session ends
// (SIGHUP); on Windows on Ctrl-C, Ctrl-Break, a closed console, logoff and
// shutdown (platform/Process.h). A signal handler can find the files only
// through process-wide state, so the registry below is that: a fixed table
// of paths that the handler may read at any moment, filled and emptied
// without locks.
#pragma once

#include <cstddef>

#include "platform/Process.h"

namespace morbanek {

// How many temporary files can be registered at once: a program that may
// hold more at a time must keep them to this many, or the rest outlive a
// signal.
inline constexpr std::size_t kTemporaryFileSlots = 1024;

// Installs handlers for SIGINT, SIGTERM and SIGHUP that unlink every
// registered path and then end the process by the same signal, so that the
// exit status is the usual 128 + N. A signal that the process ignored when
// it started (nohup, a shell's background job) stays ignored. On Windows
// the console's events do the same and the process exits with
// STATUS_CONTROL_C_EXIT (EndOnInterrupts). The programs
// call it once at their start; a library user need not call it at all.
void RemoveTemporaryFilesOnSignals();

// Registers `path` (a NUL-terminated system path that must stay valid and
// unchanged until Unregister) for removal on those signals. Returns the
// slot to unregister it by, or -1 when all slots are taken, in which case
// that file is not removed on a signal. Async-signal-safe and thread-safe.
[[nodiscard]] int RegisterTemporaryFile(const char* path) noexcept;

// Forgets the file of `slot` (-1 does nothing). Call it after the file was
// renamed into place or removed.
void UnregisterTemporaryFile(int slot) noexcept;

// Held while a temporary file is created and registered, so that no signal
// can fall between the two and leave the file behind: the signals wait on
// this thread, and a handler running on another waits until the scope ends.
// Keep the scope to those two steps.
class RegisteringTemporaryFile {
public:
    RegisteringTemporaryFile() noexcept;
    RegisteringTemporaryFile(const RegisteringTemporaryFile&) = delete;
    RegisteringTemporaryFile& operator=(const RegisteringTemporaryFile&) = delete;
    ~RegisteringTemporaryFile();

private:
    InterruptsHeld held_;
};

}  // namespace morbanek
