// The document reader interface: the only way the conversion sees a
// bilingual document. One reader serves one conversion run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace morbanek {

// 0 means success; every other value is a failure whose meaning belongs to
// the reader that returned it (see DocumentReader::Message).
using ResultCode = std::int32_t;
inline constexpr ResultCode kSuccess = 0;

// Filled once per run by GetHeader.
struct DocumentHeader {
    std::u16string SourceLanguage;
    std::u16string TargetLanguage;
    std::u16string Title;
    std::u16string Created;
    std::u16string Creator;
    std::int32_t SegmentCount = 0;  // segments are numbered 1..SegmentCount
};

// Refilled by GetSegment for every index; the caller keeps one record for
// the whole run, so a reader must not rely on it being cleared between calls.
struct SegmentRecord {
    std::u16string SourceText;  // markup: inline tags in angle brackets
    std::u16string TargetText;  // markup, empty when the segment has none
    std::u16string Status;
    std::u16string Note;
};

// A segment's texts as views of the UTF-8 bytes of the document a reader
// holds, for conversions that stay in UTF-8 from the file to the output.
struct SegmentView {
    std::string_view SourceText;
    std::string_view TargetText;
    std::string_view Status;
    std::string_view Note;
};

// A text of a UTF-16 document as the bytes that hold it: `units` code
// units of valid UTF-16 (checked when the document was opened) in the
// document's byte order, so that whoever needs the text decodes it, on
// any thread (AssignUtf16Units in text/Unicode.h).
struct Utf16Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t units = 0;
    bool bigEndian = false;
};

// A segment's texts as bytes of the UTF-16 document a reader holds.
struct SegmentUtf16View {
    Utf16Bytes SourceText;
    Utf16Bytes TargetText;
    Utf16Bytes Status;
    Utf16Bytes Note;
};

class DocumentReader {
public:
    virtual ~DocumentReader() = default;

    // Opens the document at `path` (UTF-16). Returns its code on every call.
    [[nodiscard]] virtual ResultCode Open(const std::u16string& path) = 0;

    // Makes the next Open calls stop soon after `*cancel` turns true, with a
    // failure code of the reader's, holding no document; null (the default)
    // lets them run to their end. `cancel` must outlive those calls. A
    // reader that opens quickly whatever the document may ignore it.
    virtual void StopOpenWhen(const std::atomic<bool>* cancel) { (void)cancel; }

    // Fills every field of `header` on success; leaves it unchanged on failure.
    [[nodiscard]] virtual ResultCode GetHeader(DocumentHeader& header) = 0;

    // Fills every field of `record` for `index` (1..SegmentCount) on success;
    // leaves it unchanged on failure, including for an index out of range.
    [[nodiscard]] virtual ResultCode GetSegment(std::int32_t index, SegmentRecord& record) = 0;

    // A sentence a user can act on for the code the last operation returned,
    // without a final full stop; empty after a success.
    [[nodiscard]] virtual std::u16string Message() const = 0;

    // True when GetSegmentUtf8 serves the open document: the reader holds it
    // as UTF-8 bytes. The default, for readers that do not, is false.
    [[nodiscard]] virtual bool HasUtf8Segments() const { return false; }

    // As GetSegment, with the texts as views of valid UTF-8 in the reader's
    // own bytes; the views stay valid until the reader opens another
    // document or goes. `view` is unchanged on failure. Only for a reader
    // whose HasUtf8Segments is true; the default fails with -1.
    [[nodiscard]] virtual ResultCode GetSegmentUtf8(std::int32_t index, SegmentView& view);

    // The same for a reader that holds the document as UTF-16 bytes: true
    // when GetSegmentUtf16 serves it (the default is false), which fills
    // `view` with the bytes of valid UTF-16 in the reader's own memory,
    // valid as GetSegmentUtf8's views are, and leaves it unchanged on
    // failure; the default fails with -1.
    [[nodiscard]] virtual bool HasUtf16Segments() const { return false; }
    [[nodiscard]] virtual ResultCode GetSegmentUtf16(std::int32_t index, SegmentUtf16View& view);
};

inline ResultCode DocumentReader::GetSegmentUtf8(std::int32_t, SegmentView&) { return -1; }
inline ResultCode DocumentReader::GetSegmentUtf16(std::int32_t, SegmentUtf16View&) { return -1; }

// Creates a fresh reader for one conversion run. It must be callable and
// must not return null: ConvertDocument, once the document's path passes
// its checks, throws std::bad_function_call for an empty factory and
// std::logic_error for a null reader. It may throw, and the conversion lets
// that through. Tests supply scripted ones.
using ReaderFactory = std::function<std::unique_ptr<DocumentReader>()>;

}  // namespace morbanek
