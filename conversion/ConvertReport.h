// The words for what a conversion did, shared by the command and the
// window so that the two never tell the same thing differently. Every text
// from a document or a path in them is escaped (see text/MessageText.h).
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/ReportLines.h"
#include "conversion/modMorbanek.h"

namespace morbanek {

// One line per left-out segment with the reader's reason, as in
// `segment 17: line 40: no "source" line`, for the first kLeftOutShown of
// them, then `and N more` when there are more; empty when none was left out.
[[nodiscard]] std::vector<std::u16string> LeftOutLines(const std::vector<LeftOutSegment>& leftOut);

// The command's line for a converted document, as in
// `manual.qvr -> /home/ann/manual.xlf: 118 segments (2 unreadable, left out: 17, 42)`:
// `document` as the user named it, the path the result says was written,
// and the first kLeftOutShown left-out indexes. Only for a converted result.
[[nodiscard]] std::u16string ConvertedLine(std::u16string_view document, const ConvertResult& result);

// The window's sentence for a refused document, as in
// `manual.qvr could not be read: line 3: "title" appears twice.`;
// `name` is the name the window shows. Only for a result not converted.
[[nodiscard]] std::u16string RefusedSentence(std::u16string_view name, const ConvertResult& result);

// The window's sentence for a conversion that left segments out: the one
// segment and its reason, or the count and then the LeftOutLines, one per
// line. Only for a converted result with at least one left-out segment.
[[nodiscard]] std::u16string LeftOutSentence(std::u16string_view name, const ConvertResult& result);

// What the window says became of the output of a conversion of `document`
// that failed: `was not converted; any earlier doc.xlf is as it was.`, or
// `any earlier output` for a document that has no output path.
[[nodiscard]] std::u16string NotConvertedOutcome(std::u16string_view document);

// The window's refusal of a name that stands for more than one file of its
// folder (AmbiguousNameReason); `path` is the name as shown.
[[nodiscard]] std::u16string AmbiguousNameSentence(std::u16string_view path);

// The window's message when the desktop would not open the folder of the
// last output, as in `The folder "/home/ann/jobs" could not be opened: the
// desktop has no program for folders.`
[[nodiscard]] std::u16string FolderNotOpenedSentence(std::u16string_view folder);

// The command's lines on standard error for the document the user named
// `document`, each a CommandErrorLine: the reason of a refused document, or
// the LeftOutLines of a converted one (none when nothing was left out).
[[nodiscard]] std::vector<std::u16string> ConvertErrorLines(std::u16string_view program, std::u16string_view document,
                                                            const ConvertResult& result);

}  // namespace morbanek
