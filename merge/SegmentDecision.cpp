#include "merge/SegmentDecision.h"

#include <utility>

#include "merge/CodeNames.h"
#include "merge/ConvertedContent.h"
#include "merge/InlineCompare.h"
#include "merge/MergeReport.h"
#include "text/Unicode.h"
#include "merge/TargetMarkup.h"

namespace morbanek {

namespace {

// What the conversion wrote for `markup`, as the merge reads it; empty for
// markup the conversion's XML cannot be read back from.
InlineContent Converted(std::u16string_view markup) { return ConvertedContent(markup).value_or(InlineContent()); }

// The unit's state by its format's rule, or, without one, as it stands
// when it differs from the document's status.
std::optional<std::u16string> StatusAskedFor(const TranslatedUnit& unit, std::u16string_view documentStatus) {
    if (unit.stateRule != nullptr) return unit.stateRule->StatusFor(unit, documentStatus);
    if (unit.state && *unit.state != documentStatus) return unit.state;
    return std::nullopt;
}

SegmentDecision Decide(std::int32_t index, const TranslatedUnit& unit, const SegmentRecord& record,
                       const DocumentEditor& editor) {
    SegmentDecision decision;
    decision.segment = index;
    const InlineContent source = Converted(record.SourceText);
    // A tool that lays inline content out does so in the whole unit, and
    // the unit's file shows it; that layout is set aside. White space next
    // to an inline element still does not decide whether a source is the
    // document's: the npm package drops a text of white space alone between
    // two elements, and a line break that ends a text before one.
    const bool laidOut = unit.source && LaidOut(unit, source);
    if (!unit.source || !SameContent(laidOut ? WithoutLayout(*unit.source) : *unit.source, source, unit.sourcePreserve)) {
        decision.leftOut = u"source text differs";
        return decision;
    }
    if (unit.target && !unit.targetLeftOut.empty()) {
        decision.leftOut = unit.targetLeftOut;
        return decision;
    }
    const InlineContent target =
        unit.target ? TakenAs(laidOut ? WithoutLayout(*unit.target) : *unit.target, unit.targetPreserve)
                    : InlineContent();
    if (target.empty()) {
        decision.leftOut = u"no translation";
        return decision;
    }
    // The status the unit's state asks for; one that is not a line of text
    // would add lines, segments or line ends of its own.
    const std::optional<std::u16string> status = StatusAskedFor(unit, record.Status);
    if (status && !IsLineText(*status)) {
        decision.leftOut = UnwritableStateReason(*status);
        return decision;
    }
    // A target that says what the document's says keeps its bytes, even
    // where the conversion mended them; white space next to an element is a
    // change like any other.
    if (!SameTaken(target, Converted(record.TargetText), unit.targetPreserve)) {
        const TargetMarkup markup = MarkupForTarget(target, record.SourceText, record.TargetText);
        if (!markup.ok) {
            decision.leftOut = u"cannot be written in QVR: " + markup.problem;
            return decision;
        }
        // The markup has references for what a line cannot hold; this is the
        // last word before the text becomes a line.
        if (!IsLineText(markup.markup, true)) {
            decision.leftOut = UnwritableTargetReason();
            return decision;
        }
        decision.targetLine = editor.TargetLine(markup.markup);
    }
    if (status) decision.statusLine = editor.StatusLine(*status);
    return decision;
}

}  // namespace

SegmentDecision DecideSegment(std::int32_t index, const TranslatedUnit& unit, const SegmentRecord& record,
                              const DocumentEditor& editor) {
    // Codes the file gives without their tags are named from the
    // document's source first; where they cannot be, the source differs.
    if (HoldsUnnamedCodes(unit)) {
        TranslatedUnit named = unit;
        if (!NameCodesByPlace(named, Converted(record.SourceText), Converted(record.TargetText)) &&
            named.target && named.targetLeftOut.empty()) {
            // Where the source still holds unnamed codes it differs anyway.
            named.targetLeftOut = UnnamedCodeReason();
        }
        return Decide(index, named, record, editor);
    }
    return Decide(index, unit, record, editor);
}

}  // namespace morbanek
