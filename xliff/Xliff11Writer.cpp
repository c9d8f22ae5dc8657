/*
 * Writes the fixed text around an XLIFF 1.1 document's units and leaves the units to code shared
 * with the 1.2 output. The opening leaves the xliff, file and body elements open, so the units
 * must follow it and the closing come last. No call keeps anything in the writer. The free path
 * function here also names the 1.2 output.
 */
#include "xliff/Xliff11Writer.h"

#include <string>

#include "base/OutputRules.h"
#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/UnitInPieces.h"
#include "xliff/UnitLines.h"
#include "xliff/XliffMarkup.h"
#include "text/Unicode.h"

namespace morbanek {

namespace xliff {

std::u16string OutputPathFor(std::u16string_view path) {
    // Also keeps the subtraction below from wrapping. A path "dir/a.qvr" has 9 characters, so the
    // cut is at 6 and the result "dir/a.xlf".
    if (NameLength(path) < 3) return {};
    const std::size_t cut = path.size() - 3;
    // Cutting between the halves of a pair would leave a lone high surrogate before "xlf".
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
    // The whole path goes in, folders included, unlike in the 1.2 output.
    text += xliff::EscapeMarkup(path);
    text += u"\" source-language=\"";
    text += xliff::EscapeMarkup(header.SourceLanguage);
    text += u"\" datatype=\"QVR\">";
    out.WriteLine(1, text);
    out.WriteLine(2, u"<body>");
}

// The default UnitForm is what sets these units apart from the 1.2 ones.
void Xliff11Writer::AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const {
    AppendUnitLines(index, texts, UnitForm{}, ThreadUnitScratch<char>(), lines);
}

void Xliff11Writer::AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const {
    AppendUnitLines(index, texts, UnitForm{}, ThreadUnitScratch<char16_t>(), lines);
}

void Xliff11Writer::WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file,
                                      OutputView& view, bool showLines, const std::atomic<bool>* cancel) const {
    // The qualified name is needed: unqualified, it would find this class's own members, which
    // hide the free function.
    morbanek::WriteUnitInPieces(index, texts, UnitForm{}, file, view, showLines, cancel);
}

void Xliff11Writer::WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file,
                                      OutputView& view, bool showLines, const std::atomic<bool>* cancel) const {
    morbanek::WriteUnitInPieces(index, texts, UnitForm{}, file, view, showLines, cancel);
}

void Xliff11Writer::WriteClosing(LineSink& out) const {
    out.WriteLine(2, u"</body>");
    out.WriteLine(1, u"</file>");
    out.WriteLine(0, u"</xliff>");
}

}  // namespace morbanek
