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
    invalidUtf16_.clear();
    // A large document is checked as its lines are scanned, in pieces; a
    // UTF-16 one of any size, so that its segments' bytes are known valid
    // (GetSegmentUtf16).
    if (encoding_ != Encoding::kUtf8 || n - next >= kIndexPiece) return IndexInPieces(next);
    FindInvalidUtf8(0, n, invalidUtf8_);
    pos = next;
    ++lineNumber;
    bool inHeader = true;
    bool inBlock = false;
    // A small UTF-8 document is indexed here, on one thread.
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
    place = PastBlankLines(place);
    if (place.begin < UnitCount() && i + 1 < blocks_->size()) {
        nextIndex_ = i + 1;
        next_ = place;
    }
}

QvrDocumentReader::BlockPlace QvrDocumentReader::PastBlankLines(BlockPlace place) const {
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
    return place;
}

ResultCode QvrDocumentReader::TooManySegments() {
    blocks_->Clear();
    return Fail(kTooManySegments, u"the document has more segments than can be counted");
}

}  // namespace morbanek
