/*
 * Turns a finished or refused merge into text for people: one line for the command, several lines
 * for the window, and the single reasons and remarks those texts quote. Nothing here keeps state
 * or changes the result. Totals are settled first, then MergeLeftOutEntries words the kept
 * entries, and the callers join them with commas or line breaks. The reason functions return
 * fragments without a closing period, because they are set after "segment N: " or inside a longer
 * sentence.
 */
#include "merge/MergeReport.h"

#include <algorithm>

#include "base/ReportLines.h"
#include "text/MessageText.h"

namespace morbanek {

namespace {

// Every one left out; a result made by hand may give only the list.
std::size_t LeftOutTotal(const MergeResult& result) {
    // The count is raised to 0 before the cast, since a negative one would become a huge
    // std::size_t. A count of 0 beside a list of 3 gives 3.
    return std::max(static_cast<std::size_t>(std::max<std::int64_t>(result.leftOutCount, 0)), result.leftOut.size());
}

std::size_t RemarkTotal(const MergeResult& result) {
    return std::max(static_cast<std::size_t>(std::max<std::int64_t>(result.remarkCount, 0)), result.remarks.size());
}

// Only 1 takes the singular, so 0 would read as plural.
std::u16string CountOf(std::size_t count, std::u16string_view one, std::u16string_view many) {
    return DecimalText(static_cast<std::int64_t>(count)) + u" " + std::u16string(count == 1 ? one : many);
}

// The noun follows the document's segments, not the translated ones: "1 of 1 segment translated",
// but "1 of 120 segments translated".
std::u16string Counts(const MergeResult& result) {
    return DecimalText(result.translated) + u" of " + DecimalText(result.segments) +
           (result.segments == 1 ? u" segment translated" : u" segments translated");
}

}  // namespace

// The list is its own total here, so one longer than kLeftOutShown is still cut and ends in "and N
// more".
std::vector<std::u16string> MergeLeftOutEntries(const std::vector<MergeLeftOut>& leftOut) {
    return MergeLeftOutEntries(leftOut, leftOut.size());
}

std::vector<std::u16string> MergeLeftOutEntries(const std::vector<MergeLeftOut>& leftOut, std::size_t total) {
    std::vector<std::u16string> entries;
    for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutShown; ++i) {
        const MergeLeftOut& entry = leftOut[i];
        // Named, never a bare number: `2 left out: 1 source text differs`
        // reads as a count of one.
        const std::u16string which =
            entry.segment > 0 ? u"segment " + DecimalText(entry.segment) : u"unit " + QuotedText(entry.unitId);
        entries.push_back(which + u": " + Escaped(entry.reason));
    }
    // The rest is counted from kLeftOutShown, not from the entries written. It is right as long as
    // the list holds the first kLeftOutShown whenever the total is larger, which MergeHandler sees
    // to.
    if (total > kLeftOutShown) {
        entries.push_back(u"and " + DecimalText(static_cast<std::int64_t>(total - kLeftOutShown)) + u" more");
    }
    return entries;
}

std::u16string NoDocumentReason(std::u16string_view original, DisplayedPath::Outcome found) {
    std::u16string text = u"no QVR document found for it: none beside it, and ";
    if (original.empty()) return text + u"it names none";
    text += QuotedPath(original) + u", which it names, ";
    // An ambiguous name gets its own words; whatever else the search found reads as "is not a
    // file".
    if (found == DisplayedPath::Outcome::kAmbiguous) return text + u"is ambiguous: " + std::u16string(AmbiguousNameReason());
    return text + u"is not a file";
}

// Names the path the merge used, not the `original` as the XLIFF spells it. Callers check
// documentNamedByXliff first and add their own punctuation.
std::u16string NamedDocumentNote(const MergeResult& result) {
    return u"the document it names, " + QuotedPath(result.documentPath) + u", was read";
}

std::u16string MergedLine(std::u16string_view xliff, const MergeResult& result) {
    std::u16string line = Escaped(xliff) + u" -> " + Escaped(result.outputPath) + u": " + Counts(result);
    if (const std::size_t total = LeftOutTotal(result); total > 0) {
        line += u" (" + DecimalText(static_cast<std::int64_t>(total)) + u" left out: ";
        const std::vector<std::u16string> entries = MergeLeftOutEntries(result.leftOut, total);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Above kLeftOutShown the last entry is "and N more", which takes a space instead of a
            // comma: "a, b and 3 more". At exactly kLeftOutShown there is no such entry, and
            // commas stand throughout.
            if (i > 0) line += i + 1 == entries.size() && total > kLeftOutShown ? u" " : u", ";
            line += entries[i];
        }
        line += u")";
    }
    if (const std::size_t total = RemarkTotal(result); total > 0) {
        line += u"; " + CountOf(total, u"remark", u"remarks") + u": ";
        const std::vector<std::u16string> entries = MergeLeftOutEntries(result.remarks, total);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i > 0) line += i + 1 == entries.size() && total > kLeftOutShown ? u" " : u", ";
            line += entries[i];
        }
    }
    if (result.documentNamedByXliff) line += u"; " + NamedDocumentNote(result);
    return line;
}

