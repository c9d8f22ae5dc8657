// The conversion module: a document read through a DocumentReader becomes an
// XLIFF 1.1 file next to it, and the same lines go to an output view.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/OutputView.h"
#include "reader/DocumentReader.h"

namespace morbanek {

// Fills `bytes` with exactly the UTF-8 form of `text` and returns its length
// (0 for the empty text, leaving `bytes` empty). A surrogate pair becomes one
// four-byte sequence and a lone surrogate U+FFFD, so the bytes are always
// valid UTF-8. Throws std::length_error past 2^31 - 1 bytes.
[[nodiscard]] std::int32_t EncodeUtf8(std::u16string_view text, std::vector<std::uint8_t>& bytes);

// `text` as an XML attribute value that reads back as `text`: & < > " and
// TAB, LF, CR become references, and characters that XML 1.0 does not allow
// become U+FFFD. Apostrophes are left, since every attribute is in double quotes.
[[nodiscard]] std::u16string EscapeMarkup(std::u16string_view text);

// A segment text, taken as markup, as XLIFF inline content. Tags pair by
// nesting alone: a paired start and end become <g id="..."> and </g>, an
// empty tag <x id="..."/>, a start tag without end <bx id="..."/>, an end tag
// without start <ex id="..."/>; the id is the tag's inner text, escaped as
// EscapeMarkup does. Everything else passes unchanged except what would make
// the result malformed or read back differently: a stray & becomes &amp;, a
// < without a later > &lt;, a > after ]] &gt;, a CR &#13; (a reader would
// turn a raw one into LF), and characters XML 1.0 does not allow U+FFFD. The
// result is always well-formed XML content; it never fails.
[[nodiscard]] std::u16string ConvertInlineTags(std::u16string_view text);

// True when `content` (what ConvertInlineTags returns) holds white space that
// an XLIFF reader may change under XML's default rule: a TAB, LF or CR (raw
// or as a reference), two white-space characters in a row, a text between or
// inside inline elements that is only white space, or white space at the
// start or the end of its text (tags left out) or of an inline element's
// text, where white space is every character Python's str.isspace() takes
// (IsUnicodeSpace: U+00A0, U+2028, U+3000, ...), since Translate Toolkit
// strips those there. Such a unit is written with xml:space="preserve", so
// that its text reads back exactly.
[[nodiscard]] bool WhitespaceMatters(std::u16string_view content);

// The path of the XLIFF file for the document at `path`: `path` without its
// last three characters, whatever they are, followed by "xlf". The empty
// text when no such name stays the document's own: when the document's name
// (after the last '/') is shorter than three characters, so that the cut
// would reach into its folder's name, or when the cut would split a
// surrogate pair.
[[nodiscard]] std::u16string OutputPathFor(std::u16string_view path);

// A segment the reader could not read, and the reader's reason.
struct LeftOutSegment {
    std::int32_t index = 0;
    std::u16string reason;  // the reader's Message() for it, e.g. line 40: no "source" line
    friend bool operator==(const LeftOutSegment&, const LeftOutSegment&) = default;
};

// How a conversion runs; the defaults suit both the window and the command.
struct ConvertOptions {
    // Threads that convert batches of segments besides the calling one: 0
    // for none, kAutomatic for as many as the cores the process may use, less one.
    static constexpr unsigned kAutomatic = ~0u;
    unsigned workers = kAutomatic;
    // Segments a batch holds at most; 0 for the default of some thousands.
    // Tests make it small, so that small documents take the threads' way.
    std::size_t batchSegments = 0;
    // When it turns true, the conversion stops at the next segment (or
    // while the reader opens the document, see DocumentReader::StopOpenWhen,
    // at the next megabyte piece of a huge segment, or once the last
    // segments are converted), keeps the old output and leaves no file
    // behind (outcome kCancelled).
    const std::atomic<bool>* cancel = nullptr;
    // Called now and then with the segments read so far and their count,
    // from the thread that runs the conversion.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // Called once the whole output is made, just before it is flushed to
    // disk and renamed into place: what is left of the run waits for the
    // disk, not for a core. Not called for a run that ends before.
    std::function<void()> beforeDiskWait;
};

// What a ConvertDocument call did.
struct [[nodiscard]] ConvertResult {
    enum class Outcome {
        kConverted,
        kNoOutputName,   // OutputPathFor gives no path: the name is too short, or its end is not whole
        kOutputIsInput,  // the output path names the document itself
        kOutputNotAFile, // a device, a FIFO or a socket is at the output path
        kOpenFailed,     // the reader refused the document
        kHeaderFailed,   // the reader could not read its header
        kCancelled,      // ConvertOptions::cancel turned true; nothing was written
    };
    Outcome outcome = Outcome::kConverted;
    std::u16string outputPath;            // set in every outcome but kNoOutputName
    std::int32_t unitsWritten = 0;        // trans-unit elements in the file
    std::vector<LeftOutSegment> leftOut;  // segments the reader could not read, ascending
    ResultCode readerCode = kSuccess;     // the reader's code for kOpenFailed and kHeaderFailed
    std::u16string message;               // why the document was refused; empty when converted

    [[nodiscard]] bool Converted() const { return outcome == Outcome::kConverted; }
};

// Converts the document at `path` (a full path; bytes of a file name that
// are not UTF-8 as PathFromSystem holds them) into the XLIFF file at
// OutputPathFor(path). A refused document (no output name, an output that
// would replace the document itself or something other than a regular file
// or a folder, a reader failure on open or header) leaves the view and the
// file system untouched and says why in the result.
// A segment the reader cannot read is left out and listed with its reason.
// The new file replaces any old one only once it is complete and on disk;
// it keeps the old file's permissions, and a new one is never readable by
// more users than the document (see StagedFile::Create for the group).
// Throws, leaving the old output as it was and no temporary file: std::system_error (with errno) when the file system
// fails (EISDIR for a folder at the output path); std::runtime_error when
// the output path has become the document itself, or something other than a
// regular file, by the time of the rename;
// std::length_error for a line of 2 GiB or more; std::bad_alloc;
// std::bad_function_call for an empty `makeReader` and std::logic_error for
// one that returns null (see ReaderFactory); whatever `makeReader`, the
// reader, the view or options.progress throw.
// A document whose reader holds it as UTF-8 stays in UTF-8 from the file
// to the output; every other is converted through UTF-16; the bytes are the
// same. The reader is asked for segments 1 to N in order, and the view gets
// every line in order, all from the calling thread. Worker threads that the
// system cannot start leave their share to those that started, or to the
// calling thread: the result is the same, only slower.
ConvertResult ConvertDocument(std::u16string_view path, const ReaderFactory& makeReader, OutputView& view,
                              const ConvertOptions& options = {});

}  // namespace morbanek
