// Opening a QVR document: its first line, and where its header and each of
// its segment blocks lie.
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

}  // namespace

void QvrDocumentReader::FindInvalidUtf8(std::size_t from, std::size_t to, std::vector<std::size_t>& found) const {
    AppendInvalidUtf8(Data() + start_, from, to, found);
}

ResultCode QvrDocumentReader::Index() {
    const std::size_t size = bytes_->size();
    const std::uint8_t* data = Data();
    start_ = 0;
    encoding_ = Encoding::kUtf8;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        start_ = 3;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        start_ = 2;
        encoding_ = Encoding::kUtf16LE;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        start_ = 2;
        encoding_ = Encoding::kUtf16BE;
    }

    const std::size_t n = UnitCount();
    std::size_t lineNumber = 1;
    std::size_t pos = 0;
    std::size_t contentEnd = 0;
    std::size_t next = NextLine(pos, contentEnd);
    line_.clear();
    const std::size_t bad = DecodeLine(pos, contentEnd, line_);
    const std::u16string_view first = line_;
    const bool namesVersion = first.substr(0, 4) == u"QVR ";
    // A file whose lines end in CR alone is one long first line; saying so
    // beats quoting its whole header as a version.
    if (namesVersion && first.find(u'\r') != std::u16string_view::npos) {
        return Fail(kCrLineEnds, u"line ends are CR only; QVR lines end with LF");
    }
    if (bad != npos) {
        if (!namesVersion) return Fail(kNotQvr, u"not a QVR document (its first line must be \"QVR 1\")");
        return Fail(kHeaderEncoding, EncodingError(1, bad));
    }
    if (first != u"QVR 1") {
        if (namesVersion) return Fail(kUnsupportedVersion, u"unsupported QVR version " + QuotedText(first.substr(4)));
        return Fail(kNotQvr, u"not a QVR document (its first line must be \"QVR 1\")");
    }

    headerBegin_ = headerEnd_ = next;
    invalidUtf8_.clear();
    if (encoding_ == Encoding::kUtf8) {
        // A large document is checked as its lines are scanned, in pieces.
        if (n - next >= kIndexPiece) return IndexUtf8InPieces(next);
        FindInvalidUtf8(0, n, invalidUtf8_);
    }
    pos = next;
    ++lineNumber;
    bool inHeader = true;
    bool inBlock = false;
    // A UTF-16 document of any size is indexed here, on one thread: a
    // cancel is looked at every MiB or so of its units.
    std::size_t lookAt = pos + kIndexPiece;
    while (pos < n) {
        if (pos >= lookAt) {
            if (OpenCancelled()) return Cancelled();
            lookAt = pos + kIndexPiece;
        }
        next = NextLine(pos, contentEnd);
        const bool blank = IsBlank(pos, contentEnd);
        if (inHeader) {
            if (blank) {
                inHeader = false;
            } else {
                headerEnd_ = next;
            }
        } else if (blank) {
            inBlock = false;
        } else if (!inBlock) {
            if (blocks_->size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
                return TooManySegments();
            }
            blocks_->Add(pos, lineNumber);
            inBlock = true;
        }
        pos = next;
        ++lineNumber;
    }
    open_ = true;
    return Succeed();
}

namespace {

// What one piece of a UTF-8 document's lines says about its blocks, found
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
    std::vector<std::size_t> invalid;  // where its UTF-8 goes wrong
    bool cancelled = false;            // stopped before its end
};

// Stops, `piece.cancelled` set, once `cancel` is seen true: it is looked at
// every MiB or so.
void ScanPiece(const char* text, IndexPiece& piece, const std::atomic<bool>* cancel) {
    constexpr std::size_t kLookEvery = std::size_t{1} << 20;
    piece.starts = BlockIndex::Run(piece.begin, 0);
    const auto stopped = [&] { return piece.cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed); };
    bool previousBlank = true;
    std::size_t lookAt = piece.begin;
    for (std::size_t pos = piece.begin; pos < piece.end; ++piece.lines) {
        if (pos >= lookAt && stopped()) return;
        if (pos >= lookAt) lookAt = pos + kLookEvery;
        // A line of many MiB is taken a MiB at a time, a cancel looked at
        // in between: the search for its end, and the check of its bytes
        // while they are at hand. A line starts a sequence, as a line end
        // cannot be part of one, and so does any byte that cannot continue
        // one: a stretch ends before such a byte.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
        const void* lf = nullptr;
        std::size_t checked = pos;
        for (std::size_t from = pos;;) {
            const std::size_t to = std::min(piece.end, from + kLookEvery);
            lf = std::memchr(text + from, '\n', to - from);
            if (lf != nullptr || to == piece.end) break;
            std::size_t cut = to;
            while (cut > checked && (bytes[cut] & 0xC0) == 0x80) --cut;
            AppendInvalidUtf8(bytes, checked, cut, piece.invalid);
            checked = cut;
            if (stopped()) return;
            from = to;
        }
        const std::size_t lineEnd = lf == nullptr ? piece.end : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
        AppendInvalidUtf8(bytes, checked, lineEnd, piece.invalid);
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

}  // namespace

