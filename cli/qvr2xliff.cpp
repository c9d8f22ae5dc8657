// qvr2xliff: converts QVR documents to XLIFF files next to them, for batch
// work and scripts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandSupport.h"
#include "conversion/ConvertReport.h"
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

CommandReport ConvertOne(const std::string& argument) {
    CommandReport report;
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
        report.succeeded = true;
    } catch (...) {
        report.errors.push_back(prefix + ToUtf8(ErrorDescription(std::current_exception(), path)));
    }
    return report;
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

    StartCommand();
    CommandOutput output("qvr2xliff");
    for (const std::string& file : files) output.Put(ConvertOne(file));
    return output.Finish();
}
