#include "cli/CommandSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/SignalCleanup.h"
#include "conversion/ConvertReport.h"
#include "platform/Process.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// Descriptors a conversion holds at most at once (its document while it is
// read, its staged output, the process's status for the output's mode, its
// folder while flushed), with room to spare; and those the process keeps
// besides (the standard ones, the runtime's).
constexpr std::uint64_t kFilesPerConversion = 4;
constexpr std::uint64_t kFilesBesides = 16;

// Writes `text` and a line end to `stream`; false when it could not.
bool PutLine(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fputc('\n', stream) != EOF &&
           std::fflush(stream) == 0;
}

}  // namespace

void StartCommand() {
    RemoveTemporaryFilesOnSignals();
    WritesFailOnClosedPipes();
}

std::size_t ConversionsAtOnce(std::size_t wanted, std::uint64_t openFiles) {
    const std::uint64_t byFiles = openFiles > kFilesBesides ? (openFiles - kFilesBesides) / kFilesPerConversion : 0;
    const std::uint64_t most = std::min<std::uint64_t>(byFiles, kTemporaryFileSlots);
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, most)));
}

std::size_t ConversionsAtOnce(std::size_t wanted) { return ConversionsAtOnce(wanted, RaiseOpenFileLimit()); }

void CommandOutput::Put(const CommandReport& report) {
    allSucceeded_ = allSucceeded_ && report.succeeded;
    // After a failed write to standard output nothing more goes there; the
    // work goes on and the failure is said at the end.
    if (!report.out.empty() && outError_ == 0 && !PutLine(stdout, report.out)) outError_ = errno != 0 ? errno : EIO;
    for (const std::string& line : report.errors) PutLine(stderr, line);
}

int CommandOutput::Finish() {
    if (outError_ != 0) {
        PutLine(stderr, ToUtf8(StandardOutputFailureLine(program_, outError_)));
        return 1;
    }
    return allSucceeded_ ? 0 : 1;
}

}  // namespace morbanek
