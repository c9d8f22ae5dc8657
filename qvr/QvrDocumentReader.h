// Our reader for QVR version 1 documents: a first line "QVR 1", a header of
// "key: value" lines, then segment blocks separated by blank lines, in UTF-8
// or, with a byte order mark, UTF-16 of either byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/DocumentReader.h"

namespace morbanek {

class BlockIndex;
class DocumentBytes;

// Where a line of a document lies in its file, for tools that edit the file
// in place and must leave every other byte as it was.
struct QvrLine {
    std::size_t begin = 0;       // file offset of the line's first byte
    std::size_t contentEnd = 0;  // file offset of its line end (LF or CR LF), or of the end of the file
    std::size_t end = 0;         // file offset after its line end
    std::u16string key;          // the text before the first colon; empty when the line has none or cannot be read
};

// How a document's bytes are encoded, byte order mark included.
enum class QvrEncoding { kUtf8, kUtf8WithBom, kUtf16LE, kUtf16BE };

// One reader serves one thread at a time, its const functions too: they
// remember where the last block they read ends.
class QvrDocumentReader final : public DocumentReader {
public:
    // Every failure has its own code; Message() words it for the user.
    enum Code : ResultCode {
        kCannotOpen = 1,          // the file cannot be opened or read
        kNotQvr = 2,              // the first line is not "QVR ..."
        kUnsupportedVersion = 3,  // "QVR x" with x other than 1
        kHeaderEncoding = 4,      // invalid bytes in the first line or header
        kHeaderLineForm = 5,      // a header line not of the form "key: value"
        kHeaderDuplicateKey = 6,  // a header key given twice
        kTooManySegments = 7,     // more blocks than a signed 32-bit count holds
        kNotOpen = 8,             // GetHeader or GetSegment before a successful Open
        kIndexOutOfRange = 9,     // GetSegment outside 1..SegmentCount
        kSegmentEncoding = 10,    // invalid bytes in the segment's block
        kSegmentLineForm = 11,    // a block line not of the form "key: value"
        kSegmentDuplicateKey = 12,
        kSegmentNoSource = 13,
        kHeaderSegmentKey = 14,   // a segment key in the header: its closing blank line is missing
        kCrLineEnds = 15,         // lines end in CR alone
        kOutOfMemory = 16,        // the document does not fit in memory
        kNotUtf8 = 17,            // GetSegmentUtf8 on a UTF-16 document, GetSegmentUtf16 on a UTF-8 one
        kCancelled = 18,          // Open stopped: the flag StopOpenWhen gave turned true
    };

    QvrDocumentReader();
    ~QvrDocumentReader() override;

    // Reads the whole file at `path` once and indexes its segment blocks.
    // Fails with kCannotOpen, kOutOfMemory, kNotQvr, kCrLineEnds,
    // kUnsupportedVersion, kHeaderEncoding or kTooManySegments; never reads
    // out of bounds, whatever the bytes. Fails with kCancelled, holding no
    // document and no thread, once the flag StopOpenWhen gave is seen true:
    // every thread that reads or indexes looks at it every few MiB.
    [[nodiscard]] ResultCode Open(const std::u16string& path) override;
    void StopOpenWhen(const std::atomic<bool>* cancel) override { cancel_ = cancel; }

    // As Open, on bytes already in memory (the whole file, byte order mark
    // included): Open's codes except kCannotOpen and kOutOfMemory, since it
    // throws std::bad_alloc when no memory holds a copy of the bytes.
    [[nodiscard]] ResultCode OpenBytes(std::span<const std::uint8_t> bytes);

    // Parses the header lines; kHeaderEncoding, kHeaderLineForm,
    // kHeaderDuplicateKey or kHeaderSegmentKey when they are damaged,
    // kNotOpen before Open.
    [[nodiscard]] ResultCode GetHeader(DocumentHeader& header) override;

