// How the XLIFF 2 outputs number a unit's inline codes: which tag of the
// document becomes which <pc>, <ph>, <sc> or <ec>, with which id, type and
// <data>. The writer writes by this numbering (CodePlan.h) and the merge's
// reader of 2.x files maps the codes of a returned file back through
// Xliff2CodesOf, so that the two cannot disagree.
//
// The promise, for a unit made from a segment's source and target markup:
// - Tags are found and paired as FindInlineTags does (by nesting alone). A
//   paired tag becomes one <pc> holding what lies between its start and its
//   end, an empty tag (ending "/>") a <ph/>, a start tag without end an
//   <sc isolated="yes"/>, an end tag without start an <ec isolated="yes"/>.
// - <originalData> holds one <data> for each distinct tag text of the unit
//   (the tag as the document writes it, from '<' to '>', unescaped), with ids
//   d1, d2, ... in the order the texts first appear, in the source and then
//   in the target; a unit without tags has none. A pc refers to the data of
//   its start and of its end (dataRefStart, dataRefEnd), the others to their
//   tag's (dataRef).
// - The source's codes have the ids 1, 2, ... in the order their (start)
//   tags appear. The k-th code of the target with a given kind and data is
//   the k-th such code of the source and has its id; the target's other
//   codes get the next ids, in order. So ids are unique within the unit but
//   for the target's codes that match the source's, as XLIFF 2 asks.
// - type and subType by the tag's name (after '<' or "</", up to a blank,
//   '/' or '>', in any ASCII case): b, i, u are fmt with xlf:b, xlf:i, xlf:u;
//   br is fmt with xlf:lb; a is link; img is image; other names have none.
//   canCopy, canDelete and canReorder are never written (their defaults).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/InlineModel.h"

namespace morbanek::xliff2 {

// One <data> of a unit's <originalData>.
struct Xliff2Data {
    std::u16string id;    // d1, d2, ...
    std::u16string text;  // the tag as the document writes it, '<' to '>'
    friend bool operator==(const Xliff2Data&, const Xliff2Data&) = default;
};

// One code of a unit, as its element is written.
struct Xliff2Code {
    // kPairedStart: <pc>; kEmpty: <ph/>; kUnpairedStart: <sc isolated="yes"/>;
    // kUnpairedEnd: <ec isolated="yes"/>.
    InlineKind kind = InlineKind::kEmpty;
    std::u16string id;          // 1, 2, ...
    std::u16string dataRef;     // a pc's dataRefStart, the others' dataRef
    std::u16string dataRefEnd;  // a pc's only; empty for the others
    std::u16string type;        // empty: none written
    std::u16string subType;     // empty: none written
    friend bool operator==(const Xliff2Code&, const Xliff2Code&) = default;
};

// What the writer makes of one unit's codes, and its texts as a reader of
// the written file gets them back.
struct Xliff2UnitCodes {
    std::vector<Xliff2Data> data;   // <originalData>, in order
    std::vector<Xliff2Code> codes;  // each id once, in the order of the ids (1 first)
    // The source and the target: kText nodes hold the characters an XML
    // reader gets (the text's escaping resolved, what XML cannot hold as
    // U+FFFD, never two in a row, never empty); each code is a node of its
    // kind with the code's id (and no text), a pc's node holding what the
    // pc holds as its children. Never a kPairedEnd or kNativeCode node.
    InlineContent source;
    InlineContent target;
};

// The codes, data and texts of the unit the XLIFF 2 writer makes from the
// segment markup `source` and `target` (the promise above). Never fails but
// for std::bad_alloc; safe on any thread.
[[nodiscard]] Xliff2UnitCodes Xliff2CodesOf(std::u16string_view source, std::u16string_view target);

}  // namespace morbanek::xliff2
