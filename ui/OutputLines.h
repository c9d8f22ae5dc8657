// The text of the window's output view: every line once, in UTF-8, in
// blocks of about a megabyte, with the start of every eighth line kept in
// an index (half a byte a line). A view of a million segments (250 MB of
// XLIFF) holds little more than the file's own bytes, and finds any line
// at once: a search of the block's index, then of at most seven lines.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace morbanek {

// A place in the text: a line (from 0) and a column in UTF-16 code units
// of that line's text, as QString counts them.
struct TextPos {
    qint64 line = 0;
    qsizetype column = 0;
    auto operator<=>(const TextPos&) const = default;
};

// Lines of text, held as UTF-8. There is always at least one line (an
// empty text is one empty line), as in a text field. Text given as UTF-16
// that is not valid (an unpaired surrogate) is held as U+FFFD. Not for use
// from two threads at once.
class OutputLines {
public:
    // A block is closed at the first line end after this many bytes.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    // The index keeps the start of one line in this many.
    static constexpr std::size_t kMarkEvery = 8;

    OutputLines();

    [[nodiscard]] qint64 LineCount() const { return lineCount_; }
    // True when the text is one empty line.
    [[nodiscard]] bool IsEmpty() const { return lineCount_ == 1 && blocks_.front().bytes.empty(); }
    // The UTF-16 code units of the whole text, a line break counting one.
    [[nodiscard]] qint64 Units() const { return units_; }
    // The longest line's length in bytes (the widest it can be, for the
    // scroll range); it grows with the text and shrinks only on Clear.
    [[nodiscard]] qint64 WidestLineBytes() const { return widest_; }

    // The text of `line`, which must be below LineCount().
    [[nodiscard]] QString Line(qint64 line) const;
    [[nodiscard]] std::string_view LineBytes(qint64 line) const;
    [[nodiscard]] qsizetype LineUnits(qint64 line) const;

    // The place after the last character.
    [[nodiscard]] TextPos End() const;
    // `pos` moved into the text: a line that is not there becomes the last,
    // a column past the line's end its end, and a column inside a surrogate
    // pair the pair's start.
    [[nodiscard]] TextPos Clamped(TextPos pos) const;

    // The text from `from` to `to` (in either order), lines joined by "\n".
    [[nodiscard]] QString Text(TextPos from, TextPos to) const;
    [[nodiscard]] QString AllText() const { return Text({}, End()); }

    // Makes the text one empty line and gives the memory back.
    void Clear();
    // Appends `text` after the last character; each "\n" in it starts a
    // new line. Costs time in proportion to `text`.
    void Append(QStringView text);
    // Replaces the text from `from` to `to` (in either order, clamped) with
    // `text`, where each "\n" starts a new line; returns the place after
    // the inserted text. Costs time in proportion to `text` and to the
    // blocks that hold the two places, not to the text in between.
    TextPos Replace(TextPos from, TextPos to, QStringView text);

    // The place `offset` UTF-16 code units into the whole text, and back
    // (clamped); for assistive technology, which counts that way. Cost in
    // proportion to a block.
    [[nodiscard]] qint64 OffsetOf(TextPos pos) const;
    [[nodiscard]] TextPos PosAt(qint64 offset) const;

private:
    // Lines joined by "\n"; a line break between two blocks is not stored.
    struct Block {
        std::string bytes;
        std::vector<quint32> marks;  // the start of lines 0, kMarkEvery, 2 kMarkEvery, ... into bytes
        std::size_t lines = 1;
        std::size_t lastStart = 0;   // of the last line
        qint64 units = 0;            // UTF-16 code units of bytes
    };

    [[nodiscard]] std::size_t BlockOf(qint64 line) const;
    [[nodiscard]] static std::size_t LineStart(const Block& block, std::size_t index);
    [[nodiscard]] static std::string_view BlockLine(const Block& block, std::size_t index);
    // The index, line count and units of a block whose bytes have changed.
    static void Reindex(Block& block);
    // The byte of `pos` in its block (which the caller has found).
    [[nodiscard]] std::size_t ByteOf(const Block& block, std::size_t index, qsizetype column) const;
    void AppendBytes(std::string_view bytes);
    void NewBlock();
    void Renumber(std::size_t fromBlock);
    void Recount();
    void Widen(const Block& block, std::size_t index);

    std::vector<Block> blocks_;
    std::vector<qint64> firstLine_;  // of each block
    qint64 lineCount_ = 1;
    qint64 units_ = 0;
    qint64 widest_ = 0;
};

}  // namespace morbanek
