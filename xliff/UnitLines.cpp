#include "xliff/UnitLines.h"

#include <charconv>

#include "text/Unicode.h"
#include "xliff/Escaping.h"

namespace morbanek {

namespace {

template <class CharT>
void AppendIndex(std::int32_t index, std::basic_string<CharT>& out) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    AppendAscii(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

template <class CharT>
UnitParts<CharT> PartsOf(const UnitTexts<CharT>& texts, const UnitForm& form) {
    UnitParts<CharT> parts{texts.target, {}};
    if (!form.xliff12) return parts;
    if (texts.target.empty() && form.copySource) {
        parts.target = texts.source;
        parts.state = {u"needs-translation", false};
        return parts;
    }
    if constexpr (sizeof(CharT) == 1) {
        std::u16string status;
        (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(texts.status.data()), texts.status.size(),
                                  status);
        parts.state = xliff::StateForStatus(status, texts.target.empty());
    } else {
        parts.state = xliff::StateForStatus(texts.status, texts.target.empty());
    }
    return parts;
}

template <class CharT>
void AppendUnitStart(std::int32_t index, bool preserve, const UnitParts<CharT>& parts, const UnitForm& form,
                     std::basic_string<CharT>& line) {
    AppendAscii(line, "   <trans-unit id=\"");
    AppendIndex(index, line);
    AppendAscii(line, preserve ? "\" xml:space=\"preserve\"" : "\"");
    if (form.xliff12 && parts.state.approved) AppendAscii(line, " approved=\"yes\"");
    line.push_back(static_cast<CharT>('>'));
}

template <class CharT>
void AppendTargetStart(const UnitParts<CharT>& parts, const UnitForm& form, std::basic_string<CharT>& line) {
    AppendAscii(line, "    <target");
    if (form.xliff12 && !parts.state.state.empty()) {
        AppendAscii(line, " state=\"");
        // x-STATUS is ASCII already; the table's own values are too.
        for (const char16_t c : parts.state.state) line.push_back(static_cast<CharT>(c));
        line.push_back(static_cast<CharT>('"'));
    }
    line.push_back(static_cast<CharT>('>'));
}

template <class CharT>
void AppendNoteLine(std::basic_string_view<CharT> note, std::basic_string<CharT>& line) {
    AppendAscii(line, "    <note>");
    AppendAttributeValue(note, line);
    AppendAscii(line, "</note>");
}

template <class CharT>
void AppendUnitLines(std::int32_t index, const UnitTexts<CharT>& texts, const UnitForm& form, UnitScratch<CharT>& s,
                     UnitLines& lines) {
    const UnitParts<CharT> parts = PartsOf(texts, form);
    InlineIds<CharT>* ids = form.xliff12 ? &s.ids : nullptr;
    s.source.clear();
    if (ids != nullptr) ids->BeginSource(texts.source);
    AppendInlineTags<CharT>(texts.source, s.source, s.tags, nullptr, ids);
    s.target.clear();
    if (ids != nullptr) ids->BeginTarget();
    AppendInlineTags<CharT>(parts.target, s.target, s.tags, nullptr, ids);
    const bool preserve = WhitespaceMattersIn(std::basic_string_view<CharT>(s.source)) ||
                          WhitespaceMattersIn(std::basic_string_view<CharT>(s.target));
    const auto emit = [&](const std::basic_string<CharT>& line) {
        const std::size_t start = lines.bytes.size();
        if constexpr (sizeof(CharT) == 1) {
            lines.bytes += line;
            if (lines.viewText != nullptr) {
                (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                                          *lines.viewText);
            }
        } else {
            ForEachUtf8Byte(line, [&lines](std::uint8_t b) { lines.bytes.push_back(static_cast<char>(b)); });
            if (lines.viewText != nullptr) *lines.viewText += line;
        }
        CheckLineLength(lines.bytes.size() - start + 2);
        lines.bytes += "\r\n";
        if (lines.viewText != nullptr) lines.viewEnds.push_back(lines.viewText->size());
    };
    s.line.clear();
    AppendUnitStart(index, preserve, parts, form, s.line);
    emit(s.line);
    s.line.clear();
    AppendAscii(s.line, "    <source>");
    s.line += s.source;
    AppendAscii(s.line, "</source>");
    emit(s.line);
    s.line.clear();
    AppendTargetStart(parts, form, s.line);
    s.line += s.target;
    AppendAscii(s.line, "</target>");
    emit(s.line);
    if (form.xliff12 && !texts.note.empty()) {
        s.line.clear();
        AppendNoteLine(texts.note, s.line);
        emit(s.line);
    }
    s.line.clear();
    AppendAscii(s.line, "   </trans-unit>");
    emit(s.line);
}

template UnitParts<char> PartsOf(const UnitTexts<char>&, const UnitForm&);
template UnitParts<char16_t> PartsOf(const UnitTexts<char16_t>&, const UnitForm&);
template void AppendUnitStart(std::int32_t, bool, const UnitParts<char>&, const UnitForm&, std::string&);
template void AppendUnitStart(std::int32_t, bool, const UnitParts<char16_t>&, const UnitForm&, std::u16string&);
template void AppendTargetStart(const UnitParts<char>&, const UnitForm&, std::string&);
template void AppendTargetStart(const UnitParts<char16_t>&, const UnitForm&, std::u16string&);
template void AppendNoteLine(std::string_view, std::string&);
template void AppendNoteLine(std::u16string_view, std::u16string&);
template void AppendUnitLines(std::int32_t, const UnitTexts<char>&, const UnitForm&, UnitScratch<char>&, UnitLines&);
template void AppendUnitLines(std::int32_t, const UnitTexts<char16_t>&, const UnitForm&, UnitScratch<char16_t>&,
                              UnitLines&);

}  // namespace morbanek
