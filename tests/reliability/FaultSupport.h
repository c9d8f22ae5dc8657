// Helpers for the fault and bad-input tests: generated documents, a picture
// of a folder tree to compare before and after a failure, and conversions
// run in a child process whose limits and rights the test sets.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/modMorbanek.h"

namespace morbanek::test {

// A QVR document of `segments` segments, each with a source and a target of
// some 60 characters with inline tags.
[[nodiscard]] std::string GeneratedDocument(int segments);

// Every entry under `root`, by its path relative to `root`: the bytes of a
// regular file, or a word for its kind ("<folder>", "<fifo>", "<link to X>").
// Comparing two pictures shows any file that appeared, went or changed.
using FolderPicture = std::map<std::string, std::string>;
[[nodiscard]] FolderPicture Picture(const std::string& root);
// The differences between two pictures, one line each; empty when equal.
[[nodiscard]] std::string Compare(const FolderPicture& before, const FolderPicture& after);
// True for the name of a staged output's temporary file: ".<target's name>.XXXXXX".
[[nodiscard]] bool IsTemporaryName(const std::string& name);
// The picture without the conversion's temporary files.
[[nodiscard]] FolderPicture WithoutTemporaryFiles(FolderPicture picture);
// Names of the conversion's temporary files directly in `folder`.
[[nodiscard]] std::vector<std::string> TemporaryFiles(const std::string& folder);


// Converts `document` with QvrDocumentReader, as the command does.
ConvertResult ConvertWithQvrReader(const std::string& document, OutputView& view);
ConvertResult ConvertWithQvrReader(const std::string& document);

// What a conversion in a child process ended with.
struct ChildOutcome {
    enum class Kind { kConverted, kRefused, kSystemError, kOtherException, kSetupFailed, kDied };
    Kind kind = Kind::kDied;
    int error = 0;         // errno of a kSystemError or kSetupFailed
    std::string message;   // what(), the refusal's reason or the setup's complaint
    int signal = 0;        // for kDied: the signal that ended the child, or 0
};

// Forks; the child runs `setup` (limits, rights), then ConvertDocument on
// `document` with QvrDocumentReader (or the reader `makeReader` gives), and
// reports through a pipe. `setup` returns 0 or the errno of what it could
// not set up. `started`, when given, runs in the parent with the child's pid
// before the parent waits for the child (to kill it, say).
ChildOutcome ConvertInChild(const std::string& document, const std::function<int()>& setup,
                            const ReaderFactory& makeReader = {},
                            const std::function<void(pid_t)>& started = {});

// For a setup: gives up root's rights for those of the user "nobody", so
// that permissions apply. Returns 0 or errno.
int BecomeNobody();

}  // namespace morbanek::test
