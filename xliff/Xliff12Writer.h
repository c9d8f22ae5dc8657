// The XLIFF 1.2 output, made for translators' tools (OmegaT, Poedit,
// Lokalize, translate-toolkit, Qt's lconvert) and valid against the 1.2
// strict schema: the 1.2 namespace, one <file> whose original is the
// document's file name alone, with datatype x-qvr, the header's languages
// (source-language "und" when the header has none, no target-language
// then) and a <header> naming Morbanek and the document's title as a note;
// each segment's unit carries its status as approved and state (the table
// in Xliff12States.h), its note, and inline elements numbered within the
// unit with their ctype (InlineIds.h). White space as in the 1.1 output.
// A source language that is no language tag is written as it stands, so
// that nothing is lost; the schema then refuses it.
#pragma once

#include "reader/DocumentWriter.h"

namespace morbanek {

// Holds its options alone: one writer may serve any number of conversions
// at once.
class Xliff12Writer final : public DocumentWriter {
public:
    // With `copySource`, an empty target holds a copy of its source with
    // state="needs-translation" (for OmegaT 3.x, which shows only units
    // with a target).
    explicit Xliff12Writer(bool copySource = false) : copySource_(copySource) {}

    [[nodiscard]] std::u16string OutputPathFor(std::u16string_view path) const override;
    void WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const override;
    void AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const override;
    void AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const override;
    void WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file, OutputView& view,
                           bool showLines, const std::atomic<bool>* cancel) const override;
    void WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file, OutputView& view,
                           bool showLines, const std::atomic<bool>* cancel) const override;
    void WriteClosing(LineSink& out) const override;

private:
    const bool copySource_;
};

}  // namespace morbanek
