// The words for what a merge did, shared by xliff2qvr and the window so
// that the two never tell it differently. Text from a file or a path in
// them is escaped (see text/MessageText.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "merge/MergeDocument.h"

namespace morbanek {

// One entry per left-out segment or unit, as in `17 source text differs` or
// `unit "x7" not a segment number`, for the first kLeftOutShown of them,
// then `and N more` when there are more.
[[nodiscard]] std::vector<std::u16string> MergeLeftOutEntries(const std::vector<MergeLeftOut>& leftOut);
// The same for the list of a result, which holds the first of `total`.
[[nodiscard]] std::vector<std::u16string> MergeLeftOutEntries(const std::vector<MergeLeftOut>& leftOut,
                                                              std::size_t total);

// The command's line for a merged file, as in
// `manual.xlf -> /home/ann/manual.translated.qvr: 118 of 120 segments translated (2 left out: 17 source text differs, 42 not in the XLIFF)`.
[[nodiscard]] std::u16string MergedLine(std::u16string_view xliff, const MergeResult& result);

// The window's message after a merge: the counts, then the entries of the
// left-out segments one per line.
[[nodiscard]] std::u16string MergedSentence(std::u16string_view xliffName, const MergeResult& result);

// The window's sentence for a refused merge.
[[nodiscard]] std::u16string MergeRefusedSentence(std::u16string_view xliffName, const MergeResult& result);

// What the window says, after FailureSentence's file name, became of the
// output of a merge that failed.
[[nodiscard]] std::u16string_view NotMergedOutcome();

// The command's line on standard error for a refused merge, a
// CommandErrorLine as in `xliff2qvr: b.xlf: not an XLIFF file (its root element is <html>)`.
[[nodiscard]] std::u16string MergeRefusedLine(std::u16string_view program, std::u16string_view xliff,
                                              const MergeResult& result);

}  // namespace morbanek
