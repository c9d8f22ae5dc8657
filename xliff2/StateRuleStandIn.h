// A stand-in for the XLIFF 2 state rule until the one of the XLIFF 2 output
// is here: a subState "morbanek:STATUS" gives STATUS, every other state
// keeps the document's status. Inside xliff2/ only.
#pragma once

#include "reader/TranslatedReader.h"

namespace morbanek::xliff2_detail {

[[nodiscard]] const StateRule& StandInStateRule();

}  // namespace morbanek::xliff2_detail
