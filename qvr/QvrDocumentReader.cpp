/*
 * Holds a whole QVR document in memory and finds its lines by position. Open reads a file and
 * OpenBytes copies a buffer; both drop the previous document first and finish with Index.
 * Positions inside are units counted from start_, one byte each in UTF-8 and two in UTF-16, and
 * FileOffset turns them into the byte offsets that callers get in a QvrLine. The line queries give
 * nothing while open_ is false.
 */
#include "qvr/QvrDocumentReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "base/FileDescriptor.h"
#include "qvr/BlockIndex.h"
#include "qvr/DocumentBytes.h"
#include "qvr/QvrReaderText.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

using qvr::LinePrefix;
using qvr::npos;

namespace {

// It is no line end, blank or surrogate, so the scans here pass over it as content; DecodeLine
// reports the lone byte before it would read this unit.
constexpr char16_t kPhantomUnit = 0xFFFF;  // stands for a lone byte at the end of a UTF-16 file

}  // namespace

QvrDocumentReader::QvrDocumentReader() : bytes_(std::make_unique<DocumentBytes>()), blocks_(std::make_unique<BlockIndex>()) {}

QvrDocumentReader::~QvrDocumentReader() = default;

ResultCode QvrDocumentReader::Fail(ResultCode code, std::u16string message) {
    message_ = std::move(message);
    return code;
}

bool QvrDocumentReader::OpenCancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

// Leaves the reader closed and empty. The bytes must go, since their size means nothing after a
// cancelled ReadInPieces.
ResultCode QvrDocumentReader::Cancelled() {
    open_ = false;
    bytes_->Release();
    blocks_->Clear();
    invalidUtf8_ = {};
    return Fail(kCancelled, u"opening the document was cancelled");
}

ResultCode QvrDocumentReader::Succeed() {
    message_.clear();
    return kSuccess;
}

ResultCode QvrDocumentReader::Open(const std::u16string& path) {
    // The old document goes before anything can fail, so a failed open leaves the reader closed
    // and not on the earlier document.
    open_ = false;
    bytes_->Release();
    blocks_->Clear();
    nextIndex_ = npos_;
    const std::string name = SystemPath(path);
    const auto failure = [&](int err) {
        return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": " + FromUtf8Lossy(std::strerror(err)));
    };
    // The system ends a path at its first NUL, so such a path would name
    // some other file; no file's name holds one.
    if (path.find(u'\0') != std::u16string::npos) {
        return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": the path holds a NUL character");
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    FileHandle opened = kNoFile;
    if (const int err = OpenForReading(name, opened); err != 0) return failure(err);
    const FileDescriptor fd(opened);
    FileStatus st;
    if (const int err = StatusOf(fd.get(), st); err != 0) return failure(err);
    if (st.kind == FileKind::kFolder) return failure(EISDIR);
    if (st.kind != FileKind::kRegular) return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": not a regular file");
    DocumentBytes& bytes = *bytes_;
    try {
        bytes.Reserve(static_cast<std::size_t>(st.size) + 1);  // one spare byte shows a file that grew
        // For a small file this returns 0 having read nothing, and the loop below does all the
        // reading; after a large one the loop goes on from where the pieces ended.
        if (const int err = bytes.ReadInPieces(fd.get(), static_cast<std::size_t>(st.size), cancel_); err != 0) {
            // The flag is asked and not the error code, so a read that fails once a cancel is set
            // counts as cancelled too.
            if (OpenCancelled()) return Cancelled();
            bytes.Release();
            return failure(err);
        }
        // Then on to the end, wherever it is now: the file may have grown,
        // and may go on growing.
        for (;;) {
            if (OpenCancelled()) return Cancelled();
            // A file of 100 bytes starts with room for 101: if it has not grown, the read into the
            // last byte gets 0 and ends the loop. If it has, the buffer fills and doubles to 202.
            // The spare byte also keeps the capacity above 0, which doubling needs.
            if (bytes.size() == bytes.capacity()) bytes.Reserve(bytes.capacity() * 2);
            std::size_t got = 0;
            if (const int err = ReadSome(fd.get(), bytes.data() + bytes.size(), bytes.capacity() - bytes.size(), got);
                err != 0) {
                bytes.Release();
                return failure(err);
            }
            if (got == 0) break;
            bytes.SetSize(bytes.size() + got);
        }
    } catch (const std::bad_alloc&) {
        // Taken before Release, which sets the size to 0. A file that grew may have given more
        // bytes than its status said.
        const std::uint64_t size = std::max<std::uint64_t>(bytes.size(), st.size);
        bytes.Release();
        return Fail(kOutOfMemory, u"not enough memory to read " + QuotedPath(path) + u" (" + SizeText(size) + u")");
    }
    return Index();
}

