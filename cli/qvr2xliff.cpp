// qvr2xliff: converts QVR documents to XLIFF files next to them, for batch
// work and scripts.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/modMorbanek.h"
#include "reader/QvrDocumentReader.h"
#include "text/Unicode.h"

namespace {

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

constexpr std::size_t kIndexesShown = 20;

std::string LeftOutNote(const std::vector<std::int32_t>& leftOut) {
    if (leftOut.empty()) return {};
    std::string note = " (" + std::to_string(leftOut.size()) + " unreadable, left out: ";
    for (std::size_t i = 0; i < leftOut.size() && i < kIndexesShown; ++i) {
        if (i > 0) note += ", ";
        note += std::to_string(leftOut[i]);
    }
    if (leftOut.size() > kIndexesShown) note += " and " + std::to_string(leftOut.size() - kIndexesShown) + " more";
    return note + ")";
}

// Converts one document; returns whether it was converted.
bool ConvertOne(const std::string& argument) {
    using namespace morbanek;
    const std::u16string shown = FromUtf8Lossy(argument);
    try {
        // Made absolute like the path a file dialog gives, without resolving links.
        const std::u16string path = FromUtf8Lossy(std::filesystem::absolute(argument).string());
        NullOutputView view;
        const ConvertResult result =
            ConvertDocument(path, [] { return std::make_unique<QvrDocumentReader>(); }, view);
        if (!result.Converted()) {
            std::fprintf(stderr, "qvr2xliff: %s: %s\n", argument.c_str(), ToUtf8(result.message).c_str());
            return false;
        }
        std::printf("%s -> %s: %d segment%s%s\n", argument.c_str(), ToUtf8(OutputPathFor(shown)).c_str(),
                    result.unitsWritten, result.unitsWritten == 1 ? "" : "s", LeftOutNote(result.leftOut).c_str());
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qvr2xliff: %s: %s\n", argument.c_str(), error.what());
        return false;
    }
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
            return 0;
        } else if (!optionsEnded && arg == "--version") {
            std::printf("qvr2xliff %s\n", MORBANEK_VERSION);
            return 0;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "qvr2xliff: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool allConverted = true;
    for (const std::string& file : files) {
        allConverted = ConvertOne(file) && allConverted;
        std::fflush(stdout);
    }
    return allConverted ? 0 : 1;
}
