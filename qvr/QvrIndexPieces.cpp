// Opening a QVR document: scanning its lines in pieces, on several threads
// for a large one, and joining what the pieces found.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Cores.h"
#include "base/ForkJoin.h"
#include "qvr/BlockIndex.h"
#include "qvr/DocumentBytes.h"
#include "qvr/QvrDocumentReader.h"
#include "qvr/QvrReaderText.h"
#include "text/ByteScan.h"
#include "text/Unicode.h"

namespace morbanek {

using qvr::npos;

namespace {

// Appends where each byte of data[from, to) lies that starts no valid UTF-8
// sequence; `from` must start a sequence.
void AppendInvalidUtf8(const std::uint8_t* data, std::size_t from, std::size_t to, std::vector<std::size_t>& found) {
    while (from < to) {
        const std::size_t bad = FirstInvalidUtf8(data + from, to - from);
        if (bad == npos) return;
        found.push_back(from + bad);
        from += bad + 1;
    }
}


// What one piece of a document's lines says about its blocks, found
// apart from the other pieces.
struct IndexPiece {
    std::size_t begin = 0, end = 0;  // units; `begin` starts a line
    std::size_t lines = 0;
    bool firstBlank = false, lastBlank = false;
    std::size_t firstBlankLine = npos;  // of the piece, from 0
    std::size_t firstBlankOffset = 0;
    // Non-blank lines that follow a blank line of the piece, and its first
    // line when that is not blank (which the pieces before decide on), with
    // lines counted from the piece's first.
    BlockIndex::Run starts;
    std::vector<std::size_t> invalid;  // where its UTF-8 or UTF-16 goes wrong
    bool cancelled = false;            // stopped before its end
};

// Stops, `piece.cancelled` set, once `cancel` is seen true: it is looked at
// every MiB or so.
void ScanPiece(const char* text, IndexPiece& piece, const std::atomic<bool>* cancel) {
    constexpr std::size_t kLookEvery = std::size_t{1} << 20;
    piece.starts = BlockIndex::Run(piece.begin, 0);
    const auto stopped = [&] { return piece.cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed); };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    // The bytes first, a MiB at a time, a cancel looked at in between: in
    // one scan rather than one for each line, which finds the same, since a
    // stretch that ends before a byte that cannot continue a sequence (a
    // line end is one) leaves nothing of a sequence on either side.
    for (std::size_t checked = piece.begin; checked < piece.end;) {
        if (stopped()) return;
        std::size_t cut = std::min(piece.end, checked + kLookEvery);
        while (cut < piece.end && cut > checked && (bytes[cut] & 0xC0) == 0x80) --cut;
        if (cut == checked) cut = std::min(piece.end, checked + kLookEvery);  // continuations only: all at once
        AppendInvalidUtf8(bytes, checked, cut, piece.invalid);
        checked = cut;
    }
    bool previousBlank = true;
    std::size_t lookAt = piece.begin;
    for (std::size_t pos = piece.begin; pos < piece.end; ++piece.lines) {
        if (pos >= lookAt && stopped()) return;
        if (pos >= lookAt) lookAt = pos + kLookEvery;
        // The end of a line of many MiB is sought a MiB at a time, a
        // cancel looked at in between.
        const void* lf = nullptr;
        for (std::size_t from = pos;;) {
            const std::size_t to = std::min(piece.end, from + kLookEvery);
            lf = std::memchr(text + from, '\n', to - from);
            if (lf != nullptr || to == piece.end) break;
            if (stopped()) return;
            from = to;
        }
        const std::size_t lineEnd = lf == nullptr ? piece.end : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
        std::size_t contentEnd = lineEnd;
        if (lf != nullptr && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
        std::size_t k = pos;
        while (k < contentEnd && (text[k] == ' ' || text[k] == '\t')) ++k;
        const bool blank = k == contentEnd;
        if (piece.lines == 0) piece.firstBlank = blank;
        if (blank && piece.firstBlankLine == npos) {
            piece.firstBlankLine = piece.lines;
            piece.firstBlankOffset = pos;
        }
        if (!blank && previousBlank) (void)piece.starts.Add(pos, piece.lines);  // under 2 GiB from `begin`
        previousBlank = blank;
        pos = lf == nullptr ? piece.end : lineEnd + 1;
    }
    piece.lastBlank = previousBlank;
}


// ScanPiece for UTF-16 text of `bytes` bytes at `text` (from the first unit
// after the byte order mark): where a unit is no character (a surrogate
// without its partner, or a lone last byte) goes to `piece.invalid`, as
// DecodeLine finds it in its line.
void ScanPiece16(const std::uint8_t* text, std::size_t bytes, bool bigEndian, IndexPiece& piece,
                 const std::atomic<bool>* cancel) {
    constexpr std::size_t kLookEvery = std::size_t{1} << 20;
    piece.starts = BlockIndex::Run(piece.begin, 0);
    const auto stopped = [&] { return piece.cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed); };
    const auto unit = [&](std::size_t i) {
        const unsigned first = text[2 * i], second = text[2 * i + 1];
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8));
    };
    const auto blank = [&](std::size_t i) {
        const char16_t c = unit(i);
        return c == u' ' || c == u'\t';
    };
    // The units first, in one scan rather than one for each line, which
    // finds the same: the unit that ends a line, LF, is no surrogate, so no
    // pair reaches past it. A cancel is looked at every MiB of units.
    for (std::size_t i = piece.begin, lookAt = piece.begin; i < piece.end; ++i) {
        if (i >= lookAt) {
            if (stopped()) return;
            lookAt = i + kLookEvery;
        }
        if constexpr (bytescan::kWords) {
            // Four whole units at a time while none is a surrogate
            // (D800..DFFF: its high byte, masked with F8, is D8).
            const std::uint64_t highBytes = bigEndian ? 0x0080008000800080ull : 0x8000800080008000ull;
            const std::size_t stop = std::min(piece.end, lookAt);
            while (i + 4 <= stop && 2 * i + 8 <= bytes &&
                   (bytescan::BytesEqual(bytescan::Load(text + 2 * i) & 0xF8F8F8F8F8F8F8F8ull, 0xD8) & highBytes) == 0) {
                i += 4;
            }
            if (i == piece.end) break;
        }
        if (2 * i + 1 >= bytes) {
            piece.invalid.push_back(i);  // the lone last byte
            continue;
        }
        const char16_t c = unit(i);
        if (!IsHighSurrogate(c) && !IsLowSurrogate(c)) continue;
        if (IsHighSurrogate(c) && i + 1 < piece.end && 2 * i + 3 < bytes && IsLowSurrogate(unit(i + 1))) {
            ++i;
            continue;
        }
        piece.invalid.push_back(i);
    }
    bool previousBlank = true;
    std::size_t lookAt = piece.begin;
    for (std::size_t pos = piece.begin; pos < piece.end; ++piece.lines) {
        if (pos >= lookAt && stopped()) return;
        if (pos >= lookAt) lookAt = pos + kLookEvery;
        const std::size_t lineEnd = std::min(piece.end, qvr::Utf16LineEnd(text, bytes, bigEndian, pos));
        const bool hasLf = lineEnd < piece.end;
        std::size_t contentEnd = lineEnd;
        if (hasLf && contentEnd > pos && unit(contentEnd - 1) == u'\r') --contentEnd;
        std::size_t k = pos;
        // A lone last byte is no blank: it stands for a unit that is not one.
        while (k < contentEnd && 2 * k + 1 < bytes && blank(k)) ++k;
        const bool isBlank = k == contentEnd;
        if (piece.lines == 0) piece.firstBlank = isBlank;
        if (isBlank && piece.firstBlankLine == npos) {
            piece.firstBlankLine = piece.lines;
            piece.firstBlankOffset = pos;
        }
        if (!isBlank && previousBlank) (void)piece.starts.Add(pos, piece.lines);  // under 2 GiB from `begin`
        previousBlank = isBlank;
        pos = hasLf ? lineEnd + 1 : piece.end;
    }
    piece.lastBlank = previousBlank;
}

}  // namespace

