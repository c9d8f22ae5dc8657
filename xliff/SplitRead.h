// Reading a large XLIFF file in pieces on several threads: the file is cut
// just before <trans-unit> start tags that stand outside comments, CDATA
// sections and processing instructions, and each piece is parsed by an
// expat parser of its own, behind the start tags of the elements open where
// it begins and before their end tags. The handler gets exactly what the
// one-thread parse (XliffParser) gives it, in the same order; wherever the
// pieces leave any doubt, the file is parsed on one thread. Inside xliff/
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "xliff/XliffReader.h"

namespace morbanek::xliff_detail {

// Where a split read gets its bytes from.
struct SplitSource {
    std::uint64_t size = 0;
    // Fills out[0, n) with the bytes at `at` (at + n <= size); false when it
    // cannot, which makes the read fall back to `serial`.
    std::function<bool(std::uint64_t at, std::size_t n, char* out)> read;
    // The one-thread parse of the whole file, from its first byte, handing
    // `handler` what it finds: what the split read falls back to.
    std::function<XliffResult(XliffHandler& handler)> serial;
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

// Reads `source` as ReadXliffFile reads a file: the same calls of `handler`
// in the same order (KeepReading before each piece is handed to a thread),
// the same result. A file in another encoding than UTF-8, with a document
// type declaration, a piece past `mostPieceBytes` or one that ends
// inside a unit or an element passed over, one whose pieces fail to parse
// (the serial parse words the refusal) or that cannot be cut in two goes
// to `source.serial`, with the files and units handed out already passed
// over. Exceptions of the handler and std::bad_alloc propagate, once every
// thread has stopped.
XliffResult ReadXliffSplit(const SplitSource& source, XliffHandler& handler, const SplitOptions& options);

// ReadXliffSplit over bytes in memory, falling back to ReadXliffBytes.
XliffResult ReadXliffBytesSplit(std::string_view bytes, XliffHandler& handler, const SplitOptions& options);

}  // namespace morbanek::xliff_detail
