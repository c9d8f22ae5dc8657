// The words for what a merge did, shared by xliff2qvr and the window so
// that the two never tell it differently. Text from a file or a path in
// them is escaped (see text/MessageText.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/DisplayedPath.h"
#include "merge/MergeDocument.h"

namespace morbanek {

// One entry per left-out segment or unit, as in `segment 17: source text
// differs` or `unit "x7": not a segment number`, for the first kLeftOutShown of them,
// then `and N more` when there are more.
[[nodiscard]] std::vector<std::u16string> MergeLeftOutEntries(const std::vector<MergeLeftOut>& leftOut);
// The same for the list of a result, which holds the first of `total`.
[[nodiscard]] std::vector<std::u16string> MergeLeftOutEntries(const std::vector<MergeLeftOut>& leftOut,
                                                              std::size_t total);

// Why no document was found for an XLIFF file, given the path its
// `original` names (relative ones made whole; empty when it names none) and
// what looking for that path found: `no QVR document found for it: none
// beside it, and "/x/doc.qvr", which it names, is not a file`; an ambiguous
// name is said to be one (AmbiguousNameReason).
[[nodiscard]] std::u16string NoDocumentReason(std::u16string_view original, DisplayedPath::Outcome found);

// The note for a document found through the XLIFF's `original`, which the
// command's line and the window's message add: `the document it names,
// "/x/doc.qvr", was read`.
[[nodiscard]] std::u16string NamedDocumentNote(const MergeResult& result);

// The command's line for a merged file, as in
// `manual.xlf -> /home/ann/manual.translated.qvr: 118 of 120 segments translated (2 left out: segment 17: source text differs, segment 42: not in the XLIFF)`,
// then, for merged segments with a remark, `; 1 remark: segment 5: ...`
// (the first kLeftOutShown), then `; ` and the NamedDocumentNote when
// `original` named the document.
[[nodiscard]] std::u16string MergedLine(std::u16string_view xliff, const MergeResult& result);

// The window's message after a merge: the counts (and the
// NamedDocumentNote), then the entries of the left-out segments one per line,
// then those of the remarks.
[[nodiscard]] std::u16string MergedSentence(std::u16string_view xliffName, const MergeResult& result);

// The window's sentence for a refused merge.
[[nodiscard]] std::u16string MergeRefusedSentence(std::u16string_view xliffName, const MergeResult& result);

// What the window says, after FailureSentence's file name, became of the
// output of a merge that failed.
[[nodiscard]] std::u16string_view NotMergedOutcome();

// One inline element of a returned target whose type (XLIFF 1.2's ctype)
// is not the one its file's source gives the same id.
struct InlineTypeDifference {
    std::u16string id, targetType, sourceType;
};

// The remark on a merged segment whose target's elements are typed otherwise
// than its source's, as in `its target's inline element "2" is "bold" where
// its source's is "italic"; merged as the source's tag`.
[[nodiscard]] std::u16string InlineTypesDifferRemark(const std::vector<InlineTypeDifference>& differences);

// Why a target is left out whose inline element's id numbers none of the
// segment's tags, as in `its target's inline element "7" stands for none
// of the segment's tags`.
[[nodiscard]] std::u16string UnknownInlineIdReason(std::u16string_view id);

// Why a target is left out whose inline element numbers a tag of another
// kind (an empty element where the source has a pair).
[[nodiscard]] std::u16string OtherInlineKindReason(std::u16string_view id);

// Why a unit is left out whose state cannot be a status line, as in
// `cannot be written in QVR: its state "x\x0asource: y" holds a line break or a control character`.
[[nodiscard]] std::u16string UnwritableStateReason(std::u16string_view state);

// Why a unit is left out whose target's QVR markup would still hold a
// character a line cannot hold (see IsLineText).
[[nodiscard]] std::u16string UnwritableTargetReason();

// Why a unit is left out whose target holds a code whose tag neither the
// file nor the document gives.
[[nodiscard]] std::u16string UnnamedCodeReason();

// The refusal of an XLIFF file whose target language cannot be a header
// line, as in `the XLIFF's target language "de\x0atitle: x" cannot be
// written in QVR: it holds a line break or a control character`.
[[nodiscard]] std::u16string UnwritableTargetLanguageMessage(std::u16string_view language);


// The command's line on standard error for a refused merge, a
// CommandErrorLine as in `xliff2qvr: b.xlf: not an XLIFF file (its root element is <html>)`.
[[nodiscard]] std::u16string MergeRefusedLine(std::u16string_view program, std::u16string_view xliff,
                                              const MergeResult& result);

}  // namespace morbanek
