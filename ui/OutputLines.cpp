/*
 * Holds a long text as a row of UTF-8 blocks, each made of whole lines, and answers in lines and
 * UTF-16 columns. The break between two blocks is not stored, so code that joins, counts or
 * measures across blocks adds it back as one unit. firstLine_ leads from a line to its block, and
 * the block's marks lead to a byte near the line. AppendBytes extends these indexes as text
 * arrives, while Replace rebuilds the block it edits and then renumbers the later ones.
 */
#include "ui/OutputLines.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <utility>

namespace morbanek {

namespace {

// UTF-16 code units of valid UTF-8: one for every character, two for one
// of four bytes (a surrogate pair).
qint64 CountUnits(std::string_view bytes) {
    qint64 units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A continuation byte adds nothing, a lead byte one, and a lead byte from 0xF0 on one
        // more. A letter of one byte, one of two and a character of four give 1 + 1 + 2 = 4 units
        // from 7 bytes.
        units += static_cast<qint64>((b & 0xC0) != 0x80) + static_cast<qint64>(b >= 0xF0);
    }
    return units;
}

// The byte of `line` where `column` UTF-16 code units end; a column inside
// a surrogate pair stops before the pair, one past the end at the end.
std::size_t ByteAtColumn(std::string_view line, qsizetype column) {
    qsizetype units = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto b = static_cast<unsigned char>(line[at]);
        const qsizetype width = b >= 0xF0 ? 2 : 1;
        // With a one-byte letter before a four-byte character, column 2 stops here at byte 1,
        // since 1 + 2 exceeds 2.
        if (units + width > column) break;
        units += width;
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// Spare bytes: what a block reserves beyond kBlockBytes, what a closed one may keep unused, and
// the size up to which a block grows without reserving.
constexpr std::size_t kSlack = 4096;

// The first line break in `bytes` from `from` on, or npos.
std::size_t NextBreak(std::string_view bytes, std::size_t from) {
    if (from >= bytes.size()) return std::string_view::npos;
    const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    return found == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

}  // namespace

OutputLines::OutputLines() { Clear(); }

// Even an empty text has one block with one empty line, so blocks_.back() and line lineCount_ - 1
// exist at all times.
void OutputLines::Clear() {
    blocks_ = {};
    blocks_.emplace_back();
    blocks_.back().marks.push_back(0);
    firstLine_ = {0};
    lineCount_ = 1;
    units_ = 0;
    widest_ = 0;
}

std::size_t OutputLines::BlockOf(qint64 line) const {
    const auto after = std::upper_bound(firstLine_.begin(), firstLine_.end(), line);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - firstLine_.begin() - 1));
}

// Jumps to the nearest mark at or before the line, then walks fewer than kMarkEvery breaks.
// `index` must be below block.lines: past the last break NextBreak returns npos, and the + 1 would
// wrap to 0.
std::size_t OutputLines::LineStart(const Block& block, std::size_t index) {
    if (index + 1 == block.lines) return block.lastStart;
    std::size_t at = block.marks[index / kMarkEvery];
    for (std::size_t k = index % kMarkEvery; k > 0; --k) at = NextBreak(block.bytes, at) + 1;
    return at;
}

// The view points into the block's own bytes, so it holds only until the block changes. The last
// line has no break after it and ends with the bytes.
std::string_view OutputLines::BlockLine(const Block& block, std::size_t index) {
    const std::size_t begin = LineStart(block, index);
    const std::size_t end = index + 1 == block.lines ? block.bytes.size() : NextBreak(block.bytes, begin);
    return std::string_view(block.bytes).substr(begin, end - begin);
}

void OutputLines::Reindex(Block& block) {
    block.marks.clear();
    block.marks.push_back(0);
    block.lines = 1;
    block.lastStart = 0;
    for (std::size_t at = NextBreak(block.bytes, 0); at != std::string_view::npos; at = NextBreak(block.bytes, at + 1)) {
        // Before the increment, block.lines is the index of the line starting at at + 1, so
        // marks[i] is the start of line i * kMarkEvery, as LineStart expects.
        if (block.lines % kMarkEvery == 0) block.marks.push_back(static_cast<quint32>(at + 1));
        ++block.lines;
        block.lastStart = at + 1;
    }
    block.marks.shrink_to_fit();
    block.units = CountUnits(block.bytes);
}

std::string_view OutputLines::LineBytes(qint64 line) const {
    const std::size_t b = BlockOf(line);
    return BlockLine(blocks_[b], static_cast<std::size_t>(line - firstLine_[b]));
}

