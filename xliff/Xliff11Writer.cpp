#include "xliff/Xliff11Writer.h"

#include <string>

#include "base/OutputRules.h"
#include "platform/PerThread.h"
#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/UnitInPieces.h"
#include "xliff/XliffMarkup.h"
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

// One set for each thread and each kind of text: the units of a batch are
// made one after the other on the thread that took it. PerThread, not a
// thread_local object, whose destructor crashes thread exit under MinGW.
template <class CharT>
Scratch<CharT>& ThreadScratch() {
    return PerThread<Scratch<CharT>>();
}

// The four lines of one unit, appended to `lines`: its start tag (with
// xml:space="preserve" when a reader could change its white space), its
// source, its target and its end tag.
template <class CharT>
void AppendUnitLines(std::int32_t index, std::basic_string_view<CharT> sourceText,
                     std::basic_string_view<CharT> targetText, Scratch<CharT>& s, UnitLines& lines) {
    s.source.clear();
    AppendInlineTags(sourceText, s.source, s.tags);
    s.target.clear();
    AppendInlineTags(targetText, s.target, s.tags);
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
}

}  // namespace

namespace xliff {

std::u16string OutputPathFor(std::u16string_view path) {
    if (NameLength(path) < 3) return {};
    const std::size_t cut = path.size() - 3;
    if (IsLowSurrogate(path[cut]) && cut > 0 && IsHighSurrogate(path[cut - 1])) return {};
    std::u16string output(path.substr(0, cut));
    output += u"xlf";
    return output;
}

}  // namespace xliff

std::u16string Xliff11Writer::OutputPathFor(std::u16string_view path) const { return xliff::OutputPathFor(path); }

void Xliff11Writer::WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const {
    out.WriteLine(0, u"<?xml version=\"1.0\"?>");
    out.WriteLine(0, u"<xliff version=\"1.1\">");
    std::u16string text = u"<file original=\"";
    text += xliff::EscapeMarkup(path);
    text += u"\" source-language=\"";
    text += xliff::EscapeMarkup(header.SourceLanguage);
    text += u"\" datatype=\"QVR\">";
    out.WriteLine(1, text);
    out.WriteLine(2, u"<body>");
}

void Xliff11Writer::AppendUnit(std::int32_t index, std::string_view source, std::string_view target,
                               UnitLines& lines) const {
    AppendUnitLines(index, source, target, ThreadScratch<char>(), lines);
}

void Xliff11Writer::AppendUnit(std::int32_t index, std::u16string_view source, std::u16string_view target,
                               UnitLines& lines) const {
    AppendUnitLines(index, source, target, ThreadScratch<char16_t>(), lines);
}

void Xliff11Writer::WriteUnitInPieces(std::int32_t index, std::string_view source, std::string_view target,
                                      StagedFile& file, OutputView& view, bool showLines,
                                      const std::atomic<bool>* cancel) const {
    morbanek::WriteUnitInPieces(index, source, target, file, view, showLines, cancel);
}

void Xliff11Writer::WriteUnitInPieces(std::int32_t index, std::u16string_view source, std::u16string_view target,
                                      StagedFile& file, OutputView& view, bool showLines,
                                      const std::atomic<bool>* cancel) const {
    morbanek::WriteUnitInPieces(index, source, target, file, view, showLines, cancel);
}

void Xliff11Writer::WriteClosing(LineSink& out) const {
    out.WriteLine(2, u"</body>");
    out.WriteLine(1, u"</file>");
    out.WriteLine(0, u"</xliff>");
}

}  // namespace morbanek
