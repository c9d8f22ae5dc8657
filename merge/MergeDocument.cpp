#include "merge/MergeDocument.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "base/DisplayedPath.h"
#include "base/OutputRules.h"
#include "base/ReportLines.h"
#include "base/StagedFile.h"
#include "merge/MergeHandler.h"
#include "merge/MergeReport.h"
#include "platform/Files.h"
#include "platform/PathSyntax.h"
#include "reader/TranslatedReader.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using Outcome = MergeResult::Outcome;

bool IsRegularFile(const std::u16string& path) {
    FileStatus st;
    return StatusOf(SystemPath(path), st) == 0 && st.kind == FileKind::kRegular;
}

std::u16string FolderOf(std::u16string_view path) {
    return std::u16string(path.substr(0, NameStart(path)));
}

bool IsSet(const std::atomic<bool>* flag) { return flag != nullptr && flag->load(std::memory_order_relaxed); }

// Reads only as far as the first <file>, for its `original`, which may
// stand after a header of many MiB; stops once the merge is cancelled.
class FirstFile final : public TranslatedHandler {
public:
    explicit FirstFile(const std::atomic<bool>* cancel) : cancel_(cancel) {}
    bool OnFile(const TranslatedFileInfo& file) override {
        info = file;
        found = true;
        return false;
    }
    bool OnUnit(TranslatedUnit&&) override { return false; }
    bool KeepReading() override {
        if (IsSet(cancel_)) cancelled = true;
        return !cancelled;
    }
    TranslatedFileInfo info;
    bool found = false;
    bool cancelled = false;

private:
    const std::atomic<bool>* cancel_;
};

// Stands between the reader and the merge's handler: stops the reading once
// the merge is cancelled, and reports the units read.
class WatchedHandler final : public TranslatedHandler {
public:
    WatchedHandler(TranslatedHandler& inner, const MergeOptions& options, std::int64_t steps)
        : inner_(inner), options_(options), steps_(steps) {}

    bool OnFile(const TranslatedFileInfo& file) override { return !Cancelled() && inner_.OnFile(file); }
    bool KeepReading() override { return !Cancelled(); }

    bool OnUnit(TranslatedUnit&& unit) override {
        if (Cancelled()) return false;
        if (++units_ % 256 == 0 && options_.progress) options_.progress(std::min(units_, steps_), 2 * steps_);
        return inner_.OnUnit(std::move(unit));
    }

    bool Cancelled() {
        if (IsSet(options_.cancel)) cancelled = true;
        return cancelled;
    }

    bool cancelled = false;

private:
    TranslatedHandler& inner_;
    const MergeOptions& options_;
    const std::int64_t steps_;  // for each half of the merge
    std::int64_t units_ = 0;
};

MergeResult Refused(MergeResult result, Outcome outcome, std::u16string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

MergeResult Cancelled(MergeResult result) {
    return Refused(std::move(result), Outcome::kCancelled, u"the merge was cancelled");
}

// The document the XLIFF's `original` names, relative to the XLIFF's folder,
// as the path that really leads to it (no "..", no links): it is what the
// merge reads and reports. Refuses in `result` when there is none.
bool FindNamedDocument(const MergeRequest& request, TranslatedReader& translated, const MergeOptions& options,
                       MergeResult& result) {
    FirstFile first(options.cancel);
    const TranslatedResult peek = translated.Read(SystemPath(request.xliff), first);
    if (first.cancelled) {
        result = Cancelled(std::move(result));
        return false;
    }
    if (!first.found && !peek.Ok() && peek.code != TranslatedResult::Code::kStopped) {
        result = Refused(std::move(result), Outcome::kXliffRefused, peek.message);
        return false;
    }
    std::u16string original = first.info.original;
    if (!original.empty() && !IsAbsolutePath(original)) original = FolderOf(request.xliff) + original;
    DisplayedPath found{DisplayedPath::Outcome::kNotFound, original};
    if (!original.empty()) found = ResolveDisplayedPath(original);
    std::u16string real;
    if (found.outcome == DisplayedPath::Outcome::kFound) {
        std::string resolved;
        if (ResolvedPath(SystemPath(found.path), resolved) == 0 && IsRegularFile(PathFromSystem(resolved))) {
            real = PathFromSystem(resolved);
        }
    }
    if (real.empty()) {
        result = Refused(std::move(result), Outcome::kNoDocument, NoDocumentReason(found.path, found.outcome));
        return false;
    }
    result.documentPath = std::move(real);
    result.documentNamedByXliff = true;
    return true;
}

}  // namespace

