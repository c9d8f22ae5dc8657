// xliff2qvr: merges translated XLIFF files back into the QVR documents they
// were made from, each as a new document beside its original.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/StandardDescriptors.h"
#include "cli/CommandSupport.h"
#include "platform/PathSyntax.h"
#include "platform/Process.h"
#include "conversion/ConvertReport.h"
#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "text/Unicode.h"

namespace {

using namespace morbanek;

// Handed to the error lines and to CommandOutput. The usage text, UsageError and --version spell
// the name out themselves, so a rename has to reach those too.
constexpr std::u16string_view kProgram = u"xliff2qvr";

// One literal joined from adjacent pieces. Each branch of the #ifdef must finish the sentence
// opened above it and end the declaration with its own semicolon.
constexpr const char* kUsage =
    "usage: xliff2qvr [--document PATH] [-o PATH] FILE.xlf...\n"
    "Merges each translated XLIFF file back into its QVR document and writes the\n"
    "merged document as a new file, never over the document or the XLIFF file:\n"
    "NAME.translated.qvr beside the document NAME.qvr. The document is the one\n"
    "named by --document, else the file beside FILE with its last three\n"
    "characters replaced by \"qvr\", else the file the XLIFF's \"original\" names\n"
    "(and then the merged document goes beside FILE).\n"
    "\n"
    "  --document PATH  the QVR document to merge into (with one FILE only)\n"
    "  -o PATH          where to write the merged document (with one FILE only)\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when every merged document was written, 1 when any XLIFF\n"
    "file was refused or failed, or when the report could not be written\n"
#ifdef _WIN32
    // Windows ends a program on Ctrl-C with a status of its own.
    "(every file is still merged), 2 for a usage error. Ctrl-C, Ctrl-Break and\n"
    "closing the console end it with status 0xC000013A, its unfinished files\n"
    "removed.\n";
#else
    "(every file is still merged), 2 for a usage error. Ctrl-C, SIGTERM and\n"
    "SIGHUP end it by the signal (128 + N), its unfinished files removed.\n";
#endif

std::u16string Absolute(const std::string& path) { return PathFromSystem(AbsolutePath(path)); }

// Merges one XLIFF file and turns what happened into a report: a refusal or an exception becomes
// an error line, a success the merged line. An empty `document` or `output` means the option was
// not given, which holds because main refuses an empty value for either.
CommandReport MergeOne(const std::string& argument, const std::string& document, const std::string& output) {
    CommandReport report;
    if (argument.empty()) {
        report.errors.push_back(ToUtf8(EmptyArgumentLine(kProgram)));
        return report;
    }
    const std::u16string shown = PathFromSystem(argument);
    // Starts as the typed name so that the handler below has a path to report even when Absolute
    // throws.
    std::u16string path = shown;
    try {
        path = Absolute(argument);
        MergeRequest request;
        request.xliff = path;
        if (!document.empty()) request.document = Absolute(document);
        if (!output.empty()) request.output = Absolute(output);
        // One look at the input, as the window takes: it finds the reader
        // of the file's format. Whatever it takes the file for, the merge
        // runs, and refuses what it cannot read in its own words.
        const InputLook look = LookAtInput(path, shown, {}, InputLookDepth::kKind);
        NullOutputView view;
        const MergeResult result = MergeDocument(request, look, view);
        if (!result.Merged()) {
            report.errors.push_back(ToUtf8(MergeRefusedLine(kProgram, shown, result)));
            return report;
        }
        report.out = ToUtf8(MergedLine(shown, result));
        // Set last, after the merged line is built, so an exception while building it is reported
        // as a failure.
        report.succeeded = true;
    } catch (...) {
        // Catching everything here lets the loop in main go on to the next file.
        report.errors.push_back(ToUtf8(FailureLine(kProgram, shown, std::current_exception(), path, Task::kMerge)));
    }
    return report;
}

// Returns the status for main to return. The message goes in as an argument, not as the format,
// because a path in it may hold a percent sign.
int UsageError(const std::u16string& what) {
    std::fprintf(stderr, "xliff2qvr: %s\n%s", ToUtf8(what).c_str(), kUsage);
    return 2;
}

// True when `path` can only name a folder: it ends in '/', ".", or "..".
bool NamesAFolder(std::string_view path) {
    // Only the text is judged, not the disk: `jobs/` leaves an empty last part and is caught,
    // while a folder written as `jobs` passes.
    const std::string_view last = path.substr(NameStart(path));
    return last.empty() || last == "." || last == "..";
}

}  // namespace

// Reads all arguments before any merge starts, so a usage error in the last one leaves no file
// merged. Arguments count in order: --help after a bad option is not reached.
int main(int argc, char** argv) {
    OpenClosedStandardDescriptors();
    CommandArguments arguments(argc, argv);
    argc = arguments.Count();
    argv = arguments.Values();
    std::vector<std::string> files;
    std::string document, output;
    // These flags catch a repeated option.
    bool documentGiven = false, outputGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone `-` and an empty argument count as files; MergeOne refuses the empty one. After
        // `--`, a name such as `-a.xlf` is a file too.
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!option) {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            // Standard output may be buffered, so a failed write can show only at the flush; it
            // then gives status 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (arg == "--version") {
            std::printf("xliff2qvr %s\n", MORBANEK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (arg == "--document" || arg == "-o") {
            const std::u16string name = PathFromSystem(arg);
            bool& given = arg == "-o" ? outputGiven : documentGiven;
            if (given) return UsageError(RepeatedOptionText(name));
            given = true;
            // The bound is tested before the next argument is read. That argument is taken as the
            // path even if it looks like an option: `-o --help` writes to a file named `--help`.
            if (i + 1 == argc || argv[i + 1][0] == '\0') return UsageError(OptionNeedsPathText(name));
            const std::string_view path = argv[++i];
            if (NamesAFolder(path)) return UsageError(FolderPathText(name, PathFromSystem(path)));
            (arg == "-o" ? output : document) = path;
        } else {
            return UsageError(UnknownOptionText(PathFromSystem(arg)));
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // With two files, one --document would receive both translations and one -o would name the
    // same output twice. An empty string here means not given.
    if (files.size() > 1 && (!document.empty() || !output.empty())) {
        return UsageError(u"--document and -o name one document, so they take one FILE");
    }

    StartCommand();
    CommandOutput out(kProgram);
    // Files are merged one after another in the order typed, each report handed over before the
    // next merge starts.
    for (const std::string& file : files) out.Put(MergeOne(file, document, output));
    return out.Finish();
}