// Shows the output by file name only, where MergedLine gives the whole path.
std::u16string MergedSentence(std::u16string_view xliffName, const MergeResult& result) {
    std::u16string text = Escaped(xliffName) + u" was merged into " + Escaped(FileName(result.outputPath)) + u": " +
                          Counts(result);
    if (result.documentNamedByXliff) text += u"; " + NamedDocumentNote(result);
    text += u".";
    const std::size_t total = LeftOutTotal(result);
    const std::size_t remarks = RemarkTotal(result);
    // Remarks have to be added before the return below, or a merge with remarks and nothing left
    // out would lose them.
    if (remarks > 0) {
        text += u"\n" + CountOf(remarks, u"remark", u"remarks") + u":";
        for (const std::u16string& entry : MergeLeftOutEntries(result.remarks, remarks)) text += u"\n" + entry;
    }
    if (total == 0) return text;
// A known GCC 12 false positive in release builds: a literal joined to a
// std::u16string, inlined, is taken for a memcpy of overlapping ranges of
// an impossible size (-Wrestrict). Clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    text += total == 1 ? u"\n1 was left out:"
                       : u"\n" + DecimalText(static_cast<std::int64_t>(total)) + u" were left out:";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut, total)) text += u"\n" + entry;
    return text;
}

// Adds the period itself, so a refusal's message must come without one.
std::u16string MergeRefusedSentence(std::u16string_view xliffName, const MergeResult& result) {
    return Escaped(xliffName) + u" was not merged: " + Escaped(result.message) + u".";
}

std::u16string MergeRefusedLine(std::u16string_view program, std::u16string_view xliff, const MergeResult& result) {
    return CommandErrorLine(program, xliff, Escaped(result.message));
}

// Expects at least one difference; the words around the list are written even for none. Three of
// them join as "A, B and C", and the noun at both ends is singular only for one.
std::u16string InlineTypesDifferRemark(const std::vector<InlineTypeDifference>& differences) {
    std::u16string text = differences.size() == 1 ? u"its target's inline element " : u"its target's inline elements ";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const InlineTypeDifference& d = differences[i];
        if (i > 0) text += i + 1 == differences.size() ? u" and " : u", ";
        text += QuotedText(d.id) + u" is " + QuotedText(d.targetType) + u" where its source's is " +
                QuotedText(d.sourceType);
    }
    return text + (differences.size() == 1 ? u"; merged as the source's tag" : u"; merged as the source's tags");
}

std::u16string UnknownInlineIdReason(std::u16string_view id) {
    return u"its target's inline element " + QuotedText(id) + u" stands for none of the segment's tags";
}

std::u16string OtherInlineKindReason(std::u16string_view id) {
    return u"its target's inline element " + QuotedText(id) + u" is another kind of element than its source's";
}

std::u16string UnwritableStateReason(std::u16string_view state) {
    return u"cannot be written in QVR: its state " + QuotedText(state) + u" holds a line break or a control character";
}

std::u16string UnwritableTargetReason() {
    return u"cannot be written in QVR: its target holds a character a QVR line cannot hold";
}

// Serves as the message of a refusal in MergeHandler::OnFile, so it names the XLIFF rather than a
// segment. The language goes through QuotedText because it holds the very characters that would
// break the report's line.
std::u16string UnwritableTargetLanguageMessage(std::u16string_view language) {
    return u"the XLIFF's target language " + QuotedText(language) +
           u" cannot be written in QVR: it holds a line break or a control character";
}

// Unlike the reasons, this ends in its own period and lacks a subject, which the file name before
// it supplies. The view points at a literal, so it stays valid after the call.
std::u16string_view NotMergedOutcome() { return u"was not merged; any earlier merged document is as it was."; }

std::u16string UnnamedCodeReason() {
    return u"its target holds an inline code whose tag neither the XLIFF nor the document gives";
}

}  // namespace morbanek
