// A returned target whose inline ids are the numbers its format gave the
// document's tags (TranslatedUnit::idRule), mapped back to those tags
// through the document's own source, so that the tag a translator places is
// the tag the source had, whatever the file's ids or types say besides.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/MergeReport.h"
#include "reader/TranslatedReader.h"

namespace morbanek {

// A segment's contents as the conversion makes them (ids the document's
// tags), and the same numbered by a unit's rule.
struct NumberedSegment {
    InlineContent source, target;                  // the document's tags
    InlineContent numberedSource, numberedTarget;  // the rule's numbers
};

// `source` and `target` with their copies numbered by `rule`.
[[nodiscard]] NumberedSegment NumberSegment(const InlineIdRule& rule, InlineContent source, InlineContent target);

struct [[nodiscard]] MappedTarget {
    // The target with each element's id the document's tag it numbers;
    // nullopt when an id numbers none, or an element of another kind.
    std::optional<InlineContent> content;
    std::u16string problem;  // why not, when content is nullopt
    // The elements whose type in the target is not the type the unit's
    // source gives the same id, in the target's order.
    std::vector<InlineTypeDifference> typesDiffer;
};

// Maps the ids of `target` (the unit's target, with unit.targetTypes giving
// its elements' types in document order) back to the document's tags: an id
// the numbered source gives an element names that element's tag, else one
// the numbered current target gives names that one's (the tags the
// document's target has and its source has not); the first such element
// decides. An id that names none, or names an element of another kind (an
// <x/> where the source has a pair), leaves it out, with the reason. A type
// that differs from the unit's source's for the same id is noted, and the
// tag is the source's all the same. Throws only std::bad_alloc.
[[nodiscard]] MappedTarget MapThroughSource(const InlineContent& target, const TranslatedUnit& unit,
                                            const NumberedSegment& segment);

}  // namespace morbanek