// Index's loop for a large UTF-8 document: the lines are scanned in pieces
// on several threads, and the pieces' findings joined in order, which gives
// what the loop over all lines gives.
ResultCode QvrDocumentReader::IndexUtf8InPieces(std::size_t from) {
    const std::size_t n = UnitCount();
    const char* text = reinterpret_cast<const char*>(Data() + start_);
    // Each piece under 2 GiB, so that its findings fit in 32 bits.
    const std::size_t count = std::max<std::size_t>(std::min<std::size_t>(UsableCores(), (n - from) / kIndexPiece + 1),
                                                    (n - from) / (std::size_t{1} << 31) + 1);
    std::vector<IndexPiece> pieces(count);
    std::size_t begin = from;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = i + 1 == count ? n : std::max(begin, from + (n - from) / count * (i + 1));
        // Pieces end after a line end, so that each starts a line.
        if (end < n) {
            const void* lf = std::memchr(text + end, '\n', n - end);
            end = lf == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
        }
        pieces[i].begin = begin;
        pieces[i].end = end;
        begin = end;
    }
    RunPieces(count, [&](std::size_t i) { ScanPiece(text, pieces[i], cancel_); });
    for (const IndexPiece& piece : pieces) {
        if (piece.cancelled) return Cancelled();
    }
    FindInvalidUtf8(0, from, invalidUtf8_);  // the first line
    for (const IndexPiece& piece : pieces) invalidUtf8_.insert(invalidUtf8_.end(), piece.invalid.begin(), piece.invalid.end());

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

QvrDocumentReader::BlockPlace QvrDocumentReader::BlockAt(std::size_t i) const {
    const BlockIndex::Kept kept = blocks_->Nearest(i);
    BlockPlace place{kept.begin, kept.line};
    std::size_t walk = kept.walk;
    if (nextIndex_ <= i && i - nextIndex_ < walk) {
        place = next_;
        walk = i - nextIndex_;
    }
    for (; walk > 0; --walk) WalkToNextBlock(place);
    return place;
}

void QvrDocumentReader::WalkToNextBlock(BlockPlace& place) const {
    const std::size_t n = UnitCount();
    bool blankSeen = false;
    while (place.begin < n) {
        std::size_t contentEnd = 0;
        const std::size_t next = NextLine(place.begin, contentEnd);
        const bool blank = IsBlank(place.begin, contentEnd);
        if (blankSeen && !blank) return;
        blankSeen = blankSeen || blank;
        place.begin = next;
        ++place.line;
    }
}

void QvrDocumentReader::BlockEndsAt(std::size_t i, BlockPlace place) const {
    const std::size_t n = UnitCount();
    // Past its blank lines, each known blank by its first units, so that
    // the next block's first line is not read here.
    while (place.begin < n) {
        std::size_t k = place.begin;
        while (k < n && (UnitAt(k) == u' ' || UnitAt(k) == u'\t')) ++k;
        if (k == n) {
            place.begin = n;
            break;
        }
        const bool crLf = UnitAt(k) == u'\r' && k + 1 < n && UnitAt(k + 1) == u'\n';
        if (UnitAt(k) != u'\n' && !crLf) break;
        place.begin = k + (crLf ? 2 : 1);
        ++place.line;
    }
    if (place.begin < n && i + 1 < blocks_->size()) {
        nextIndex_ = i + 1;
        next_ = place;
    }
}

ResultCode QvrDocumentReader::TooManySegments() {
    blocks_->Clear();
    return Fail(kTooManySegments, u"the document has more segments than can be counted");
}

}  // namespace morbanek
