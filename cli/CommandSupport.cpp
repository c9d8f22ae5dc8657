#include "cli/CommandSupport.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>

#include "conversion/ConvertReport.h"
#include "conversion/SignalCleanup.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// Writes `text` and a line end to `stream`; false when it could not.
bool PutLine(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fputc('\n', stream) != EOF &&
           std::fflush(stream) == 0;
}

}  // namespace

void StartCommand() {
    RemoveTemporaryFilesOnSignals();
    ::signal(SIGPIPE, SIG_IGN);
}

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
