#include "merge/SegmentDecision.h"

#include <utility>

#include "merge/CodeNames.h"
#include "merge/ConvertedContent.h"
#include "merge/IdsThroughSource.h"
#include "merge/InlineCompare.h"
#include "merge/MergeReport.h"
#include "text/Unicode.h"
#include "merge/TargetMarkup.h"
#include "merge/WrittenContent.h"

namespace morbanek {

namespace {

// What the conversion wrote for `markup`, as the merge reads it; empty for
// markup the conversion's XML cannot be read back from.
InlineContent Converted(std::u16string_view markup) { return ConvertedContent(markup).value_or(InlineContent()); }

// A segment's texts as a decision reads them: the record's, or a UTF-8
// document's bytes, decoded into the thread's scratch record only once a
// decision needs them in UTF-16, and compared with a unit's bytes as they
// stand. Most units are decided by their bytes alone.
class Texts {
public:
    explicit Texts(const SegmentRecord& record) : record_(record), decoded_{true, true, true} {}
    Texts(const SegmentView& view, SegmentRecord& scratch) : record_(scratch), scratch_(&scratch), view_(view) {}

    const std::u16string& Source() { return Decoded(0, view_.SourceText, &SegmentRecord::SourceText); }
    const std::u16string& Target() { return Decoded(1, view_.TargetText, &SegmentRecord::TargetText); }
    const std::u16string& Status() { return Decoded(2, view_.Status, &SegmentRecord::Status); }
    // True when a side's bytes are what the conversion wrote for the
    // segment: by the unit's format's rule, or, without one, as the 1.1
    // output writes it (on the document's own bytes where it is UTF-8).
    bool Written(const TranslatedUnit& unit, bool target) {
        if (unit.writtenRule != nullptr) return unit.writtenRule->Written(unit, target, Source(), Target());
        const std::string& xml = target ? *unit.targetXml : *unit.sourceXml;
        if (scratch_ != nullptr) return WrittenByConversionUtf8(xml, target ? view_.TargetText : view_.SourceText);
        return WrittenByConversion(xml, target ? Target() : Source());
    }

private:
    const std::u16string& Decoded(int which, std::string_view bytes, std::u16string SegmentRecord::*text) {
        if (!decoded_[which]) {
            std::u16string& out = scratch_->*text;
            out.clear();
            (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
            decoded_[which] = true;
        }
        return record_.*text;
    }

    const SegmentRecord& record_;
    SegmentRecord* scratch_ = nullptr;  // set for a UTF-8 segment
    SegmentView view_;
    bool decoded_[3] = {false, false, false};
};

// The unit's state by its format's rule, or, without one, as it stands
// when it differs from the document's status.
std::optional<std::u16string> StatusAskedFor(const TranslatedUnit& unit, std::u16string_view documentStatus) {
    if (unit.stateRule != nullptr) return unit.stateRule->StatusFor(unit, documentStatus);
    if (unit.state && *unit.state != documentStatus) return unit.state;
    return std::nullopt;
}

// True when every element of `content` has an id of decimal digits.
bool IdsAreNumbers(const InlineContent& content) {
    for (const InlineNode& node : content) {
        if (node.kind == InlineKind::kText) continue;
        if (node.id.empty()) return false;
        for (const char16_t c : node.id) {
            if (c < u'0' || c > u'9') return false;
        }
        if (node.kind == InlineKind::kPairedStart && !IdsAreNumbers(node.children)) return false;
    }
    return true;
}

SegmentDecision Decide(std::int32_t index, const TranslatedUnit& unit, Texts& texts, const DocumentEditor& editor) {
    SegmentDecision decision;
    decision.segment = index;
    // A content whose bytes are what the conversion wrote reads as what it
    // wrote: that source is the document's, that target the document's,
    // and neither needs the inline model.
    const bool sourceWritten = unit.source && unit.sourceXml && texts.Written(unit, false);
    InlineContent source;
    // A unit whose format numbers the tags needs the source to number.
    if (!sourceWritten || unit.idRule != nullptr) source = Converted(texts.Source());
    // A tool that lays inline content out does so in the whole unit, and
    // the unit's file shows it; that layout is set aside. White space next
    // to an inline element still does not decide whether a source is the
    // document's: the npm package drops a text of white space alone between
    // two elements, and a line break that ends a text before one.
    const auto sameSource = [&unit](const InlineContent& documentSource, bool& laidOut) {
        laidOut = LaidOut(unit, documentSource);
        return SameContent(laidOut ? WithoutLayout(*unit.source) : *unit.source, documentSource, unit.sourcePreserve);
    };
    // The ids of a file its format numbered: the document's tags as the
    // rule numbers them. A file of that format whose ids are the tags
    // themselves (a tool that wrote our 1.1 output back as 1.2) is read as
    // one without a rule.
    std::optional<NumberedSegment> numbered;
    bool numberedLaidOut = false;
    if (unit.idRule != nullptr && unit.source) {
        numbered = NumberSegment(*unit.idRule, source, Converted(texts.Target()));
        if (!sameSource(numbered->numberedSource, numberedLaidOut)) numbered.reset();
    }
    bool plainLaidOut = false;
    bool asTheyStand = false;
    if (unit.source) {
        if (sourceWritten) {
            plainLaidOut = LaidOutBesideItsSource(unit);
            asTheyStand = true;
        } else {
            asTheyStand = sameSource(source, plainLaidOut);
        }
    }
    if (!unit.source || (!asTheyStand && !numbered)) {
        decision.leftOut = u"source text differs";
        return decision;
    }
    if (unit.target && !unit.targetLeftOut.empty()) {
        decision.leftOut = unit.targetLeftOut;
        return decision;
    }
    const auto taken = [&unit](bool laidOut) {
        return unit.target ? TakenAs(laidOut ? WithoutLayout(*unit.target) : *unit.target, unit.targetPreserve)
                           : InlineContent();
    };
    // A source that reads both ways (one without tags, or whose tags are
    // numbers already) leaves the target to say: numbers are the rule's.
    if (numbered && asTheyStand && !IdsAreNumbers(taken(numberedLaidOut))) numbered.reset();
    const bool laidOut = numbered ? numberedLaidOut : plainLaidOut;
    const bool targetWritten = !numbered && !laidOut && unit.target && unit.targetXml &&
                               texts.Written(unit, true);
    InlineContent target;
    if (targetWritten) {
        if (TakenAsEmpty(*unit.target, unit.targetPreserve)) {
            decision.leftOut = u"no translation";
            return decision;
        }
    } else {
        target = taken(laidOut);
        if (target.empty()) {
            decision.leftOut = u"no translation";
            return decision;
        }
    }
    if (numbered) {
        MappedTarget mapped = MapThroughSource(target, unit, *numbered);
        if (!mapped.content) {
            decision.leftOut = std::move(mapped.problem);
            return decision;
        }
        target = std::move(*mapped.content);
        if (!mapped.typesDiffer.empty()) decision.remark = InlineTypesDifferRemark(mapped.typesDiffer);
    }
    // The status the unit's state asks for; one that is not a line of text
    // would add lines, segments or line ends of its own.
    const std::optional<std::u16string> status = StatusAskedFor(unit, texts.Status());
    if (status && !IsLineText(*status)) {
        decision.leftOut = UnwritableStateReason(*status);
        return decision;
    }
    // A target that says what the document's says keeps its bytes, even
    // where the conversion mended them; white space next to an element is a
    // change like any other.
    if (!targetWritten && !SameTaken(target, Converted(texts.Target()), unit.targetPreserve)) {
        const TargetMarkup markup = MarkupForTarget(target, texts.Source(), texts.Target());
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

namespace {

SegmentDecision DecideWith(std::int32_t index, const TranslatedUnit& unit, Texts& texts, const DocumentEditor& editor) {
    // Codes the file gives without their tags are named from the
    // document's source first; where they cannot be, the source differs.
    if (HoldsUnnamedCodes(unit)) {
        TranslatedUnit named = unit;
        if (!NameCodesByPlace(named, Converted(texts.Source()), Converted(texts.Target())) &&
            named.target && named.targetLeftOut.empty()) {
            // Where the source still holds unnamed codes it differs anyway.
            named.targetLeftOut = UnnamedCodeReason();
        }
        return Decide(index, named, texts, editor);
    }
    return Decide(index, unit, texts, editor);
}

}  // namespace

SegmentDecision DecideSegment(std::int32_t index, const TranslatedUnit& unit, const SegmentRecord& record,
                              const DocumentEditor& editor) {
    Texts texts(record);
    return DecideWith(index, unit, texts, editor);
}

SegmentDecision DecideSegmentUtf8(std::int32_t index, const TranslatedUnit& unit, const SegmentView& view,
                                  SegmentRecord& scratch, const DocumentEditor& editor) {
    Texts texts(view, scratch);
    return DecideWith(index, unit, texts, editor);
}

}  // namespace morbanek
