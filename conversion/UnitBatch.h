// One batch of a conversion's segments and the unit lines they make,
// converted on whichever thread takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "reader/DocumentReader.h"
#include "reader/DocumentWriter.h"

namespace morbanek {

// A segment of a reader that gives UTF-16: its texts copied.
struct Utf16Item {
    std::int32_t index;
    std::u16string source, target, status, note;

    [[nodiscard]] UnitTexts<char16_t> Texts() const { return {source, target, status, note}; }
};

// A segment of a reader that holds the document as UTF-8: views of its
// bytes, valid until the batch is written.
struct Utf8Item {
    std::int32_t index;
    UnitTexts<char> texts;
};

// A segment of a reader that holds the document as UTF-16: the bytes of
// its texts, decoded on the thread that converts the batch.
struct Utf16BytesItem {
    std::int32_t index;
    SegmentUtf16View texts;
};

// Segments in the order they were added (UTF-8 ones, UTF-16 ones or UTF-16
// bytes: a conversion takes one kind), and once converted the lines they make.
struct UnitBatch {
    std::vector<Utf8Item> utf8;
    std::vector<Utf16Item> utf16;
    std::vector<Utf16BytesItem> utf16Bytes;
    // The texts of the UTF-16 bytes being converted, in UTF-8, their memory kept.
    std::string source, target, status, note;
    std::size_t input = 0;
    // The units' lines in UTF-8, each ending in CR LF; for the view the same
    // lines one after the other, and where each ends.
    std::string bytes;
    std::u16string viewText;
    std::vector<std::size_t> viewEnds;
    std::int32_t units = 0;
    std::exception_ptr error;

    [[nodiscard]] std::size_t size() const { return utf8.size() + utf16.size() + utf16Bytes.size(); }

    // Empty again, its memory kept.
    void Reuse() {
        utf8.clear();
        utf16.clear();
        utf16Bytes.clear();
        input = 0;
        bytes.clear();
        viewText.clear();
        viewEnds.clear();
        units = 0;
        error = nullptr;
    }
};

// Appends the lines `writer` makes for each of the batch's units to
// `batch.bytes` (and, with `showLines`, to its view text), in the order the
// segments were added. What it throws (std::length_error for a line of
// 2 GiB or more, std::bad_alloc) is kept in `batch.error`, and the batch's
// lines are then incomplete.
void ConvertBatch(UnitBatch& batch, const DocumentWriter& writer, bool showLines);

}  // namespace morbanek
