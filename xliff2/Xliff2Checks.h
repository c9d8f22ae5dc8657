// The rules of XLIFF 2 that a unit must keep for the merge to trust it:
// unique ids, references that name something, codes that pair. Inside
// xliff2/ only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "xliff2/Xliff2Unit.h"

namespace morbanek::xliff2_detail {

// One side of a unit laid out flat: every source, or every target, in the
// order the unit composes them.
struct Side {
    std::vector<const Content*> contents;
    std::vector<const Token*> tokens;  // of the contents, in their order
    std::vector<const Annotation*> annotations;
};

[[nodiscard]] Side SourceSide(const UnitParts& parts);

// The pieces' targets in the order their order attributes give, an
// <ignorable> without a target lending its source; fails on an order
// outside the unit or taken by two targets. Call only when every segment
// has a target.
[[nodiscard]] TranslatedResult TargetSide(const UnitParts& parts, Side& side);

// The ids of the unit's source side: its segments and ignorables (no
// token) and the codes and annotations of its sources; fails on an id used
// twice, or a <data> id used twice.
[[nodiscard]] TranslatedResult CheckSourceIds(const UnitParts& parts, const Side& source,
                                              std::unordered_map<std::u16string, const Token*>& ids);

// The targets' ids: none twice among them (a code of a target shares the
// id of the source's code it stands for, which is no repeat), none that is
// a segment's or an ignorable's.
[[nodiscard]] TranslatedResult CheckTargetIds(const Side& target, const UnitParts& parts);

// Every dataRef, dataRefStart and dataRefEnd of `side` names a <data>.
[[nodiscard]] TranslatedResult CheckDataRefs(const Side& side, const std::unordered_map<std::u16string, std::u16string>& data);

// <sc> and <ec> pair (an <ec> after its <sc>, once; one without isolated="yes"
// has a partner, one with has none), every startRef names an <sc> or <sm>.
[[nodiscard]] TranslatedResult CheckPairs(const Side& side);

// "line L, column C: what" at `place`.
[[nodiscard]] TranslatedResult Broken(Place place, std::u16string_view what);

}  // namespace morbanek::xliff2_detail