// The bytes are copied, so the caller's buffer need not outlive the call. Lack of memory leaves
// here as std::bad_alloc, not as a result code.
ResultCode QvrDocumentReader::OpenBytes(std::span<const std::uint8_t> bytes) {
    open_ = false;
    bytes_->Release();
    blocks_->Clear();
    nextIndex_ = npos_;
    bytes_->Reserve(bytes.size());
    // An empty input may leave data() null, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(bytes_->data(), bytes.data(), bytes.size());
    bytes_->SetSize(bytes.size());
    return Index();
}

const std::uint8_t* QvrDocumentReader::Data() const { return bytes_->data(); }

std::size_t QvrDocumentReader::UnitCount() const {
    const std::size_t bytes = bytes_->size() - start_;
    // Rounded up, so that a lone last byte counts as a unit: 7 bytes past start_ make 4 units.
    return encoding_ == Encoding::kUtf8 ? bytes : (bytes + 1) / 2;
}

char16_t QvrDocumentReader::UnitAt(std::size_t i) const {
    switch (encoding_) {
        case Encoding::kUtf8:
            // A raw byte, not a character. That is enough to look for ASCII, as every byte of a
            // longer UTF-8 sequence is 0x80 or above.
            return Data()[start_ + i];
        case Encoding::kUtf16LE:
        case Encoding::kUtf16BE: {
            const std::size_t at = start_ + 2 * i;
            if (at + 1 >= bytes_->size()) return kPhantomUnit;
            const unsigned first = Data()[at], second = Data()[at + 1];
            return static_cast<char16_t>(encoding_ == Encoding::kUtf16LE ? first | (second << 8)
                                                                          : (first << 8) | second);
        }
    }
    return kPhantomUnit;
}

// Returns where the next line starts and sets `contentEnd` before the LF or CR LF: for "a\r\n" at
// 0, contentEnd is 1 and the result 3. A last line without LF ends at UnitCount(), and a CR there
// stays part of its content.
std::size_t QvrDocumentReader::NextLine(std::size_t pos, std::size_t& contentEnd) const {
    const std::size_t n = UnitCount();
    const std::size_t lf = LineEnd(pos);
    contentEnd = lf;
    if (lf < n && lf > pos && UnitAt(lf - 1) == u'\r') --contentEnd;
    return lf < n ? lf + 1 : n;
}

std::size_t QvrDocumentReader::LineEnd(std::size_t from) const {
    const std::size_t n = UnitCount();
    if (encoding_ == Encoding::kUtf8) {
        // An empty document may own no storage at all, and memchr must not
        // be handed a null pointer even for zero bytes.
        if (from >= n) return n;
        const void* hit = std::memchr(Data() + start_ + from, '\n', n - from);
        return hit == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - (Data() + start_));
    }
    if (from >= n) return n;
    // A plain search for the byte 0x0A would not do here, since it is also half of other units,
    // such as U+010A.
    return qvr::Utf16LineEnd(Data() + start_, bytes_->size() - start_, encoding_ == Encoding::kUtf16BE, from);
}

bool QvrDocumentReader::IsBlank(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
        const char16_t c = UnitAt(i);
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

// Appends the line to `out` and returns npos, or the offset in the file, byte order mark included,
// of the first bad byte or unit. With start_ 2 in UTF-16, a bad unit 5 gives 12. On failure `out`
// may already hold the text before it.
std::size_t QvrDocumentReader::DecodeLine(std::size_t begin, std::size_t end, std::u16string& out) const {
    if (encoding_ == Encoding::kUtf8) {
        const std::size_t bad = AppendUtf16FromUtf8(Data() + start_ + begin, end - begin, out);
        return bad == npos ? npos : start_ + begin + bad;
    }
    out.reserve(out.size() + (end - begin));
    const auto complete = [this](std::size_t i) { return start_ + 2 * i + 1 < bytes_->size(); };
    for (std::size_t i = begin; i < end; ++i) {
        if (!complete(i)) return start_ + 2 * i;
        const char16_t c = UnitAt(i);
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // Only a high surrogate followed by a low one is a character.
            if (!IsHighSurrogate(c) || i + 1 >= end || !complete(i + 1) || !IsLowSurrogate(UnitAt(i + 1))) {
                return start_ + 2 * i;
            }
            out.push_back(c);
            ++i;
            out.push_back(UnitAt(i));
            continue;
        }
        out.push_back(c);
    }
    return npos;
}

