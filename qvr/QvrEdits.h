// Changes to a QVR document that leave every byte they do not touch as it
// was: its encoding and byte order mark, each line's ending, the order of
// its keys, unknown keys, blank lines and segments that cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/OutputView.h"
#include "base/StagedFile.h"
#include "qvr/QvrDocumentReader.h"

namespace morbanek {

// `text` in `encoding`, without a byte order mark; a lone surrogate in a
// UTF-8 document becomes U+FFFD.
[[nodiscard]] std::string EncodedAs(QvrEncoding encoding, std::u16string_view text);

class QvrEdits {
public:
    // Edits of the document that `document` has open; it must outlive them.
    explicit QvrEdits(const QvrDocumentReader& document);

    // Puts `text` (one line's text, no line end) in place of the text of
    // `line`, keeping the line's own line end.
    void ReplaceLine(const QvrLine& line, std::u16string_view text);
    // As ReplaceLine, for a text already EncodedAs the document.
    void ReplaceLineEncoded(const QvrLine& line, std::string text);

    // Adds a line holding `text` right after `line`, with the same line end
    // as `line`. When `line` is the last one and has no line end, it gets
    // the document's own (that of its first line, or LF) and the new line
    // becomes the last, without one. Lines added after the same line keep
    // the order in which they were added.
    void InsertLineAfter(const QvrLine& line, std::u16string_view text);
    // As InsertLineAfter, for a text already EncodedAs the document.
    void InsertLineAfterEncoded(const QvrLine& line, std::string text);

    [[nodiscard]] bool Empty() const { return edits_.empty(); }

    // Told the bytes written so far and the edited document's size; false
    // stops the writing.
    using WriteProgress = std::function<bool(std::size_t written, std::size_t total)>;

    // Writes the edited document to `file`, and shows each of its lines,
    // decoded and without its line end, in `view`. Calls `progress` after
    // every MiB or so and once at the end; when it returns false, stops
    // there and returns false, the file and the view holding only a part.
    // Returns true once all is written. Throws what `file` throws.
    bool WriteTo(StagedFile& file, OutputView& view, const WriteProgress& progress = {}) const;

private:
    struct Edit {
        std::size_t at = 0;      // file offset
        std::size_t remove = 0;  // bytes of the document that go
        std::string bytes;       // what comes in their place, encoded as the document is
        std::size_t order = 0;
    };

    const QvrDocumentReader& document_;
    QvrEncoding encoding_;
    std::string lineEnd_;  // the document's own, encoded
    // A deque: a merge adds an edit or two for each of millions of
    // segments, and a vector would copy them all each time it grows.
    std::deque<Edit> edits_;
};

}  // namespace morbanek
