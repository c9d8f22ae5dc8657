// How the merge numbers a segment's inline elements for a 1.2 file: by the
// XLIFF 1.2 output's own numbering (InlineIds, xliff/InlineIds.h, which
// states it), applied to the content model, through TranslatedUnit::idRule.
#pragma once

#include "reader/InlineModel.h"
#include "reader/TranslatedReader.h"

namespace morbanek::xliff {

// Renumbers the elements of `source` and `target` (contents whose ids are
// the document's tags, as the conversion writes them) in place by the 1.2
// output's numbering; texts are left as they are. Never fails but with
// std::bad_alloc (and std::length_error for a source whose tags come to
// 4 Gi characters, which no written unit holds); safe on any thread.
void NumberXliff12InlineElements(InlineContent& source, InlineContent& target);

// That numbering as the merge's rule for units of a 1.2 file.
// Constant; one for every merge.
[[nodiscard]] const InlineIdRule& Xliff12InlineIdRule();

}  // namespace morbanek::xliff