std::u16string QvrDocumentReader::EncodingError(std::size_t line, std::size_t badByte) const {
    const char16_t* name = encoding_ == Encoding::kUtf8 ? u"UTF-8" : u"UTF-16";
    return LinePrefix(line) + u"not valid " + name + u" at byte " + DecimalText(static_cast<std::int64_t>(badByte));
}

QvrEncoding QvrDocumentReader::FileEncoding() const {
    switch (encoding_) {
        case Encoding::kUtf16LE: return QvrEncoding::kUtf16LE;
        case Encoding::kUtf16BE: return QvrEncoding::kUtf16BE;
        case Encoding::kUtf8: break;
    }
    // The UTF-8 byte order mark is three bytes long, so start_ alone tells whether there is one.
    return start_ == 3 ? QvrEncoding::kUtf8WithBom : QvrEncoding::kUtf8;
}

std::span<const std::uint8_t> QvrDocumentReader::FileBytes() const { return {Data(), bytes_->size()}; }

std::size_t QvrDocumentReader::FileOffset(std::size_t unit) const {
    const std::size_t offset = start_ + (encoding_ == Encoding::kUtf8 ? unit : 2 * unit);
    // With a lone last byte the end in units lies one byte past the file: 7 bytes after a start_
    // of 2 make 4 units, so 2 + 8 = 10 where the file has 9.
    return std::min(offset, bytes_->size());
}

// Stops at `end`, at the first blank line, which is left out, or once it has `until` lines, a
// count and not a position. The key is the text before the first colon; a line without one, or not
// validly encoded, is still returned, with an empty key.
std::vector<QvrLine> QvrDocumentReader::LinesFrom(std::size_t begin, std::size_t end, std::size_t until) const {
    std::vector<QvrLine> lines;
    std::u16string text;
    for (std::size_t pos = begin; pos < end && lines.size() < until;) {
        std::size_t contentEnd = 0;
        const std::size_t next = NextLine(pos, contentEnd);
        if (IsBlank(pos, contentEnd)) break;
        QvrLine line{FileOffset(pos), FileOffset(contentEnd), FileOffset(next), {}};
        text.clear();
        if (DecodeLine(pos, contentEnd, text) == npos) {
            const std::size_t colon = text.find(u':');
            if (colon != std::u16string::npos) line.key = text.substr(0, colon);
        }
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

QvrLine QvrDocumentReader::FirstLine() const {
    if (!open_) return {};
    std::vector<QvrLine> lines = LinesFrom(0, headerBegin_, 1);
    return lines.empty() ? QvrLine{} : lines.front();
}

std::vector<QvrLine> QvrDocumentReader::HeaderLines() const {
    if (!open_) return {};
    return LinesFrom(headerBegin_, headerEnd_, npos);
}

std::vector<QvrLine> QvrDocumentReader::SegmentLines(std::int32_t index) const {
    // Indexes count from 1 and blocks from 0; an index outside the document gives no lines.
    if (!open_ || index < 1 || static_cast<std::size_t>(index) > blocks_->size()) return {};
    const auto i = static_cast<std::size_t>(index) - 1;
    const BlockPlace block = BlockAt(i);
    std::vector<QvrLine> lines = LinesFrom(block.begin, UnitCount(), npos);
    // Its blank line, or the end, is where its last line ends.
    const std::size_t end = lines.empty() ? block.begin
                                          : (lines.back().end - start_) / (encoding_ == Encoding::kUtf8 ? 1 : 2);
    BlockEndsAt(i, {std::min(end, UnitCount()), block.line + lines.size()});
    return lines;
}

ReaderFactory QvrReaderFactory() {
    return [] { return std::make_unique<QvrDocumentReader>(); };
}

}  // namespace morbanek
