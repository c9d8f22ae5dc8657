// What the commands share: their reports, written in the order of their
// arguments, and the exit status that follows from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morbanek {

// What handling one argument has to say: a line for standard output (empty
// for none), lines for standard error, and whether it succeeded.
struct CommandReport {
    std::string out;
    std::vector<std::string> errors;
    bool succeeded = false;
};

// Prepares a command for its work: unfinished outputs go on SIGINT, SIGTERM
// and SIGHUP (on Windows, on the console's Ctrl-C, Ctrl-Break, close,
// logoff and shutdown), and a reader of standard output that goes away (a
// closed pipe) makes writes fail instead of ending the command.
void StartCommand();

// How many of `wanted` conversions may be under way at once: each holds a
// few descriptors and one temporary file, and past what the system gives
// (RLIMIT_NOFILE) or the signal handlers can remove (kTemporaryFileSlots)
// documents would be refused for want of descriptors, or leave their
// temporary files behind on Ctrl-C. Raises the soft RLIMIT_NOFILE to the
// hard one first. At least 1.
[[nodiscard]] std::size_t ConversionsAtOnce(std::size_t wanted);
// The same for a limit of `openFiles` descriptors, as it stands.
[[nodiscard]] std::size_t ConversionsAtOnce(std::size_t wanted, std::uint64_t openFiles);

// Writes the reports of a command as they come and works out its exit
// status: 0 when every report succeeded, 1 when any did not or when
// standard output could not be written, which Finish then says once on
// standard error (StandardOutputFailureLine).
class CommandOutput {
public:
    explicit CommandOutput(std::u16string_view program) : program_(program) {}
    void Put(const CommandReport& report);
    [[nodiscard]] int Finish();

private:
    std::u16string_view program_;
    bool allSucceeded_ = true;
    int outError_ = 0;
};

}  // namespace morbanek
