// qvr2xliff: converts QVR documents to XLIFF files next to them, for batch
// work and scripts.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Cores.h"
#include "base/ForkJoin.h"
#include "base/StandardDescriptors.h"
#include "cli/CommandSupport.h"
#include "platform/PathSyntax.h"
#include "platform/Process.h"
#include "conversion/ConvertReport.h"
#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "text/Unicode.h"

namespace {

using namespace morbanek;

constexpr std::u16string_view kProgram = u"qvr2xliff";

constexpr const char* kUsage =
    "usage: qvr2xliff [--xliff VERSION] [--copy-source] [-j N] FILE...\n"
    "Converts each QVR document FILE into an XLIFF file next to it, named\n"
    "like FILE with its last three characters replaced by \"xlf\".\n"
    "\n"
    "  --xliff VERSION  the XLIFF to write: 1.1 (the default) or 1.2, for\n"
    "             translation tools (Poedit, Lokalize, translate-toolkit)\n"
    "  --copy-source  (with --xliff 1.2) an empty target holds a copy of its\n"
    "             source, marked as not translated, for OmegaT\n"
    "  -j N       convert N documents at once (default: one per core this\n"
    "             process may use; one that waits for the disk to take its\n"
    "             file lets the next start); the report keeps the order of\n"
    "             the FILEs\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every document was converted, 1 when any was refused\n"
    "or failed, or when the report could not be written (every document is\n"
#ifdef _WIN32
    // Windows ends a program on Ctrl-C with a status of its own.
    "still converted), 2 for a usage error. Ctrl-C, Ctrl-Break and closing the\n"
    "console end it with status 0xC000013A, its unfinished files removed.\n";
#else
    "still converted), 2 for a usage error. Ctrl-C, SIGTERM and SIGHUP end it\n"
    "by the signal (128 + N), its unfinished files removed.\n";
#endif

constexpr unsigned kMostJobs = 1024;

CommandReport ConvertOne(const std::string& argument, const DocumentWriter& writer, const ConvertOptions& options) {
    CommandReport report;
    if (argument.empty()) {
        report.errors.push_back(ToUtf8(EmptyArgumentLine(kProgram)));
        return report;
    }
    const std::u16string shown = PathFromSystem(argument);
    // Made absolute like the path a file dialog gives, without resolving links.
    std::u16string path = shown;
    try {
        path = PathFromSystem(AbsolutePath(argument));
        NullOutputView view;
        const ConvertResult result = ConvertDocument(path, ReaderFor(path), writer, view, options);
        for (const std::u16string& line : ConvertErrorLines(kProgram, shown, result)) {
            report.errors.push_back(ToUtf8(line));
        }
        if (!result.Converted()) return report;
        report.out = ToUtf8(ConvertedLine(shown, result));
        report.succeeded = true;
    } catch (...) {
        report.errors.push_back(ToUtf8(FailureLine(kProgram, shown, std::current_exception(), path)));
    }
    return report;
}

// A whole number from 1 to kMostJobs, or 0 when `text` is not one.
unsigned JobCount(std::string_view text) {
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > kMostJobs) return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= kMostJobs ? value : 0;
}

int UsageError(const std::u16string& what) {
    std::fprintf(stderr, "qvr2xliff: %s\n%s", ToUtf8(what).c_str(), kUsage);
    return 2;
}