void QvrDocumentReader::FindInvalidUtf8(std::size_t from, std::size_t to, std::vector<std::size_t>& found) const {
    AppendInvalidUtf8(Data() + start_, from, to, found);
}


// Index's loop for a large UTF-8 document and for every UTF-16 one: the
// lines are scanned in pieces, on several threads where the document is
// large, and the pieces' findings joined in order, which gives what the
// loop over all lines gives.
ResultCode QvrDocumentReader::IndexInPieces(std::size_t from) {
    const std::size_t n = UnitCount();
    const bool utf8 = encoding_ == Encoding::kUtf8, bigEndian = encoding_ == Encoding::kUtf16BE;
    const std::uint8_t* const bytes = Data() + start_;
    const std::size_t byteCount = bytes_->size() - start_;
    const char* text = reinterpret_cast<const char*>(bytes);
    // Each piece under 2 GiB, so that its findings fit in 32 bits. A small
    // document never asks how many cores there are: a batch of them would
    // pay for the question each time.
    const std::size_t cores = n - from < kIndexPiece ? 1 : UsableCores();
    const std::size_t count = std::max<std::size_t>(std::min<std::size_t>(cores, (n - from) / kIndexPiece + 1),
                                                    (n - from) / (std::size_t{1} << 31) + 1);
    std::vector<IndexPiece> pieces(count);
    std::size_t begin = from;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = i + 1 == count ? n : std::max(begin, from + (n - from) / count * (i + 1));
        // Pieces end after a line end, so that each starts a line.
        if (end < n) end = std::min(n, LineEnd(end) + 1);
        pieces[i].begin = begin;
        pieces[i].end = end;
        begin = end;
    }
    RunPieces(count, [&](std::size_t i) {
        if (utf8) {
            ScanPiece(text, pieces[i], cancel_);
        } else {
            ScanPiece16(bytes, byteCount, bigEndian, pieces[i], cancel_);
        }
    });
    for (const IndexPiece& piece : pieces) {
        if (piece.cancelled) return Cancelled();
    }
    // The first line was found valid before.
    std::vector<std::size_t>& invalid = utf8 ? invalidUtf8_ : invalidUtf16_;
    if (utf8) FindInvalidUtf8(0, from, invalid);
    for (const IndexPiece& piece : pieces) invalid.insert(invalid.end(), piece.invalid.begin(), piece.invalid.end());

    std::size_t lineBase = 2;  // the line after "QVR 1"
    bool inHeader = true;
    bool previousBlank = false;
    for (IndexPiece& piece : pieces) {
        if (piece.lines == 0) continue;
        // Its first line starts a block only after a blank line that ends
        // a piece, the header being over.
        const bool firstStarts = !inHeader && previousBlank;
        if (inHeader) {
            if (piece.firstBlankLine == npos) {
                headerEnd_ = piece.end;
            } else {
                headerEnd_ = piece.firstBlankOffset;
                inHeader = false;
            }
        }
        if (!piece.firstBlank && !firstStarts) piece.starts.Skip(1);
        piece.starts.SetBaseLine(lineBase);
        blocks_->Append(std::move(piece.starts));
        if (blocks_->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return TooManySegments();
        previousBlank = piece.lastBlank;
        lineBase += piece.lines;
    }
    open_ = true;
    return Succeed();
}

}  // namespace morbanek
