// How the XLIFF 1.2 output numbers a segment's inline elements, so that a
// CAT tool can protect them: ids 1, 2, ... unique within the unit. The
// merge maps a returned file's ids back to the document's tags by the same
// numbering (through TranslatedUnit::idRule), so that the tag a translator
// places is the tag the source had.
//
//   - The source's elements are numbered in document order from 1, a pair
//     (<b>...</b>, a <g>) taking one number for both of its tags, a tag
//     without its partner (<bx/>, <ex/>) one of its own.
//   - In the target, an element of the same kind and tag as one in the
//     source takes that one's number: the first such in the target the
//     first in the source, the second the second, and so on.
//   - The target's other elements (tags the source does not have, or has
//     fewer of) take the numbers after the source's, in document order.
#pragma once

#include "reader/InlineModel.h"
#include "reader/TranslatedReader.h"

namespace morbanek::xliff {

// Renumbers the elements of `source` and `target` (contents whose ids are
// the document's tags, as the conversion writes them) in place by the
// numbering above; texts and native code are left as they are. Never fails
// but with std::bad_alloc; safe on any thread.
void NumberXliff12InlineElements(InlineContent& source, InlineContent& target);

// The numbering above as the merge's rule for units of a 1.2 file.
// Constant; one for every merge.
[[nodiscard]] const InlineIdRule& Xliff12InlineIdRule();

}  // namespace morbanek::xliff
