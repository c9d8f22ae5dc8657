// The document writer interface: the only way the conversion writes its
// output file. A format makes the opening lines, each segment's unit and the
// closing lines; the conversion decides the order, the threads and the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/OutputView.h"
#include "base/StagedFile.h"
#include "reader/DocumentReader.h"

namespace morbanek {

// Where a writer's opening and closing lines go, one at a time.
class LineSink {
public:
    // Writes `text` as one line, indented by `level` blanks (a negative level
    // counts as 0). Throws what writing the file throws, and std::length_error
    // for a line of 2 GiB or more.
    virtual void WriteLine(std::int32_t level, std::u16string_view text) = 0;

protected:
    ~LineSink() = default;
};

// Where a writer appends the lines of units made on any thread, to be
// written later in order: the lines in UTF-8, each ending in CR LF, and,
// when `viewText` is set, the same lines one after the other in it with
// where each ends in `viewEnds`.
struct UnitLines {
    std::string& bytes;
    std::u16string* viewText;
    std::vector<std::size_t>& viewEnds;
};

// What a writer is given of one segment: views of its source and target
// markup (inline tags in angle brackets) and of its status and note as the
// document gives them, each empty when the segment has none. The texts are
// valid UTF-8 (CharT char: a reader's HasUtf8Segments) or UTF-16.
template <class CharT>
struct UnitTexts {
    std::basic_string_view<CharT> source;
    std::basic_string_view<CharT> target;
    std::basic_string_view<CharT> status;
    std::basic_string_view<CharT> note;
};

// Throws std::length_error when a line of `bytes` bytes (its line end
// included) is 2 GiB or more: too long for the view's text to hold.
inline void CheckLineLength(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a line is too long to encode");
    }
}

// What DocumentWriter::WriteUnitInPieces throws once its cancel flag is
// seen true.
class UnitCancelled final : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "the unit was cancelled"; }
};

class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;

    // The path of the output for the document at `path`, of the same length,
    // so that the two differ in case alone when the document already has the
    // output's name; empty when no name can be made (see OutputPathFor).
    [[nodiscard]] virtual std::u16string OutputPathFor(std::u16string_view path) const = 0;

    // The lines before the first unit, for the document at `path` with `header`.
    virtual void WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const = 0;

    // Appends the lines of segment `index`'s unit, made from `texts`, to
    // `lines`. UTF-8 and UTF-16 texts that say the same give the same bytes.
    // Safe to call from several threads at once, each with lines of its own.
    // Throws std::length_error for a line of 2 GiB or more and
    // std::bad_alloc; `lines` then holds part of the unit.
    virtual void AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const = 0;
    virtual void AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const = 0;

    // The same lines as AppendUnit, written straight to `file` and, with
    // `showLines`, to `view`, holding a megabyte or two at a time: for a
    // segment too large to hold its lines whole. Called on one thread at a
    // time. Throws as AppendUnit, what writing the file throws, and
    // UnitCancelled once `cancel` (when given) is seen true before a piece;
    // the file then holds part of the unit.
    virtual void WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file,
                                   OutputView& view, bool showLines, const std::atomic<bool>* cancel) const = 0;
    virtual void WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file,
                                   OutputView& view, bool showLines, const std::atomic<bool>* cancel) const = 0;

    // The lines after the last unit.
    virtual void WriteClosing(LineSink& out) const = 0;

    // The lines after the last unit, when `unitsWritten` units were written
    // (0: none, every segment unreadable or none at all), for a format that
    // cannot end a file of no units the same way; the others keep the
    // default, WriteClosing. What the conversion calls.
    virtual void WriteClosingAfter(LineSink& out, std::int32_t unitsWritten) const {
        (void)unitsWritten;
        WriteClosing(out);
    }
};

}  // namespace morbanek