MergeResult MergeDocument(const MergeRequest& request, const EditorFactory& makeEditor,
                          const TranslatedReaderFactory& makeTranslated, OutputView& view, const MergeOptions& options) {
    MergeResult result;
    const std::string xliffName = SystemPath(request.xliff);
    const std::unique_ptr<TranslatedReader> translated = makeTranslated();
    if (!translated) throw std::logic_error("the translated reader factory returned no reader");
    // A missing XLIFF, or a FIFO, is refused before any document is read.
    if (const TranslatedResult look = translated->Look(xliffName); !look.Ok()) {
        return Refused(std::move(result), Outcome::kXliffRefused, look.message);
    }
    const auto cancelled = [&] { return Cancelled(std::move(result)); };

    // The document: named, beside the XLIFF, or where the XLIFF says.
    result.documentPath = request.document;
    std::unique_ptr<DocumentEditor> editor = makeEditor();
    if (!editor) throw std::logic_error("the editor factory returned no editor");
    if (result.documentPath.empty()) {
        std::u16string beside = editor->DocumentNamedBy(request.xliff);
        if (!beside.empty() && IsRegularFile(beside)) result.documentPath = std::move(beside);
    }
    if (result.documentPath.empty() && !FindNamedDocument(request, *translated, options, result)) return result;
    const std::u16string& document = result.documentPath;
    // A document the XLIFF chose does not choose the output too: that goes
    // beside the XLIFF, so that a returned file cannot pick which of the
    // user's files is replaced.
    if (!request.output.empty()) {
        result.outputPath = request.output;
    } else if (result.documentNamedByXliff) {
        result.outputPath = FolderOf(request.xliff) + editor->EditedPathFor(document.substr(FolderOf(document).size()));
    } else {
        result.outputPath = editor->EditedPathFor(document);
    }
    const std::string documentName = SystemPath(document);
    const std::string outputName = SystemPath(result.outputPath);
    const auto replacesAnInput = [&] {
        return result.outputPath == document || result.outputPath == request.xliff ||
               SameFile(outputName, documentName) || SameFile(outputName, xliffName);
    };
    const std::u16string replaces = u"the merged document " + QuotedPath(result.outputPath) +
                                    u" would replace the document or the XLIFF itself";
    if (replacesAnInput()) return Refused(std::move(result), Outcome::kOutputIsInput, replaces);
    if (const char16_t* kind = IrreplaceableKindAt(outputName)) {
        return Refused(std::move(result), Outcome::kOutputNotAFile, IrreplaceableOutputReason(outputName, kind));
    }

    DocumentReader& reader = editor->Reader();
    DocumentHeader header;
    reader.StopOpenWhen(options.cancel);
    const ResultCode opened = reader.Open(document);
    if (opened != kSuccess && IsSet(options.cancel)) return cancelled();
    if (opened != kSuccess || reader.GetHeader(header) != kSuccess) {
        // Worded before the call: `document` is the result's own path,
        // which the call may move from first.
        std::u16string why = u"the document " + QuotedPath(document) + u" cannot be read: " + reader.Message();
        return Refused(std::move(result), Outcome::kDocumentRefused, std::move(why));
    }
    result.segments = header.SegmentCount;

    MergeHandler handler(*editor, header, result);
    const std::int64_t steps = std::max<std::int64_t>(header.SegmentCount, 1);
    WatchedHandler watched(handler, options, steps);
    const TranslatedResult read = translated->Read(xliffName, watched);
    if (watched.cancelled) return cancelled();
    if (handler.refused) return result;
    if (!read.Ok()) return Refused(std::move(result), Outcome::kXliffRefused, read.message);
    handler.Finish();
    if (watched.Cancelled()) return cancelled();

    StagedFile output;
    OutputAccess access = AccessAllowedBy(documentName);
    // An old file at an output path the user did not choose keeps no bits
    // that would show it to more people than the document.
    access.limitsReplaced = result.documentNamedByXliff;
    output.Create(outputName, access);
    view.Clear();
    const bool complete = editor->WriteTo(output, view, [&](std::size_t written, std::size_t total) {
        if (options.progress) {
            const double share = total > 0 ? static_cast<double>(written) / static_cast<double>(total) : 1.0;
            options.progress(steps + static_cast<std::int64_t>(static_cast<double>(steps) * share), 2 * steps);
        }
        return !watched.Cancelled();
    });
    if (!complete) return cancelled();  // the staged file goes, and the old output stays
    output.Commit([&] {
        if (replacesAnInput()) throw std::runtime_error(ToUtf8(replaces) + "; nothing was replaced");
    });
    return result;
}

}  // namespace morbanek
