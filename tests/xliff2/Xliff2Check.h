// Checks of an XLIFF 2 file for the tests, worked out apart from the
// writer: validation against the core schema of its namespace (the copies
// in tests/data/xliff2/, never the network), the standard's constraints a
// schema cannot check, and what a reader gets back of each unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/InlineModel.h"
#include "xliff2/Xliff2Codes.h"

namespace morbanek::test {

// Empty when `bytes` is valid by the core schema of its root's namespace
// (2.0 or 2.2); libxml2's complaints otherwise, one a line.
[[nodiscard]] std::string SchemaProblems(std::string_view bytes);

// Empty when `bytes` keeps the constraints of XLIFF 2's core that its
// schema leaves to processors; otherwise one line for each broken one:
// file ids unique, unit ids unique in their file, data ids unique in their
// unit, every dataRef, dataRefStart and dataRefEnd naming a data of its
// unit, the ids of segment, ignorable, pc, ph, sc, ec, mrk and sm unique
// in their unit but for a target's element that repeats the id of an
// element of the same name in its sibling source, an sc that is not
// isolated closed by an ec with its startRef, an isolated ec with an id,
// subState only with state, subType only with type (and fmt for xlf:b,
// xlf:i, xlf:u, xlf:lb, xlf:pb; ui for xlf:var), cp only for characters
// XML cannot hold, a version its namespace has.
[[nodiscard]] std::string ConstraintProblems(std::string_view bytes);

// One unit as a reader of the file gets it.
struct ReadUnit {
    std::string id;
    bool preserve = false;  // xml:space="preserve" on the unit
    std::string state;      // empty: none written
    std::string subState;
    std::vector<xliff2::Xliff2Data> data;
    std::vector<xliff2::Xliff2Code> codes;  // each id once, source then target, in the order met
    InlineContent source;
    bool hasTarget = false;
    InlineContent target;
    std::vector<std::u16string> notes;
};

// What the file holds besides its units.
struct Xliff2File {
    std::string version, srcLang, trgLang, space;  // space: the root's namespace
    std::string original;
    std::vector<std::u16string> notes;  // the file's
    std::vector<ReadUnit> units;
};

// `bytes` read with libxml2; throws std::runtime_error when it does not parse.
[[nodiscard]] Xliff2File ReadXliff2(std::string_view bytes);

}  // namespace morbanek::test
