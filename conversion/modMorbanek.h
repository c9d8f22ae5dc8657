// The conversion module: a document read through a DocumentReader becomes an
// output file next to it, written by a DocumentWriter (XLIFF 1.1 unless told
// otherwise), and the same lines go to an output view.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/OutputView.h"
#include "reader/DocumentReader.h"
#include "reader/DocumentWriter.h"
#include "xliff/Xliff11Writer.h"
#include "xliff/XliffMarkup.h"

namespace morbanek {

// Fills `bytes` with exactly the UTF-8 form of `text` and returns its length
// (0 for the empty text, leaving `bytes` empty). A surrogate pair becomes one
// four-byte sequence and a lone surrogate U+FFFD, so the bytes are always
// valid UTF-8. Throws std::length_error past 2^31 - 1 bytes.
[[nodiscard]] std::int32_t EncodeUtf8(std::u16string_view text, std::vector<std::uint8_t>& bytes);

// The XLIFF 1.x rules the conversion writes by, from its room (see
// xliff/XliffMarkup.h for what each promises): an attribute value, a
// segment's inline tags as XLIFF inline content, whether a unit's white
// space needs xml:space="preserve", and the output's name for a document.
[[nodiscard]] inline std::u16string EscapeMarkup(std::u16string_view text) { return xliff::EscapeMarkup(text); }
[[nodiscard]] inline std::u16string ConvertInlineTags(std::u16string_view text) {
    return xliff::ConvertInlineTags(text);
}
[[nodiscard]] inline bool WhitespaceMatters(std::u16string_view content) { return xliff::WhitespaceMatters(content); }
[[nodiscard]] inline std::u16string OutputPathFor(std::u16string_view path) { return xliff::OutputPathFor(path); }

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
// are not UTF-8 as PathFromSystem holds them) into the file that `format`
// writes at format.OutputPathFor(path). A refused document (no output name, an output that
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
ConvertResult ConvertDocument(std::u16string_view path, const ReaderFactory& makeReader,
                              const DocumentWriter& format, OutputView& view, const ConvertOptions& options = {});

// ConvertDocument into the XLIFF 1.1 file at OutputPathFor(path).
inline ConvertResult ConvertDocument(std::u16string_view path, const ReaderFactory& makeReader, OutputView& view,
                                     const ConvertOptions& options = {}) {
    return ConvertDocument(path, makeReader, Xliff11Writer(), view, options);
}

}  // namespace morbanek
