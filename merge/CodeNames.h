// Naming the codes a translated file gives without their tags (ids that
// start with kUnnamedCode, reader/InlineModel.h) by their place among the
// tags of the document's source, so that the unit is decided as any other.
#pragma once

#include "reader/InlineModel.h"
#include "reader/TranslatedReader.h"

namespace morbanek {

// True when `unit`'s source or target holds an unnamed code, at any depth.
[[nodiscard]] bool HoldsUnnamedCodes(const TranslatedUnit& unit);

// Where `unit`'s source holds the elements `documentSource` holds, of the
// same kinds in the same nesting and order (text aside), a named one with
// the same id: gives each unnamed code of the source the id of the
// document's element at its place, and each unnamed code of the target the
// id its source's code of the same file id took, and returns true. The
// target's unnamed codes that are none of the source's, in the order of
// their ids where all are numbers (else in the order they first appear), take the ids of the elements `documentTarget` (the
// segment's current target) adds to its source's, in order, where there are
// as many of the same kinds. Changes nothing and returns false otherwise
// (the elements differ, a file id stands for two tags, the target has a
// code that neither names). Throws only std::bad_alloc.
bool NameCodesByPlace(TranslatedUnit& unit, const InlineContent& documentSource, const InlineContent& documentTarget);

}  // namespace morbanek