// Converts the documents one after another, on this thread.
int ConvertInTurn(const std::vector<std::string>& files, const DocumentWriter& writer, const ConvertOptions& options) {
    CommandOutput output(kProgram);
    for (const std::string& file : files) output.Put(ConvertOne(file, writer, options));
    return output.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardDescriptors();
    CommandArguments arguments(argc, argv);
    argc = arguments.Count();
    argv = arguments.Values();
    std::vector<std::string> files;
    unsigned jobs = UsableCores();
    std::u16string outputName = std::u16string(OutputChoices().front().name);
    WriterOptions writerOptions;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (arg == "--version") {
            std::printf("qvr2xliff %s\n", MORBANEK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (arg == "-j" || (arg.substr(0, 2) == "-j" && arg[2] >= '0' && arg[2] <= '9')) {
            // The count follows, or is glued on as in -j8; "-junk" is no -j.
            const bool glued = arg.size() > 2;
            const bool given = glued || i + 1 < argc;
            const std::string_view count = glued ? arg.substr(2) : (given ? argv[++i] : "");
            jobs = JobCount(count);
            if (jobs == 0) return UsageError(JobCountText(PathFromSystem(count), given, kMostJobs));
        } else if (arg == "--xliff" || arg.starts_with("--xliff=")) {
            // The name follows, or is glued on after "=".
            const bool glued = arg.size() > 7;
            const bool given = glued || i + 1 < argc;
            const std::string_view name = glued ? arg.substr(8) : (given ? argv[++i] : "");
            outputName = PathFromSystem(name);
            if (OutputNamed(outputName) == nullptr) {
                return UsageError(OutputNameText(u"--xliff", outputName, given, OutputNames()));
            }
        } else if (arg == "--copy-source") {
            writerOptions.copySource = true;
        } else {
            return UsageError(UnknownOptionText(PathFromSystem(arg)));
        }
    }
    if (writerOptions.copySource && !OutputNamed(outputName)->copiesSource) {
        return UsageError(OptionForOutputsText(u"--copy-source", CopySourceOutputNames(), outputName));
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    const std::unique_ptr<DocumentWriter> writer = WriterFor(outputName, writerOptions);
    StartCommand();
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(files.size()));
    if (jobs == 1) return ConvertInTurn(files, *writer, ConvertOptions{});
    // Documents at once share the cores: each conversion's own workers get
    // what the others leave, which for many documents is none.
    ConvertOptions options;
    options.workers = std::max(1u, UsableCores() / jobs) - 1;
    // `jobs` documents convert at once; one that only waits for the disk to
    // take its file (which takes longer than converting a small document)
    // gives its core to the next, holding little memory meanwhile.
    std::counting_semaphore<2048> cores(static_cast<std::ptrdiff_t>(jobs));
    // Reports come out in the order of the arguments, each as soon as it and
    // those before it are done.
    std::vector<std::optional<CommandReport>> reports(files.size());
    std::size_t nextToConvert = 0;
    std::mutex mutex;
    std::condition_variable ready;
    const auto work = [&] {
        for (;;) {
            std::size_t mine = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (nextToConvert == files.size()) return;
                mine = nextToConvert++;
            }
            cores.acquire();
            bool released = false;
            const auto release = [&] {
                if (!std::exchange(released, true)) cores.release();
            };
            ConvertOptions own = options;
            own.beforeDiskWait = release;
            CommandReport report = ConvertOne(files[mine], *writer, own);  // reports its own failures
            release();
            {
                const std::lock_guard<std::mutex> lock(mutex);
                reports[mine] = std::move(report);
            }
            ready.notify_one();
        }
    };
    // Each thread holds one conversion, its descriptors and its temporary
    // file; the system's limits bound how many there are.
    const std::size_t threads = ConversionsAtOnce(std::min<std::size_t>(4 * std::size_t{jobs}, files.size()));
    ForkJoin workers;
    while (workers.Started() < threads && workers.Start(work)) {
    }
    // Without a thread of its own (the system gives none now) the batch
    // still converts, one document after another.
    if (workers.Started() == 0) return ConvertInTurn(files, *writer, options);
    CommandOutput output(kProgram);
    for (std::size_t next = 0; next < files.size(); ++next) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return reports[next].has_value(); });
        const CommandReport report = std::move(*reports[next]);
        reports[next].reset();
        lock.unlock();
        output.Put(report);
    }
    workers.Join();
    return output.Finish();
}
