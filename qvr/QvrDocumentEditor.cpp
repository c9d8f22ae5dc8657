/*
 * Joins a reader and a set of line edits into an editor for one QVR document. The document is
 * opened through Reader() first; the edits are then made against the lines that the reader finds,
 * and WriteTo writes out the result. Segment lines arrive already encoded as the file is, while
 * the target language is passed on as UTF-16 text. The set of edits is created on first use,
 * because it depends on the opened document.
 */
#include "qvr/QvrDocumentEditor.h"

#include <utility>
#include <vector>

#include "qvr/QvrDocumentReader.h"
#include "qvr/QvrEdits.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

class QvrDocumentEditor final : public DocumentEditor {
public:
    DocumentReader& Reader() override { return reader_; }

    std::u16string EditedPathFor(std::u16string_view document) const override { return MergedPathFor(document); }

    // Swaps the last three units for "qvr" without looking at what they are: "notes.xlf" gives
    // "notes.qvr". A name shorter than three units gives an empty path.
    std::u16string DocumentNamedBy(std::u16string_view xliff) const override {
        if (NameLength(xliff) < 3) return {};
        return std::u16string(xliff.substr(0, xliff.size() - 3)) + u"qvr";
    }

    // The encoding is the open document's, so call it after the document is opened; the line goes
    // into the edits as it is, with no further conversion.
    std::string TargetLine(std::u16string_view markup) const override {
        return EncodedAs(reader_.FileEncoding(), u"target: " + std::u16string(markup));
    }
    std::string StatusLine(std::u16string_view status) const override {
        return EncodedAs(reader_.FileEncoding(), u"status: " + std::u16string(status));
    }

    void EditSegment(std::int32_t index, std::optional<std::string> targetLine,
                     std::optional<std::string> statusLine) override {
        Apply(reader_.SegmentKeyedLines(index), std::move(targetLine), std::move(statusLine));
    }

    // The lines of all of them found at once, on several threads: a merge
    // edits millions of segments after its read, on one thread.
    void EditSegments(std::vector<SegmentEdit>& edits) override {
        std::vector<std::int32_t> indexes;
        indexes.reserve(edits.size());
        for (const SegmentEdit& edit : edits) indexes.push_back(edit.index);
        // The result runs parallel to `indexes`, so lines[k] belongs to edits[k]. The texts are
        // moved out of `edits` below, which leaves its strings unspecified for the caller.
        const std::vector<QvrDocumentReader::KeyedLines> lines = reader_.SegmentKeyedLinesOf(indexes);
        for (std::size_t k = 0; k < edits.size(); ++k) {
            Apply(lines[k], std::move(edits[k].targetLine), std::move(edits[k].statusLine));
        }
    }

    void SetTargetLanguage(std::u16string_view language) override {
        const std::u16string line = u"target-language: " + std::u16string(language);
        const std::vector<QvrLine> lines = reader_.HeaderLines();
        // The first line with this key is replaced. Without one, the new line goes after the last
        // header line, or after the document's first line when the header has none.
        for (const QvrLine& existing : lines) {
            if (existing.key == u"target-language") {
                Edits().ReplaceLine(existing, line);
                return;
            }
        }
        Edits().InsertLineAfter(lines.empty() ? reader_.FirstLine() : lines.back(), line);
    }

    bool WriteTo(StagedFile& file, OutputView& view, const WriteProgress& progress) override {
        // Edits() makes an empty set here if nothing was edited, so an unchanged document can be
        // written too.
        return Edits().WriteTo(file, view, progress);
    }

private:
    // Segment edits at the lines found for them.
    void Apply(const QvrDocumentReader::KeyedLines& lines, std::optional<std::string> targetLine,
               std::optional<std::string> statusLine) {
        const QvrLine* source = lines.source ? &*lines.source : nullptr;
        const QvrLine* target = lines.target ? &*lines.target : nullptr;
        const QvrLine* status = lines.status ? &*lines.status : nullptr;
        if (source == nullptr) return;  // a readable segment has its source
        QvrEdits& edits = Edits();
        // An absent text leaves its line as it is. The target comes before the status because a
        // segment with neither line gets both after its source, and the order of these calls
        // decides which stands first.
        if (targetLine) {
            if (target != nullptr) {
                edits.ReplaceLineEncoded(*target, std::move(*targetLine));
            } else {
                edits.InsertLineAfterEncoded(*source, std::move(*targetLine));
            }
        }
        if (statusLine) {
            if (status != nullptr) {
                edits.ReplaceLineEncoded(*status, std::move(*statusLine));
            } else {
                // After the target line, or after the one just added there.
                edits.InsertLineAfterEncoded(target != nullptr ? *target : *source, std::move(*statusLine));
            }
        }
    }

    // Made once the document is open: the edits take its encoding and line end.
    QvrEdits& Edits() {
        if (!edits_) edits_ = std::make_unique<QvrEdits>(reader_);
        return *edits_;
    }

    QvrDocumentReader reader_;
    // Declared after reader_, from which it is built, so that it is destroyed before it.
    std::unique_ptr<QvrEdits> edits_;
};

}  // namespace

std::u16string MergedPathFor(std::u16string_view document) {
    std::u16string_view stem = document;
    // "a/Notes.QVR" gives "a/Notes.translated.qvr". A file named just ".qvr" has no more than
    // these 4 units, so it keeps them and becomes ".qvr.translated.qvr".
    if (EndsWithInAnyCase(stem, u".qvr") && NameLength(stem) > 4) stem.remove_suffix(4);
    return std::u16string(stem) + u".translated.qvr";
}

EditorFactory QvrEditorFactory() {
    return [] { return std::make_unique<QvrDocumentEditor>(); };
}

}  // namespace morbanek