QString OutputLines::Line(qint64 line) const {
    const std::string_view bytes = LineBytes(line);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

qsizetype OutputLines::LineUnits(qint64 line) const { return static_cast<qsizetype>(CountUnits(LineBytes(line))); }

TextPos OutputLines::End() const { return {lineCount_ - 1, LineUnits(lineCount_ - 1)}; }

TextPos OutputLines::Clamped(TextPos pos) const {
    pos.line = std::clamp<qint64>(pos.line, 0, lineCount_ - 1);
    const std::string_view line = LineBytes(pos.line);
    // Going to a byte and back to units settles the column: one past the end becomes the line's
    // length, one inside a surrogate pair the place before it.
    pos.column = static_cast<qsizetype>(CountUnits(line.substr(0, ByteAtColumn(line, std::max<qsizetype>(0, pos.column)))));
    return pos;
}

std::size_t OutputLines::ByteOf(const Block& block, std::size_t index, qsizetype column) const {
    const std::string_view line = BlockLine(block, index);
    return static_cast<std::size_t>(line.data() - block.bytes.data()) + ByteAtColumn(line, column);
}

QString OutputLines::Text(TextPos from, TextPos to) const {
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    const std::size_t bf = BlockOf(from.line);
    const std::size_t bt = BlockOf(to.line);
    const std::size_t begin = ByteOf(blocks_[bf], static_cast<std::size_t>(from.line - firstLine_[bf]), from.column);
    const std::size_t end = ByteOf(blocks_[bt], static_cast<std::size_t>(to.line - firstLine_[bt]), to.column);
    const auto add = [](QString& text, std::string_view bytes) {
        text += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    QString text;
    if (bf == bt) {
        add(text, std::string_view(blocks_[bf].bytes).substr(begin, end - begin));
        return text;
    }
    // Blocks end at line ends, so each piece decodes by itself without cutting a character.
    add(text, std::string_view(blocks_[bf].bytes).substr(begin));
    for (std::size_t b = bf + 1; b < bt; ++b) {
        text += QChar(u'\n');
        add(text, blocks_[b].bytes);
    }
    text += QChar(u'\n');
    add(text, std::string_view(blocks_[bt].bytes).substr(0, end));
    return text;
}

// Measures in bytes, which are never fewer than the UTF-16 units. widest_ only grows until Clear,
// so after Replace shortens the widest line it is an upper bound.
void OutputLines::Widen(const Block& block, std::size_t index) {
    widest_ = std::max<qint64>(widest_, static_cast<qint64>(BlockLine(block, index).size()));
}

void OutputLines::NewBlock() {
    Block& last = blocks_.back();
    // A closed block takes no more text from Append; what it reserved goes.
    last.marks.shrink_to_fit();
    if (last.bytes.capacity() > last.bytes.size() + kSlack) last.bytes.shrink_to_fit();
    // The caller has already counted the new line, so its number is lineCount_ - 1.
    firstLine_.push_back(lineCount_ - 1);
    Block& fresh = blocks_.emplace_back();
    fresh.marks.push_back(0);
    fresh.bytes.reserve(kBlockBytes + kSlack);
}

void OutputLines::Append(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    AppendBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void OutputLines::AppendBytes(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        Block& last = blocks_.back();
        // A block takes bytes in one piece up to its size, then to the end
        // of the line under way; the next line starts a block of its own.
        std::size_t take = std::min(bytes.size() - at, kBlockBytes - std::min(kBlockBytes, last.bytes.size()));
        bool closes = false;
        // The block is full, or Replace has grown it past kBlockBytes. With "cd\nef" left, it
        // takes "cd" and closes, and "ef" opens the next block. Without a break it takes
        // everything and stays open for the next call.
        if (take == 0) {
            const std::size_t lineEnd = NextBreak(bytes, at);
            closes = lineEnd != std::string_view::npos;
            take = (closes ? lineEnd : bytes.size()) - at;
        }
        // A short text grows as the string does; past kSlack the block reserves its full size at
        // once, so that further appends rarely copy it.
        if (last.bytes.capacity() < kBlockBytes && last.bytes.size() + take > kSlack) {
            last.bytes.reserve(std::max(kBlockBytes, last.bytes.size() + take) + kSlack);
        }
        const std::size_t base = last.bytes.size();
        last.bytes.append(bytes.substr(at, take));
        // Only the new bytes are searched; lastStart still remembers where the line under way
        // began, perhaps in an earlier call.
        for (std::size_t end = NextBreak(last.bytes, base); end != std::string_view::npos;
             end = NextBreak(last.bytes, end + 1)) {
            widest_ = std::max<qint64>(widest_, static_cast<qint64>(end - last.lastStart));
            if (last.lines % kMarkEvery == 0) last.marks.push_back(static_cast<quint32>(end + 1));
            ++last.lines;
            last.lastStart = end + 1;
            ++lineCount_;
        }
        // The line under way counts as well, since no break may ever follow it.
        widest_ = std::max<qint64>(widest_, static_cast<qint64>(last.bytes.size() - last.lastStart));
        // A piece may end inside a character. The rest joins the same block next, and as units are
        // counted by lead bytes the sum stays right.
        const qint64 units = CountUnits(std::string_view(last.bytes).substr(base));
        last.units += units;
        units_ += units;
        at += take;
        // The break is dropped from the bytes but counted in the totals, not in last.units, which
        // agrees with Recount. lineCount_ must go up before NewBlock reads it.
        if (closes) {
            ++lineCount_;
            ++units_;
            NewBlock();
            ++at;
            // A line break at the very end still starts the new, empty line.
        }
    }
}

TextPos OutputLines::Replace(TextPos from, TextPos to, QStringView text) {
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    const QByteArray inserted = text.toUtf8();
    const std::string_view bytes(inserted.constData(), static_cast<std::size_t>(inserted.size()));

    const std::size_t bf = BlockOf(from.line);
    const std::size_t bt = BlockOf(to.line);
    const auto lf = static_cast<std::size_t>(from.line - firstLine_[bf]);
    const auto lt = static_cast<std::size_t>(to.line - firstLine_[bt]);
    const std::size_t begin = ByteOf(blocks_[bf], lf, from.column);
    const std::size_t end = ByteOf(blocks_[bt], lt, to.column);

    // What follows `to` in its block joins the first block when the two
    // differ; the blocks in between go whole.
    std::string tail = blocks_[bt].bytes.substr(end);
    // The tail was copied out first because `block` may be the very block it came from, and the
    // resize would cut it off.
    Block& block = blocks_[bf];
    block.bytes.resize(begin);
    block.bytes.append(bytes);
    block.bytes += tail;
    Reindex(block);
    if (bt != bf) {
        // Both lists lose the same entries, so that an index keeps meaning the same block in each.
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(bf + 1), blocks_.begin() + static_cast<std::ptrdiff_t>(bt + 1));
        firstLine_.erase(firstLine_.begin() + static_cast<std::ptrdiff_t>(bf + 1),
                         firstLine_.begin() + static_cast<std::ptrdiff_t>(bt + 1));
    }
    const auto breaks = static_cast<qint64>(std::count(bytes.begin(), bytes.end(), '\n'));
    lineCount_ += breaks - (to.line - from.line);
    // Relies on the line count that Reindex has just set for the edited block.
    Renumber(bf + 1);
    Recount();
    // Only the lines from the one edited to the one that received the tail can have become wider.
    for (std::size_t k = lf; k <= lf + static_cast<std::size_t>(breaks); ++k) Widen(blocks_[bf], k);

    const std::size_t lastBreak = bytes.rfind('\n');
    if (lastBreak == std::string_view::npos) {
        return {from.line, from.column + static_cast<qsizetype>(CountUnits(bytes))};
    }
    return {from.line + breaks, static_cast<qsizetype>(CountUnits(bytes.substr(lastBreak + 1)))};
}

void OutputLines::Renumber(std::size_t fromBlock) {
    for (std::size_t b = std::max<std::size_t>(fromBlock, 1); b < blocks_.size(); ++b) {
        firstLine_[b] = firstLine_[b - 1] + static_cast<qint64>(blocks_[b - 1].lines);
    }
}

void OutputLines::Recount() {
    // One unit for each break between blocks: blocks of 10, 20 and 5 units give 2 + 35 = 37.
    units_ = static_cast<qint64>(blocks_.size()) - 1;
    for (const Block& block : blocks_) units_ += block.units;
}

qint64 OutputLines::OffsetOf(TextPos pos) const {
    pos = Clamped(pos);
    const std::size_t b = BlockOf(pos.line);
    qint64 offset = 0;
    // After a first block of 10 units, column 3 of the next block's first line is offset 11 + 3 =
    // 14.
    for (std::size_t k = 0; k < b; ++k) offset += blocks_[k].units + 1;
    const Block& block = blocks_[b];
    const auto index = static_cast<std::size_t>(pos.line - firstLine_[b]);
    return offset + CountUnits(std::string_view(block.bytes).substr(0, LineStart(block, index))) + pos.column;
}

TextPos OutputLines::PosAt(qint64 offset) const {
    offset = std::clamp<qint64>(offset, 0, units_);
    std::size_t b = 0;
    // An offset equal to the block's units stays at its end. After a block of 10 units, 10 is its
    // end, 11 the next block's start, and 14 leaves 3.
    while (b + 1 < blocks_.size() && offset > blocks_[b].units) {
        offset -= blocks_[b].units + 1;
        ++b;
    }
    const Block& block = blocks_[b];
    std::size_t at = 0;
    for (std::size_t k = 0; k < block.lines; ++k) {
        const std::size_t lineEnd = k + 1 == block.lines ? block.bytes.size() : NextBreak(block.bytes, at);
        const qint64 units = CountUnits(std::string_view(block.bytes).substr(at, lineEnd - at));
        if (offset <= units || k + 1 == block.lines) {
            // Clamped moves an offset that falls inside a surrogate pair to the place before it.
            return Clamped({firstLine_[b] + static_cast<qint64>(k), static_cast<qsizetype>(offset)});
        }
        offset -= units + 1;
        at = lineEnd + 1;
    }
    return End();
}

}  // namespace morbanek
