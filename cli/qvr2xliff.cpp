// qvr2xliff: converts QVR documents to XLIFF files next to them, for batch
// work and scripts.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/CommandSupport.h"
#include "conversion/ConvertReport.h"
#include "conversion/modMorbanek.h"
#include "reader/Cores.h"
#include "reader/QvrDocumentReader.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace {

using namespace morbanek;

constexpr std::u16string_view kProgram = u"qvr2xliff";

constexpr const char* kUsage =
    "usage: qvr2xliff [-j N] FILE...\n"
    "Converts each QVR document FILE into an XLIFF 1.1 file next to it, named\n"
    "like FILE with its last three characters replaced by \"xlf\".\n"
    "\n"
    "  -j N       convert N documents at once (default: one per core this\n"
    "             process may use; one that waits for the disk to take its\n"
    "             file lets the next start); the report keeps the order of\n"
    "             the FILEs\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every document was converted, 1 when any was refused\n"
    "or failed, 2 for a usage error.\n";

CommandReport ConvertOne(const std::string& argument, const ConvertOptions& options) {
    CommandReport report;
    const std::u16string shown = PathFromSystem(argument);
    // Made absolute like the path a file dialog gives, without resolving links.
    std::u16string path = shown;
    try {
        path = PathFromSystem(std::filesystem::absolute(argument).native());
        NullOutputView view;
        const ConvertResult result = ConvertDocument(path, QvrReaderFactory(), view, options);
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

// A whole number from 1 to 1024, or 0 when `text` is not one.
unsigned JobCount(std::string_view text) {
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 1024) return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 1024 ? value : 0;
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "qvr2xliff: %s\n%s", what.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    unsigned jobs = UsableCores();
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
        } else if (arg.substr(0, 2) == "-j") {
            const std::string_view count = arg.size() > 2 ? arg.substr(2) : (i + 1 < argc ? argv[++i] : "");
            jobs = JobCount(count);
            if (jobs == 0) return UsageError("-j needs a number of documents from 1 to 1024");
        } else {
            return UsageError("unknown option " + ToUtf8(Escaped(PathFromSystem(arg))));
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    StartCommand();
    CommandOutput output(kProgram);
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(files.size()));
    if (jobs == 1) {
        for (const std::string& file : files) output.Put(ConvertOne(file, ConvertOptions{}));
        return output.Finish();
    }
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
            CommandReport report = ConvertOne(files[mine], own);  // reports its own failures
            release();
            {
                const std::lock_guard<std::mutex> lock(mutex);
                reports[mine] = std::move(report);
            }
            ready.notify_one();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t threads = std::min<std::size_t>(4 * std::size_t{jobs}, files.size());
    for (std::size_t j = 0; j < threads; ++j) workers.emplace_back(work);
    for (std::size_t next = 0; next < files.size(); ++next) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return reports[next].has_value(); });
        const CommandReport report = std::move(*reports[next]);
        reports[next].reset();
        lock.unlock();
        output.Put(report);
    }
    for (std::thread& worker : workers) worker.join();
    return output.Finish();
}
