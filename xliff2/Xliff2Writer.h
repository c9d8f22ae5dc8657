// The XLIFF 2 outputs (2.0, 2.1 and 2.2): DocumentWriters beside the XLIFF
// 1.1 one. One <file id="f1"> whose original is the document's file name
// and whose notes hold the document's title, then a <unit> for each
// segment with its note, its tags' <originalData> and one <segment> whose
// state and subState carry the status (Xliff2States.h) and whose codes are
// numbered as Xliff2Codes.h promises. Text between the codes and the
// xml:space rule (on <unit>) are those of the XLIFF 1.x outputs.
#pragma once

#include "reader/DocumentWriter.h"

namespace morbanek::xliff2 {

// The versions written: 2.0 and 2.1 share the core namespace
// urn:oasis:names:tc:xliff:document:2.0 and differ in `version`; 2.2 has a
// namespace of its own, urn:oasis:names:tc:xliff:document:2.2.
enum class Xliff2Version { k20, k21, k22 };

// Holds only its version: one writer may serve any number of conversions
// at once.
class Xliff2Writer final : public DocumentWriter {
public:
    explicit Xliff2Writer(Xliff2Version version) : version_(version) {}

    // The same name as the XLIFF 1.1 output's: NAME.qvr gives NAME.xlf.
    [[nodiscard]] std::u16string OutputPathFor(std::u16string_view path) const override;
    // The declaration, <xliff> with srcLang (the header's source language,
    // "und" when it has none or one that is no language tag) and trgLang
    // (the target language, left out when it is empty or no language tag),
    // <file> with the document's name after its last '/', and the title as
    // a note of the file when there is one.
    void WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const override;
    void AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const override;
    void AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const override;
    // The bytes AppendUnit makes, holding a megabyte or two of them at a
    // time, the unit's notes and data too, and about fifty bytes for each
    // tag of the segment.
    void WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file, OutputView& view,
                           bool showLines, const std::atomic<bool>* cancel) const override;
    void WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file, OutputView& view,
                           bool showLines, const std::atomic<bool>* cancel) const override;
    // The end of a file with units.
    void WriteClosing(LineSink& out) const override;
    // A file holds at least one unit or group: one without units gets an
    // empty <group id="g1"/>, so that it is still valid.
    void WriteClosingAfter(LineSink& out, std::int32_t unitsWritten) const override;

private:
    Xliff2Version version_;
};

// True when `language` is a language tag as the schemas take it
// (xs:language: 1 to 8 letters, then any number of "-" and 1 to 8 letters
// or digits).
[[nodiscard]] bool IsLanguageTag(std::u16string_view language);

}  // namespace morbanek::xliff2
