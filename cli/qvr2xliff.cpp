// qvr2xliff: converts QVR documents to XLIFF files next to them, for batch
// work and scripts.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConvertReport.h"
#include "conversion/SignalCleanup.h"
#include "conversion/modMorbanek.h"
#include "reader/QvrDocumentReader.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace {

using namespace morbanek;

constexpr const char* kUsage =
    "usage: qvr2xliff FILE...\n"
    "Converts each QVR document FILE into an XLIFF 1.1 file next to it, named\n"
    "like FILE with its last three characters replaced by \"xlf\".\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every document was converted, 1 when any was refused\n"
    "or failed, 2 for a usage error.\n";

// What converting one document has to say: a line for standard output,
// lines for standard error, and whether it was converted.
struct Report {
    std::string out;
    std::vector<std::string> errors;
    bool converted = false;
};

Report ConvertOne(const std::string& argument) {
    Report report;
    const std::u16string shown = PathFromSystem(argument);
    const std::string prefix = "qvr2xliff: " + ToUtf8(Escaped(shown)) + ": ";
    // Made absolute like the path a file dialog gives, without resolving links.
    std::u16string path = shown;
    try {
        path = PathFromSystem(std::filesystem::absolute(argument).native());
        NullOutputView view;
        const ConvertResult result = ConvertDocument(path, QvrReaderFactory(), view);
        if (!result.Converted()) {
            report.errors.push_back(prefix + ToUtf8(Escaped(result.message)));
            return report;
        }
        report.out = ToUtf8(ConvertedLine(shown, result));
        for (const std::u16string& line : LeftOutLines(result.leftOut)) report.errors.push_back(prefix + ToUtf8(line));
        report.converted = true;
    } catch (...) {
        report.errors.push_back(prefix + ToUtf8(ErrorDescription(std::current_exception(), path)));
    }
    return report;
}

// Writes `text` and a line end to `stream`; false when it could not.
bool PutLine(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fputc('\n', stream) != EOF &&
           std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (!optionsEnded && arg == "--version") {
            std::printf("qvr2xliff %s\n", MORBANEK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "qvr2xliff: unknown option %s\n%s",
                         ToUtf8(Escaped(PathFromSystem(arg))).c_str(), kUsage);
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    RemoveTemporaryFilesOnSignals();
    // A reader of the report that goes away (qvr2xliff ... | head) must not
    // stop the conversions: a failed write is reported instead.
    ::signal(SIGPIPE, SIG_IGN);
    bool allConverted = true;
    int reportError = 0;
    for (const std::string& file : files) {
        const Report report = ConvertOne(file);
        allConverted = allConverted && report.converted;
        if (!report.out.empty() && reportError == 0 && !PutLine(stdout, report.out)) reportError = errno != 0 ? errno : EIO;
        for (const std::string& line : report.errors) PutLine(stderr, line);
    }
    if (reportError != 0) {
        std::fprintf(stderr, "qvr2xliff: cannot write the report to standard output: %s\n", std::strerror(reportError));
        return 1;
    }
    return allConverted ? 0 : 1;
}
