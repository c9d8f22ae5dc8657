// The lines of one trans-unit, shared by the XLIFF 1.x writers: the 1.1
// file's four lines, and the 1.2 file's, which add the segment's status as
// approved and state, its note, and inline elements a CAT tool can protect
// (numbered ids with ctype). Whole (AppendUnitLines) or in pieces
// (UnitInPieces.h), the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/DocumentWriter.h"
#include "xliff/InlineIds.h"
#include "xliff/InlineTags.h"
#include "xliff/Xliff12States.h"

namespace morbanek {

// What a flavour of XLIFF 1.x writes of a unit beyond its id, xml:space,
// source and target.
struct UnitForm {
    // XLIFF 1.2: approved and state from the status (StateForStatus), a
    // <note> after the target when the segment has one, and inline elements
    // numbered (InlineIds) with their ctype.
    bool xliff12 = false;
    // With xliff12: an empty target holds a copy of the source, with
    // state="needs-translation", for tools that show only units with a
    // target.
    bool copySource = false;
};

// What the lines of a unit are made of besides its texts: the target as
// written (the source, when copied) and the 1.2 state.
template <class CharT>
struct UnitParts {
    std::basic_string_view<CharT> target;
    xliff::Xliff12State state;
};

// The parts of the unit of `texts` in `form`. Throws std::bad_alloc only.
template <class CharT>
[[nodiscard]] UnitParts<CharT> PartsOf(const UnitTexts<CharT>& texts, const UnitForm& form);

// Appends to `line` the unit's start tag (indent included), its target's
// start tag, or the line of its note, each as `form` writes it.
template <class CharT>
void AppendUnitStart(std::int32_t index, bool preserve, const UnitParts<CharT>& parts, const UnitForm& form,
                     std::basic_string<CharT>& line);
template <class CharT>
void AppendTargetStart(const UnitParts<CharT>& parts, const UnitForm& form, std::basic_string<CharT>& line);
template <class CharT>
void AppendNoteLine(std::basic_string_view<CharT> note, std::basic_string<CharT>& line);

// What converting one segment needs, kept between segments so that a run
// of them allocates little.
template <class CharT>
struct UnitScratch {
    std::basic_string<CharT> source, target, line;
    TagScratch tags;
    InlineIds<CharT> ids;
};

// One scratch for each thread and each kind of text: the units of a batch
// are made one after the other on the thread that took it.
template <class CharT>
UnitScratch<CharT>& ThreadUnitScratch() {
    thread_local UnitScratch<CharT> scratch;
    return scratch;
}

// Appends the lines of segment `index`'s unit, made from `texts` in `form`,
// to `lines` (DocumentWriter::AppendUnit's promise). Safe on any thread,
// each with a scratch and lines of its own.
template <class CharT>
void AppendUnitLines(std::int32_t index, const UnitTexts<CharT>& texts, const UnitForm& form, UnitScratch<CharT>& s,
                     UnitLines& lines);

}  // namespace morbanek
