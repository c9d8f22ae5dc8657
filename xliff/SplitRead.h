// Reading a large XLIFF file in pieces on several threads: the file is cut
// just before the start tags of its units (<trans-unit> in XLIFF 1.x,
// <unit> in XLIFF 2) that stand outside comments, CDATA sections and
// processing instructions, and each piece is parsed by an expat parser of
// its own, behind the start tags of the elements open where it begins and
// before their end tags. The handler gets exactly what the one-thread
// parse gives it, in the same order; wherever the pieces leave any doubt,
// the file is parsed on one thread. What differs between the formats (the
// unit's tag, the parser of a piece, rules that span pieces) is a
// SplitFormat, which each format's reader makes in its own folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader/TranslatedReader.h"

namespace morbanek::xliff_detail {

// A start tag's place in a parser's input.
struct SplitTag {
    std::uint64_t at;
    std::uint32_t length;
    friend bool operator==(const SplitTag&, const SplitTag&) = default;
};

// One format's parser, as a split read drives it over one piece (and as the
// one-thread read feeds it). Used by one thread at a time.
class PieceParser {
public:
    virtual ~PieceParser() = default;
    // Room for the next `size` bytes, to be filled and then given to
    // FeedBuffer; throws std::bad_alloc.
    [[nodiscard]] virtual void* Buffer(int size) = 0;
    // Parses `size` bytes put into Buffer(); false once the parse has ended.
    virtual bool FeedBuffer(std::size_t size, bool final) = 0;
    // Parses `bytes`; false once the parse has ended.
    virtual bool Feed(std::string_view bytes, bool final) = 0;
    // Ends the parse as a handler's false would (kStopped).
    virtual void Stop() = 0;
    // How the parse ended, lines of line one shifted left by `lineOneShift`
    // columns; throws the exception of a handler call.
    [[nodiscard]] virtual TranslatedResult Outcome(std::uint64_t lineOneShift) = 0;
    // Start tags that begin before byte `bytes` of the input are the
    // piece's wrapper: tags handed out already, not handed out again (a
    // <file>'s OnFile) nor noted (Notes).
    virtual void ReplayUpTo(std::uint64_t bytes) = 0;
    // The parse will be fed `whole` (UTF-8) first, from its start, and it
    // outlives the parse: units may carry their contents' bytes
    // (TranslatedUnit::sourceXml, targetXml).
    virtual void KnowInput(std::string_view whole) = 0;
    // True when the parse stands between units: only the root and the
    // elements that hold units are open, no element passed over, and
    // nothing has stopped the parse.
    [[nodiscard]] virtual bool BetweenUnits() const = 0;
    // The start tags of the elements open now (valid when BetweenUnits),
    // outermost first, as places in the parser's input.
    [[nodiscard]] virtual std::vector<SplitTag> OpenTags() const = 0;
    // What the parse noted for SplitFormat::across, in the format's own
    // terms; empty for a format without rules across pieces.
    [[nodiscard]] virtual std::string Notes() const { return {}; }
};

// What a split read needs of the format it reads.
struct SplitFormat {
    // The start of a unit's start tag, as "<trans-unit": cuts fall before it
    // where a blank, '>' or '/' follows.
    std::string_view unitTag;
    // A parser that hands `handler` each file and complete unit; throws
    // std::bad_alloc.
    std::function<std::unique_ptr<PieceParser>(TranslatedHandler& handler)> parser;
    // The format's rules across pieces, called on the calling thread with
    // each piece's Notes, in file order, before its units are handed out:
    // false when the piece breaks one together with the pieces before it
    // (the one-thread parse then reads the rest and words the refusal).
    // Empty: no such rules.
    std::function<bool(std::string_view notes)> across;
};

// Where a split read gets its bytes from.
struct SplitSource {
    SplitFormat format;
    std::uint64_t size = 0;
    // Fills out[0, n) with the bytes at `at` (at + n <= size); false when it
    // cannot, which makes the read fall back to `serial`.
    std::function<bool(std::uint64_t at, std::size_t n, char* out)> read;
    // The one-thread parse of the whole file, from its first byte, handing
    // `handler` what it finds: what the split read falls back to.
    std::function<TranslatedResult(TranslatedHandler& handler)> serial;
};

// What a split read came to, for tests.
struct SplitReport {
    std::size_t pieces = 0;    // the pieces planned; 0: read on one thread from the start
    bool fellBack = false;     // the pieces left a doubt, and the rest was read on one thread
    std::size_t reparsed = 0;  // pieces parsed again behind the elements really open before them
};

struct SplitOptions {
    unsigned threads = 1;                 // parsing the pieces; the calling thread hands out what they found
    std::size_t pieceBytes = 128 * 1024;  // the size a piece is cut at, give or take a unit
    // A longer piece makes the file go to one thread: a piece is parsed
    // without KeepReading, which must be asked every few hundred KiB.
    std::size_t mostPieceBytes = 2 * 1024 * 1024;
    SplitReport* report = nullptr;        // filled in when given
};

// Reads `source` as its one-thread parse reads a file: the same calls of `handler`
// in the same order (KeepReading before each piece is handed to a thread),
// the same result. A file in another encoding than UTF-8, with a document
// type declaration, a piece past `mostPieceBytes` or one that ends
// inside a unit or an element passed over, one whose pieces fail to parse
// (the serial parse words the refusal) or that cannot be cut in two goes
// to `source.serial`, with the files and units handed out already passed
// over. Exceptions of the handler and std::bad_alloc propagate, once every
// thread has stopped.
TranslatedResult ReadXliffSplit(const SplitSource& source, TranslatedHandler& handler, const SplitOptions& options);

// ReadXliffSplit over bytes in memory in `format`, falling back to
// `serial` over them.
TranslatedResult ReadBytesSplit(std::string_view bytes, SplitFormat format,
                           std::function<TranslatedResult(std::string_view bytes, TranslatedHandler& handler)> serial,
                           TranslatedHandler& handler, const SplitOptions& options);

// ReadXliffSplit over bytes in memory, in XLIFF 1.x, falling back to
// ReadXliffBytes.
TranslatedResult ReadXliffBytesSplit(std::string_view bytes, TranslatedHandler& handler, const SplitOptions& options);

// True when `start` (the file's first bytes) begins a document that expat
// reads as UTF-8 without being told: no byte order mark but UTF-8's, and no
// XML declaration or one that declares UTF-8 or no encoding.
[[nodiscard]] bool ReadsAsUtf8(std::string_view start);

// The split read's format for XLIFF 1.x files.
[[nodiscard]] SplitFormat Xliff1SplitFormat();

// Reads the regular file at `systemPath` as a format's reader does: in
// pieces (ReadXliffSplit, on every usable core but the calling thread's)
// from kSplitFrom bytes (xliff/XliffReader.h) on where the process may use more than one core,
// else from its first byte with one parser of `format`. Problems as
// ReadXliffFile's.
TranslatedResult ReadFileSplit(const std::string& systemPath, TranslatedHandler& handler, const SplitFormat& format);

}  // namespace morbanek::xliff_detail
