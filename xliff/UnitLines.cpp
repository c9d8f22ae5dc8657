/*
 * Makes a unit's lines in memory, and supplies the parts, start tags and note line that the writer
 * in pieces uses too. PartsOf settles the target's text and the state, asking StateMemo for the
 * latter; AppendUnitLines then converts both texts into the scratch, decides on white space from
 * the results and emits line after line. Whatever the width of the input, lines.bytes receives
 * UTF-8, and viewText, when given, the same text as UTF-16.
 */
#include "xliff/UnitLines.h"

#include <charconv>
#include <initializer_list>
#include <string_view>

#include "text/Unicode.h"
#include "xliff/Escaping.h"

namespace morbanek {

namespace {

template <class CharT>
void AppendIndex(std::int32_t index, std::basic_string<CharT>& out) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code is not looked at.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    AppendAscii(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The fixed parts of a unit's lines, in either width.
template <class CharT>
struct LineTags;
// These texts have to match the literals in UnitInPieces.cpp, or the two ways of writing a unit
// would give different bytes.
template <>
struct LineTags<char> {
    static constexpr std::string_view kSourceStart = "    <source>", kSourceEnd = "</source>",
                                      kTargetEnd = "</target>", kUnitEnd = "   </trans-unit>";
};
template <>
struct LineTags<char16_t> {
    static constexpr std::u16string_view kSourceStart = u"    <source>", kSourceEnd = u"</source>",
                                         kTargetEnd = u"</target>", kUnitEnd = u"   </trans-unit>";
};

}  // namespace

// Remembers the latest answer only: statuses A, A, B, A are worked out three times. The reference
// returned is to state_, which the next call with another key overwrites.
template <class CharT>
const xliff::Xliff12State& StateMemo<CharT>::For(std::basic_string_view<CharT> status, bool targetEmpty, bool copied) {
    // known_ covers the first call, when an empty status could equal a key that has no answer
    // behind it yet.
    if (known_ && targetEmpty == targetEmpty_ && copied == copied_ && status == status_) return state_;
    // A copied source is untranslated whatever the status says, so the status is not consulted and
    // the unit is not approved.
    if (copied) {
        state_ = {u"needs-translation", false};
    } else if constexpr (sizeof(CharT) == 1) {
        wide_.clear();
        (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(status.data()), status.size(), wide_);
        state_ = xliff::StateForStatus(wide_, targetEmpty);
    } else {
        state_ = xliff::StateForStatus(status, targetEmpty);
    }
    // An owned copy, since the caller's text may be gone by the next call.
    status_.assign(status);
    targetEmpty_ = targetEmpty;
    copied_ = copied;
    known_ = true;
    return state_;
}

template <class CharT>
UnitParts<CharT> PartsOf(const UnitTexts<CharT>& texts, const UnitForm& form, StateMemo<CharT>& memo) {
    UnitParts<CharT> parts{texts.target, nullptr};
    if (!form.xliff12) return parts;
    // With copySource, an empty target and the source "Hi" give the target "Hi"; if the source is
    // empty too, the target stays empty but still counts as copied.
    const bool copied = texts.target.empty() && form.copySource;
    if (copied) parts.target = texts.source;
    // Asks about the target as given, not parts.target, which may hold the copy by now.
    parts.state = &memo.For(texts.status, texts.target.empty(), copied);
    return parts;
}

template <class CharT>
void AppendUnitStart(std::int32_t index, bool preserve, const UnitParts<CharT>& parts,
                     std::basic_string<CharT>& line) {
    AppendAscii(line, "   <trans-unit id=\"");
    AppendIndex(index, line);
    // Either string begins with the quote that closes id.
    AppendAscii(line, preserve ? "\" xml:space=\"preserve\"" : "\"");
    if (parts.state != nullptr && parts.state->approved) AppendAscii(line, " approved=\"yes\"");
    line.push_back(static_cast<CharT>('>'));
}

template <class CharT>
void AppendTargetStart(const UnitParts<CharT>& parts, std::basic_string<CharT>& line) {
    AppendAscii(line, "    <target");
    // The attribute is left out both when there is no state (null) and when the state found is
    // empty.
    if (parts.state != nullptr && !parts.state->state.empty()) {
        AppendAscii(line, " state=\"");
        // x-STATUS is ASCII already; the table's own values are too.
        for (const char16_t c : parts.state->state) line.push_back(static_cast<CharT>(c));
        line.push_back(static_cast<CharT>('"'));
    }
    line.push_back(static_cast<CharT>('>'));
}

// An empty note would give an empty element, so callers test for that first.
template <class CharT>
void AppendNoteLine(std::basic_string_view<CharT> note, std::basic_string<CharT>& line) {
    AppendAscii(line, "    <note>");
    AppendAttributeValue(note, line);
    AppendAscii(line, "</note>");
}

template <class CharT>
void AppendUnitLines(std::int32_t index, const UnitTexts<CharT>& texts, const UnitForm& form, UnitScratch<CharT>& s,
                     UnitLines& lines) {
    const UnitParts<CharT> parts = PartsOf(texts, form, s.states);
    InlineIds<CharT>* ids = form.xliff12 ? &s.ids : nullptr;
    // The conversion appends, and the scratch still holds the previous unit's text.
    s.source.clear();
    if (ids != nullptr) ids->BeginSource(texts.source);
    AppendInlineTags<CharT>(texts.source, s.source, s.tags, nullptr, ids);
    s.target.clear();
    if (ids != nullptr) ids->BeginTarget();
    AppendInlineTags<CharT>(parts.target, s.target, s.tags, nullptr, ids);
    // Each text is judged by itself, and both are converted before the first line because its
    // start tag carries the answer.
    const bool preserve = WhitespaceMattersIn(std::basic_string_view<CharT>(s.source)) ||
                          WhitespaceMattersIn(std::basic_string_view<CharT>(s.target));
    // A line goes out in its pieces, the content straight from where it was
    // made: no copy of it into a line first.
    const auto emit = [&](std::initializer_list<std::basic_string_view<CharT>> pieces) {
        // lines may already hold other units, so this line's length and its view text are measured
        // from here.
        const std::size_t start = lines.bytes.size();
        if constexpr (sizeof(CharT) == 1) {
            for (const std::string_view piece : pieces) lines.bytes += piece;
            if (lines.viewText != nullptr) {
                (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(lines.bytes.data() + start),
                                          lines.bytes.size() - start, *lines.viewText);
            }
        } else {
            for (const std::u16string_view piece : pieces) {
                ForEachUtf8Byte(piece, [&lines](std::uint8_t b) { lines.bytes.push_back(static_cast<char>(b)); });
                if (lines.viewText != nullptr) *lines.viewText += piece;
            }
        }
        // Counts UTF-8 bytes, not input units, and the 2 is for the line break added next: 10
        // bytes are checked as 12.
        CheckLineLength(lines.bytes.size() - start + 2);
        lines.bytes += "\r\n";
        // The view text gets no line breaks, just the offset where each line ends: "ab" and "cde"
        // put into an empty view give 2 and 5.
        if (lines.viewText != nullptr) lines.viewEnds.push_back(lines.viewText->size());
    };
    using Tags = LineTags<CharT>;
    // s.line serves the start tag, the target's tag and the note in turn; emit copies it out
    // before it is cleared again.
    s.line.clear();
    AppendUnitStart(index, preserve, parts, s.line);
    emit({s.line});
    emit({Tags::kSourceStart, s.source, Tags::kSourceEnd});
    s.line.clear();
    AppendTargetStart(parts, s.line);
    emit({s.line, s.target, Tags::kTargetEnd});
    if (form.xliff12 && !texts.note.empty()) {
        s.line.clear();
        AppendNoteLine(texts.note, s.line);
        emit({s.line});
    }
    emit({Tags::kUnitEnd});
}

// The templates are defined in this file, so a further character type would need its own LineTags
// and its own lines here.
template class StateMemo<char>;
template class StateMemo<char16_t>;
template UnitParts<char> PartsOf(const UnitTexts<char>&, const UnitForm&, StateMemo<char>&);
template UnitParts<char16_t> PartsOf(const UnitTexts<char16_t>&, const UnitForm&, StateMemo<char16_t>&);
template void AppendUnitStart(std::int32_t, bool, const UnitParts<char>&, std::string&);
template void AppendUnitStart(std::int32_t, bool, const UnitParts<char16_t>&, std::u16string&);
template void AppendTargetStart(const UnitParts<char>&, std::string&);
template void AppendTargetStart(const UnitParts<char16_t>&, std::u16string&);
template void AppendNoteLine(std::string_view, std::string&);
template void AppendNoteLine(std::u16string_view, std::u16string&);
template void AppendUnitLines(std::int32_t, const UnitTexts<char>&, const UnitForm&, UnitScratch<char>&, UnitLines&);
template void AppendUnitLines(std::int32_t, const UnitTexts<char16_t>&, const UnitForm&, UnitScratch<char16_t>&,
                              UnitLines&);

}  // namespace morbanek
