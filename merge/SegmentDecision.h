// What the XLIFF says of one segment: decided from the unit and the
// segment's record alone, so that many segments can be decided at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reader/TranslatedReader.h"
#include "reader/DocumentReader.h"
#include "reader/DocumentEditor.h"

namespace morbanek {

struct SegmentDecision {
    std::int32_t segment = 0;
    std::u16string leftOut;  // why the segment is not merged; empty when it is
    bool repeated = false;   // the XLIFF holds another unit for the segment
    std::u16string remark;   // what the report says of the merged segment besides; empty for nothing
    // The segment's new target and status lines, as the editor makes them
    // (DocumentEditor::TargetLine, StatusLine), for those that change.
    std::optional<std::string> targetLine;
    std::optional<std::string> statusLine;
};

// Decides segment `index`, read as `record`, against its `unit`: merged
// when the unit's source says what the segment's source says (white space
// as InlineCompare reads it, with white space next to inline elements
// ignored, once the layout of a unit the file lays out is set aside) and it
// has a target; left out, with the reason, otherwise, and so is a unit
// whose reader says why its target is not to be taken (targetLeftOut), or
// whose state or target QVR markup is not one line of text (IsLineText).
// Codes the unit gives without their tags are named first by their place
// among the segment's source tags (NameCodesByPlace). A unit with an id
// rule whose source is the document's source as the rule numbers it has its
// target's ids mapped back to the document's tags (MapThroughSource; an id
// that stands for none leaves it out, a type that differs from the source's
// is the remark); one whose source holds the document's tags as they are is
// taken as without a rule. A target the same as the segment's by XML's
// white-space
// rule, or a status the same as its, is not changed. Throws only
// std::bad_alloc.
// Safe to call from several threads at once.
[[nodiscard]] SegmentDecision DecideSegment(std::int32_t index, const TranslatedUnit& unit, const SegmentRecord& record,
                                            const DocumentEditor& editor);

// DecideSegment for segment `index` read as `view` (valid UTF-8, as
// DocumentReader::GetSegmentUtf8 hands it out): the same decision as for
// the record that decodes it. The unit's contents are recognised by their
// bytes against the view's; the texts are decoded into `scratch` only where
// the decision needs them in UTF-16, which most units do not. Safe to call
// from several threads at once, each with a `scratch` of its own; throws
// only std::bad_alloc.
[[nodiscard]] SegmentDecision DecideSegmentUtf8(std::int32_t index, const TranslatedUnit& unit, const SegmentView& view,
                                                SegmentRecord& scratch, const DocumentEditor& editor);

}  // namespace morbanek
