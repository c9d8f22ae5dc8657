#include "conversion/UnitBatch.h"

#include <limits>
#include <stdexcept>

#include "conversion/Escaping.h"
#include "conversion/InlineTags.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// What converting one segment needs, kept between segments so that a run
// of them allocates little.
template <class CharT>
struct Scratch {
    std::basic_string<CharT> source, target, line;
    TagScratch tags;
};

// The four lines of one unit, appended to the batch: its start tag (with
// xml:space="preserve" when a reader could change its white space), its
// source, its target and its end tag.
template <class CharT>
void AppendUnit(std::int32_t index, std::basic_string_view<CharT> sourceText, std::basic_string_view<CharT> targetText,
                Scratch<CharT>& s, UnitBatch& batch, bool showLines) {
    s.source.clear();
    AppendInlineTags(sourceText, s.source, s.tags);
    s.target.clear();
    AppendInlineTags(targetText, s.target, s.tags);
    const bool preserve = WhitespaceMattersIn(std::basic_string_view<CharT>(s.source)) ||
                          WhitespaceMattersIn(std::basic_string_view<CharT>(s.target));
    const auto emit = [&](const std::basic_string<CharT>& line) {
        const std::size_t start = batch.bytes.size();
        if constexpr (sizeof(CharT) == 1) {
            batch.bytes += line;
            if (showLines) (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                                                     batch.viewText);
        } else {
            ForEachUtf8Byte(line, [&batch](std::uint8_t b) { batch.bytes.push_back(static_cast<char>(b)); });
            if (showLines) batch.viewText += line;
        }
        CheckLineLength(batch.bytes.size() - start + 2);
        batch.bytes += "\r\n";
        if (showLines) batch.viewEnds.push_back(batch.viewText.size());
    };
    s.line.clear();
    AppendAscii(s.line, "   <trans-unit id=\"");
    AppendAscii(s.line, std::to_string(index));
    AppendAscii(s.line, preserve ? "\" xml:space=\"preserve\">" : "\">");
    emit(s.line);
    s.line.clear();
    AppendAscii(s.line, "    <source>");
    s.line += s.source;
    AppendAscii(s.line, "</source>");
    emit(s.line);
    s.line.clear();
    AppendAscii(s.line, "    <target>");
    s.line += s.target;
    AppendAscii(s.line, "</target>");
    emit(s.line);
    s.line.clear();
    AppendAscii(s.line, "   </trans-unit>");
    emit(s.line);
    ++batch.units;
}

}  // namespace

void CheckLineLength(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a line is too long to encode");
    }
}

void ConvertBatch(UnitBatch& batch, bool showLines) {
    try {
        thread_local Scratch<char> utf8;
        thread_local Scratch<char16_t> utf16;
        batch.bytes.reserve(batch.input + 200 * batch.size());
        for (const Utf8Item& item : batch.utf8) AppendUnit(item.index, item.source, item.target, utf8, batch, showLines);
        for (const Utf16Item& item : batch.utf16) {
            AppendUnit<char16_t>(item.index, item.source, item.target, utf16, batch, showLines);
        }
    } catch (...) {
        batch.error = std::current_exception();
    }
}

}  // namespace morbanek
