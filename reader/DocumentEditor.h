// The document editor interface: the only way the merge changes a bilingual
// document. It writes the document back with the targets (and statuses) of
// some segments changed and every other byte as it was. One editor serves
// one merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/OutputView.h"
#include "base/StagedFile.h"
#include "reader/DocumentReader.h"

namespace morbanek {

class DocumentEditor {
public:
    virtual ~DocumentEditor() = default;

    // The reader of the document to edit: the merge opens the document and
    // reads its header and segments through it, before any edit.
    [[nodiscard]] virtual DocumentReader& Reader() = 0;

    // Where the edited document goes when the user names no path: a name
    // beside `document` that says it is the translated one.
    [[nodiscard]] virtual std::u16string EditedPathFor(std::u16string_view document) const = 0;
    // The document that a translated file at `xliff` is named after, by the
    // format's naming; empty when its name gives none.
    [[nodiscard]] virtual std::u16string DocumentNamedBy(std::u16string_view xliff) const = 0;

    // The new target line of a segment, holding `markup`, or its new status
    // line, holding `status`, as the open document encodes its lines; for
    // EditSegment. The text must be IsLineText (with TAB for markup).
    // Safe to call from several threads at once; throws only std::bad_alloc.
    [[nodiscard]] virtual std::string TargetLine(std::u16string_view markup) const = 0;
    [[nodiscard]] virtual std::string StatusLine(std::u16string_view status) const = 0;

    // Puts the lines (made by TargetLine and StatusLine) in place of the
    // target and status of segment `index`, adding those it has not. A
    // segment the reader could not read is left as it is.
    virtual void EditSegment(std::int32_t index, std::optional<std::string> targetLine,
                             std::optional<std::string> statusLine) = 0;
    // One segment's lines for EditSegments.
    struct SegmentEdit {
        std::int32_t index = 0;
        std::optional<std::string> targetLine;
        std::optional<std::string> statusLine;
    };
    // The same as EditSegment for each of `edits` in turn (in ascending
    // order of index, each segment once), which an editor may do faster at
    // once, on several threads; the lines are moved out of `edits`.
    virtual void EditSegments(std::vector<SegmentEdit>& edits) {
        for (SegmentEdit& edit : edits) EditSegment(edit.index, std::move(edit.targetLine), std::move(edit.statusLine));
    }
    // Sets the document's target language (one IsLineText line of text).
    virtual void SetTargetLanguage(std::u16string_view language) = 0;

    // Told the bytes written so far and the edited document's size; false
    // stops the writing.
    using WriteProgress = std::function<bool(std::size_t written, std::size_t total)>;
    // Writes the edited document to `file`, and shows each of its lines,
    // decoded and without its line end, in `view`. Calls `progress` now and
    // then and once at the end; when it returns false, stops there and
    // returns false, the file and the view holding only a part. Returns true
    // once all is written. Throws what `file` throws.
    virtual bool WriteTo(StagedFile& file, OutputView& view, const WriteProgress& progress) = 0;
};

// Creates a fresh editor for one merge; must be callable and must not return
// null. Tests and the registry supply them.
using EditorFactory = std::function<std::unique_ptr<DocumentEditor>()>;

}  // namespace morbanek
