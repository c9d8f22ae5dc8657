/*
 * Writes the XLIFF 1.2 frame around units that the shared unit code produces. The opening puts the
 * header's languages and title in place and leaves the file and body elements open; the units
 * follow, and the closing ends what was opened. The one option, whether to copy sources, is fixed
 * at construction and reaches the units through the form built for each call.
 */
#include "xliff/Xliff12Writer.h"

#include <string>

#include "platform/PathSyntax.h"
#include "xliff/UnitInPieces.h"
#include "xliff/UnitLines.h"
#include "xliff/XliffMarkup.h"

namespace morbanek {

namespace {

// Both ways of writing a unit, as lines or in pieces, take their form from here, so that a unit
// comes out by the same options either way.
UnitForm FormOf(bool copySource) { return UnitForm{true, copySource}; }

// The document's file name: what follows its path's last separator ('/',
// and '\\' or a drive's "C:" on Windows). The sender's folders are no
// business of the translator's, and the merge looks for the document
// beside the XLIFF file.
std::u16string_view FileNameOf(std::u16string_view path) { return path.substr(NameStart(path)); }

}  // namespace

// The same name as the 1.1 output gives, so both flavours of one document share a path.
std::u16string Xliff12Writer::OutputPathFor(std::u16string_view path) const { return xliff::OutputPathFor(path); }

void Xliff12Writer::WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const {
    out.WriteLine(0, u"<?xml version=\"1.0\"?>");
    out.WriteLine(0, u"<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">");
    std::u16string text = u"<file original=\"";
    text += xliff::EscapeMarkup(FileNameOf(path));
    text += u"\" source-language=\"";
    // An empty language becomes "und", where the 1.1 output would write an empty attribute.
    text += header.SourceLanguage.empty() ? std::u16string(u"und") : xliff::EscapeMarkup(header.SourceLanguage);
    if (!header.TargetLanguage.empty()) {
        // Each piece starts with the quote that ends the value before it. Without a target
        // language, the datatype piece closes source-language instead.
        text += u"\" target-language=\"";
        text += xliff::EscapeMarkup(header.TargetLanguage);
    }
    text += u"\" datatype=\"x-qvr\">";
    out.WriteLine(1, text);
    out.WriteLine(2, u"<header>");
    // MORBANEK_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time. It is not escaped, so it must hold no markup characters.
    out.WriteLine(3, u"<tool tool-id=\"morbanek\" tool-name=\"Morbanek\" tool-version=\"" MORBANEK_VERSION u"\"/>");
    if (!header.Title.empty()) out.WriteLine(3, u"<note>" + xliff::EscapeMarkup(header.Title) + u"</note>");
    out.WriteLine(2, u"</header>");
    out.WriteLine(2, u"<body>");
}

void Xliff12Writer::AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const {
    AppendUnitLines(index, texts, FormOf(copySource_), ThreadUnitScratch<char>(), lines);
}

void Xliff12Writer::AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const {
    AppendUnitLines(index, texts, FormOf(copySource_), ThreadUnitScratch<char16_t>(), lines);
}

void Xliff12Writer::WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file,
                                      OutputView& view, bool showLines, const std::atomic<bool>* cancel) const {
    morbanek::WriteUnitInPieces(index, texts, FormOf(copySource_), file, view, showLines, cancel);
}

void Xliff12Writer::WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file,
                                      OutputView& view, bool showLines, const std::atomic<bool>* cancel) const {
    morbanek::WriteUnitInPieces(index, texts, FormOf(copySource_), file, view, showLines, cancel);
}

// Ends the elements in the reverse order of WriteOpening, at the same depths.
void Xliff12Writer::WriteClosing(LineSink& out) const {
    out.WriteLine(2, u"</body>");
    out.WriteLine(1, u"</file>");
    out.WriteLine(0, u"</xliff>");
}

}  // namespace morbanek