    // Parses block `index` only, so its cost follows the block's size. A
    // damaged block fails with its own code and leaves `record` unchanged;
    // kIndexOutOfRange outside 1..SegmentCount, kNotOpen before Open.
    [[nodiscard]] ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override;

    [[nodiscard]] std::u16string Message() const override { return message_; }

    // True for an open UTF-8 document. GetSegmentUtf8 then reads block
    // `index` with the same rules and codes as GetSegment, handing out its
    // texts as views of the document's bytes; kNotUtf8 for a UTF-16 one.
    [[nodiscard]] bool HasUtf8Segments() const override;
    [[nodiscard]] ResultCode GetSegmentUtf8(std::int32_t index, SegmentView& view) override;

    // True for an open UTF-16 document. GetSegmentUtf16 then reads block
    // `index` with the same rules and codes as GetSegment, handing out its
    // texts as the document's bytes, which Open checked; kNotUtf8 for a
    // UTF-8 one.
    [[nodiscard]] bool HasUtf16Segments() const override;
    [[nodiscard]] ResultCode GetSegmentUtf16(std::int32_t index, SegmentUtf16View& view) override;

    // The layout of the open document: its encoding, its bytes, its first
    // line, the lines of its header and those of segment `index` (none for
    // an index out of range or before a successful Open). The encoding and
    // the bytes mean nothing before a successful Open.
    [[nodiscard]] QvrEncoding FileEncoding() const;
    [[nodiscard]] std::span<const std::uint8_t> FileBytes() const;
    [[nodiscard]] QvrLine FirstLine() const;
    [[nodiscard]] std::vector<QvrLine> HeaderLines() const;
    [[nodiscard]] std::vector<QvrLine> SegmentLines(std::int32_t index) const;
    // The lines of segment `index` that SegmentLines keys "source", "target"
    // and "status", the last of each where one repeats; nullopt for a key
    // the segment has no line of (all of them for an index out of range or
    // before a successful Open). The same as picking them from SegmentLines,
    // without decoding a UTF-8 document's lines or allocating for them.
    struct KeyedLines {
        std::optional<QvrLine> source, target, status;
    };
    [[nodiscard]] KeyedLines SegmentKeyedLines(std::int32_t index) const;
    // SegmentKeyedLines of each of `indexes` (ascending, each in range),
    // found on several threads for a UTF-8 document; neither reads nor
    // changes where the reader's last block ended.
    [[nodiscard]] std::vector<KeyedLines> SegmentKeyedLinesOf(std::span<const std::int32_t> indexes) const;

private:
    enum class Encoding { kUtf8, kUtf16LE, kUtf16BE };

    template <class Value>
    struct Field;

    ResultCode Fail(ResultCode code, std::u16string message);
    ResultCode Succeed();
    ResultCode Index();
    ResultCode IndexInPieces(std::size_t from);
    ResultCode TooManySegments();
    [[nodiscard]] bool OpenCancelled() const;
    ResultCode Cancelled();
    // A document this much larger than its first line has its lines scanned
    // in pieces on several threads (kIndexPiece units each at least).
    static constexpr std::size_t kIndexPiece = std::size_t{1} << 20;
    [[nodiscard]] std::size_t UnitCount() const;
    [[nodiscard]] char16_t UnitAt(std::size_t i) const;
    [[nodiscard]] const std::uint8_t* Data() const;
    [[nodiscard]] std::size_t LineEnd(std::size_t from) const;
    // Where block `i` (from 0) starts, in units, and its first line's
    // number: walked to from the block the index keeps before it, or from
    // the end of the block read last, whichever is nearer.
    struct BlockPlace {
        std::size_t begin = 0, line = 0;
    };
    [[nodiscard]] BlockPlace BlockAt(std::size_t i) const;
    // Moves `place` from the start of a line to the start of the next block.
    void WalkToNextBlock(BlockPlace& place) const;
    // The keyed lines of a UTF-8 document's block at `block`; `end` gets
    // its blank line, or the end, as BlockEndsAt takes it.
    [[nodiscard]] KeyedLines KeyedLinesAt(BlockPlace block, BlockPlace& end) const;
    // Where the blank lines from `place` end: the next block, if any.
    [[nodiscard]] BlockPlace PastBlankLines(BlockPlace place) const;
    // Block `i` ends (its blank line, or the end) at `place`: the next
    // block's start is found from there when it is asked for.
    void BlockEndsAt(std::size_t i, BlockPlace place) const;
    // Where the line after the one at `pos` starts; `contentEnd` is set to
    // where this line's text ends, before its LF or CR LF.
    [[nodiscard]] std::size_t NextLine(std::size_t pos, std::size_t& contentEnd) const;
    [[nodiscard]] bool IsBlank(std::size_t begin, std::size_t end) const;
    [[nodiscard]] std::size_t DecodeLine(std::size_t begin, std::size_t end, std::u16string& out) const;
    [[nodiscard]] std::u16string EncodingError(std::size_t line, std::size_t badByte) const;
    [[nodiscard]] std::size_t FileOffset(std::size_t unit) const;
    // The lines from unit `begin` up to the first blank one or the end.
    [[nodiscard]] std::vector<QvrLine> LinesFrom(std::size_t begin, std::size_t end, std::size_t until) const;

