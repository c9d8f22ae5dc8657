#include "merge/SegmentDecision.h"

#include <utility>

#include "merge/ConvertedContent.h"
#include "merge/InlineCompare.h"
#include "merge/MergeReport.h"
#include "merge/QvrEdits.h"
#include "merge/TargetMarkup.h"

namespace morbanek {

namespace {

// What the conversion wrote for `markup`, as the merge reads it; empty for
// markup the conversion's XML cannot be read back from.
InlineContent Converted(std::u16string_view markup) { return ConvertedContent(markup).value_or(InlineContent()); }

}  // namespace

SegmentDecision DecideSegment(std::int32_t index, const XliffUnit& unit, const SegmentRecord& record,
                              QvrEncoding encoding) {
    SegmentDecision decision;
    decision.segment = index;
    const InlineContent source = Converted(record.SourceText);
    // A tool that re-indents inline content does so in the whole unit;
    // its source shows it.
    bool reindented = false;
    if (!unit.source || !SameContent(*unit.source, source, unit.sourcePreserve)) {
        reindented = unit.source && unit.sourcePreserve &&
                     SameContent(WithoutReindentation(*unit.source), source, true);
        if (!reindented) {
            decision.leftOut = u"source text differs";
            return decision;
        }
    }
    const InlineContent target =
        unit.target ? TakenAs(reindented ? WithoutReindentation(*unit.target) : *unit.target, unit.targetPreserve)
                    : InlineContent();
    if (target.empty()) {
        decision.leftOut = u"no translation";
        return decision;
    }
    // A state is written as it stands; one that is not a line of text would
    // add lines, segments or line ends of its own.
    if (unit.state && *unit.state != record.Status && !IsLineText(*unit.state)) {
        decision.leftOut = UnwritableStateReason(*unit.state);
        return decision;
    }
    // A target that says what the document's says keeps its bytes, even
    // where the conversion mended them.
    if (!SameContent(target, Converted(record.TargetText), unit.targetPreserve)) {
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
        decision.targetLine = EncodedAs(encoding, u"target: " + markup.markup);
    }
    if (unit.state && *unit.state != record.Status) decision.statusLine = EncodedAs(encoding, u"status: " + *unit.state);
    return decision;
}

}  // namespace morbanek
