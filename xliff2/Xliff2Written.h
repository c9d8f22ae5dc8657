// How the merge knows a content of a 2.x file that the XLIFF 2 writer wrote,
// by its bytes alone: the writer's own numbering (CodePlan.h) and content
// (AppendCodes) are made again for the segment's markup and compared, so
// that writing and recognising cannot disagree. Inside xliff2/ only; the
// reader points its units to it.
#pragma once

#include "reader/TranslatedReader.h"

namespace morbanek::xliff2 {

// The rule of the units the XLIFF 2 reader reads: a side is written when its
// bytes are the UTF-8 form of what AppendCodes writes for it with the plan
// of the segment's markup, and the unit's codeData begins with the data
// texts that side names (the source's are numbered first), each the
// document's tag exactly: every code then names the document's tag as the
// model names it. Constant; one for every merge.
[[nodiscard]] const WrittenRule& Xliff2WrittenRule();

}  // namespace morbanek::xliff2