    // Parses the "key: value" lines from unit `begin`, the first of them
    // line `firstLine`, up to the first blank line (or `end`); fills the
    // fields whose keys it finds, clears the others.
    template <class CharT, class Value>
    ResultCode ParseLines(std::size_t begin, std::size_t end, std::size_t firstLine, Field<Value>* fields,
                          std::size_t fieldCount, bool isHeader);
    ResultCode ParseSegmentUtf8(std::int32_t index);
    // The bytes of units [begin, end), as a view of a UTF-16 document's text.
    [[nodiscard]] Utf16Bytes BytesOf(std::size_t begin, std::size_t end) const;
    // Adds to `found` where the UTF-8 of units [from, to) goes wrong, as a
    // scan that starts again at the next byte finds it.
    void FindInvalidUtf8(std::size_t from, std::size_t to, std::vector<std::size_t>& found) const;

    const std::atomic<bool>* cancel_ = nullptr;  // see StopOpenWhen
    std::unique_ptr<DocumentBytes> bytes_;
    Encoding encoding_ = Encoding::kUtf8;
    std::size_t start_ = 0;       // offset of the first unit, past the byte order mark
    bool open_ = false;
    std::size_t headerBegin_ = 0;  // the header's lines, in units
    std::size_t headerEnd_ = 0;
    std::unique_ptr<BlockIndex> blocks_;
    // The block after the one read last, once known: a document is mostly
    // read in order, and the walk from the index's kept block would go
    // over up to 15 blocks again.
    mutable std::size_t nextIndex_ = npos_;
    mutable BlockPlace next_;
    // Where the last ParseLines of a block stopped: its blank line, or the end.
    BlockPlace parsedTo_;
    static constexpr std::size_t npos_ = static_cast<std::size_t>(-1);
    // UTF-8 documents: where a byte does not start or continue a valid
    // sequence (in units, ascending), as a scan that starts again at the
    // next byte finds them; for each line, the first one in it is the one a
    // check of that line alone finds.
    std::vector<std::size_t> invalidUtf8_;
    // UTF-16 documents: where a unit is no character (a surrogate without
    // its partner, a lone last byte), in units, ascending; the first one in
    // each line is the one DecodeLine finds in it.
    std::vector<std::size_t> invalidUtf16_;
    std::u16string message_;
    std::u16string line_;         // scratch for the line being parsed
    SegmentRecord scratch_;       // filled first, swapped in on success
    SegmentView views_;           // filled first, handed out on success
    SegmentUtf16View views16_;    // the same for UTF-16 documents
};

// The factory for conversions of QVR files: a new QvrDocumentReader each time.
[[nodiscard]] ReaderFactory QvrReaderFactory();

}  // namespace morbanek
