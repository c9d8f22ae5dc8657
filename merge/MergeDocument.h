// The merge: a translated XLIFF file comes back into the QVR document it was
// made from, as a new document beside it. The merged document is the
// document's own bytes with only the target (and status) lines of the
// merged segments changed, so that merging an XLIFF file nobody touched
// gives the document back byte for byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/OutputView.h"
#include "reader/DocumentEditor.h"
#include "reader/TranslatedReader.h"

namespace morbanek {

// What to merge. Paths as PathFromSystem holds them.
struct MergeRequest {
    std::u16string xliff;
    // The document; empty to find it: the file beside the XLIFF with its
    // last three characters replaced by "qvr", else the file the XLIFF's
    // `original` attribute names (relative to the XLIFF's folder).
    std::u16string document;
    // Where the merged document goes; empty for "NAME.translated.qvr" beside
    // the document ("NAME.qvr" without its ".qvr"), or beside the XLIFF when
    // the XLIFF's `original` named the document: a returned file never
    // chooses which file is replaced.
    std::u16string output;
};

// A segment, or a unit of the XLIFF, that was not merged, and why.
struct MergeLeftOut {
    std::int32_t segment = 0;   // the segment, or 0 for a unit that names none
    std::u16string unitId;      // for a unit that names no segment
    std::u16string reason;      // e.g. "source text differs", "not in the XLIFF"
    friend bool operator==(const MergeLeftOut&, const MergeLeftOut&) = default;
};

struct [[nodiscard]] MergeResult {
    enum class Outcome {
        kMerged,
        kNoDocument,         // no document found for the XLIFF
        kOutputIsInput,      // the output would replace the document or the XLIFF
        kOutputNotAFile,     // a device, a FIFO or a socket is at the output path
        kDocumentRefused,    // the document cannot be read
        kXliffRefused,       // the XLIFF cannot be read (not XLIFF, not well-formed, ...) or its
                             // target language cannot be written
        kOtherDocument,      // the XLIFF holds another document as well
        kLanguageMismatch,   // the XLIFF's target language is not the document's
        kCancelled,          // MergeOptions::cancel turned true; nothing was written
    };
    Outcome outcome = Outcome::kMerged;
    std::u16string message;            // why it was refused; empty when merged
    std::u16string documentPath;       // the document used, once found
    bool documentNamedByXliff = false; // found through the XLIFF's `original`, as the path that leads to it
    std::u16string outputPath;         // the merged document, once known
    std::int32_t segments = 0;         // the document's segments
    std::int32_t translated = 0;       // segments whose target came from the XLIFF (changed or not)
    std::int32_t changed = 0;          // segments whose target or status lines changed
    // The first kLeftOutShown (base/ReportLines.h) segments and
    // units left out, which the reports name, in the order of the document,
    // then units that name no segment; only they are kept, so that a file of
    // millions of them takes no memory for their reasons.
    std::vector<MergeLeftOut> leftOut;
    std::int64_t leftOutCount = 0;     // every segment and unit left out, those in leftOut too
    // The first kLeftOutShown merged segments that the merge has a remark
    // on, in the order of the document (a target whose inline elements are
    // typed otherwise than its source's), and their count.
    std::vector<MergeLeftOut> remarks;
    std::int64_t remarkCount = 0;

    [[nodiscard]] bool Merged() const { return outcome == Outcome::kMerged; }
};

// How a merge runs; the defaults suit the command.
struct MergeOptions {
    // When it turns true, the merge stops at the next unit it reads, the
    // next piece the translated reader parses (also inside one token of
    // many MiB, and while it looks for the document `original` names), the
    // next piece it writes or while the document is read and indexed (see
    // DocumentReader::StopOpenWhen), writes nothing and leaves no file
    // behind (outcome kCancelled).
    const std::atomic<bool>* cancel = nullptr;
    // Called now and then, from the thread that runs the merge, with how far
    // it has come as `done` of `total` steps; `total` stays the same for the
    // run. Reading the XLIFF counts one step a unit, up to the document's
    // segment count; writing the merged document as many steps again, spread
    // over its bytes. `done` never goes down.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// Merges the XLIFF file, read by the reader `makeTranslated` makes, into its
// document, read and edited through the
// editor `makeEditor` makes (its names decide the document beside the XLIFF
// and the default output; the words below are the QVR editor's), and writes
// the merged document,
// showing its lines in `view` as they are written. A refusal (see Outcome)
// happens before anything is written and says why; an XLIFF file that is
// missing or not a regular file is refused before any document is read. A
// unit is merged when
// its source says what the document's source says (its text and inline
// elements, white space as InlineCompare reads it) and it has a target;
// the segment's target line becomes the target's QVR markup (its ids mapped
// back to the document's tags where the format numbered them, see
// TranslatedUnit::idRule), and its status line the status the unit's state
// asks for when that differs (by the format's StateRule, or the state as it
// stands; a unit whose status would not be one line of text, see
// IsLineText, is left out). A merged segment whose inline elements the
// file types otherwise than its source is a remark of the result. The new file replaces an old
// one only once complete and on disk, and never the document, the XLIFF or
// anything but a regular file; a new one is never readable by more users
// than the document (see StagedFile::Create), and when `original` named the
// document, a replaced one neither.
// Throws std::logic_error when `makeEditor` returns no editor or
// `makeTranslated` no reader (and std::bad_function_call for an empty one), std::system_error when the file
// system fails (EISDIR for a folder at the output path), std::runtime_error when the output has become the
// document, the XLIFF or something other than a regular file by the time of
// the rename, std::bad_alloc, and whatever the view throws; the old output is
// then kept and no temporary file is left. A cancelled merge (see
// MergeOptions) keeps the old output and leaves no temporary file either;
// the view may then hold part of the merged document.
MergeResult MergeDocument(const MergeRequest& request, const EditorFactory& makeEditor,
                          const TranslatedReaderFactory& makeTranslated, OutputView& view,
                          const MergeOptions& options = {});

}  // namespace morbanek
