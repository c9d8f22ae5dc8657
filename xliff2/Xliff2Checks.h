// The rules of XLIFF 2 that a unit must keep for the merge to trust it:
// unique ids, references that name something, codes that pair. Inside
// xliff2/ only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xliff2/SmallIndex.h"
#include "xliff2/Xliff2Assembly.h"

namespace morbanek::xliff2_detail {

// One side of a unit laid out flat: every source, or every target, in the
// order the unit composes them.
// Its pointers are into the unit's parts, which building the model may
// take the texts of.
struct Side {
    std::vector<Content*> contents;
    std::vector<Token*> tokens;  // of the contents, in their order
    std::vector<const Annotation*> annotations;
    std::size_t spanning = 0;  // the contents' Content::spanning
    std::vector<std::unique_ptr<Content>> lent;  // copies of the sources ignorables lend a target
};

[[nodiscard]] Side SourceSide(UnitParts& parts);

// The pieces' targets in the order their order attributes give, an
// <ignorable> without a target lending its source; fails on an order
// outside the unit or taken by two targets. Call only when every segment
// has a target.
[[nodiscard]] TranslatedResult TargetSide(UnitParts& parts, Side& side);

// The ids of the unit's source side: its segments and ignorables (no
// token) and the codes and annotations of its sources; fails on an id used
// twice, or a <data> id used twice. The index's keys point into `parts`.
[[nodiscard]] TranslatedResult CheckSourceIds(const UnitParts& parts, const Side& source,
                                              SmallIndex<const Token*>& ids);

// The targets' ids: none twice among them (a code of a target shares the
// id of the source's code it stands for, which is no repeat), none that is
// a segment's or an ignorable's.
[[nodiscard]] TranslatedResult CheckTargetIds(const Side& target, const UnitParts& parts);

// Every dataRef, dataRefStart and dataRefEnd of `side` names a <data>.
[[nodiscard]] TranslatedResult CheckDataRefs(const Side& side, const SmallIndex<const std::u16string*>& data);

// <sc> and <ec> pair (an <ec> after its <sc>, once; one without isolated="yes"
// has a partner, one with has none), every startRef names an <sc> or <sm>.
[[nodiscard]] TranslatedResult CheckPairs(const Side& side);

// "line L, column C: what" at `place`.
[[nodiscard]] TranslatedResult Broken(Place place, std::u16string_view what);

}  // namespace morbanek::xliff2_detail
