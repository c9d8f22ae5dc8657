// The XLIFF 1.1 output: the DocumentWriter that the conversion writes with
// by default. One <file> whose original is the document's path and whose
// datatype is the document's format, then a trans-unit of four lines for
// each segment: its start tag (with xml:space="preserve" when a reader could
// change the unit's white space), its source, its target and its end tag.
#pragma once

#include "reader/DocumentWriter.h"

namespace morbanek {

// Holds nothing: one writer may serve any number of conversions at once.
// Another flavour shares the units' code (UnitLines.h, UnitInPieces.h) with
// a form of its own, as Xliff12Writer does.
class Xliff11Writer : public DocumentWriter {
public:
    [[nodiscard]] std::u16string OutputPathFor(std::u16string_view path) const override;
    void WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const override;
    void AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const override;
    void AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const override;
    void WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file, OutputView& view,
                           bool showLines, const std::atomic<bool>* cancel) const override;
    void WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file, OutputView& view,
                           bool showLines, const std::atomic<bool>* cancel) const override;
    void WriteClosing(LineSink& out) const override;
};

}  // namespace morbanek
