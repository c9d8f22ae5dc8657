// One XLIFF 2 <unit> as the parser collects it, and the step that checks it
// against the format's rules and joins its pieces into a TranslatedUnit in
// the shared inline model. Inside xliff2/ only.
#pragma once

#include <expat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/TranslatedReader.h"
#include "xliff2/Xliff2Tokens.h"

namespace morbanek::xliff2_detail {

// A <segment> or an <ignorable>.
struct Piece {
    bool segment = true;
    bool hasId = false;
    std::u16string id;
    Place place;
    Content source;
    std::optional<Content> target;
    std::uint64_t order = 0;  // the target's order attribute; 0: none
    Place targetPlace;
    std::optional<std::u16string> state;     // a segment's state, one of the four
    std::optional<std::u16string> subState;  // and its subState
    // The source's and the target's bytes between their tags, where the
    // parser knows its input.
    std::optional<std::string> sourceXml, targetXml;
};

// A <data> of the unit's <originalData>.
struct Data {
    std::u16string id;
    std::u16string text;  // its characters, <cp> resolved
    Place place;
};

// Fills `piece`, a <segment> (`segment`) or an <ignorable> that starts at
// `place`, from its start tag's `attributes`: the refusal's words for a
// state not among the four.
[[nodiscard]] std::optional<std::u16string> ReadPieceStart(bool segment, const XML_Char** attributes, Place place,
                                                           Piece& piece);

// Fills `piece`'s target from the start tag of its <target> at `place`:
// the refusal's words for an order that is not a positive number.
[[nodiscard]] std::optional<std::u16string> ReadTargetStart(const XML_Char** attributes, Place place, Piece& piece);

struct UnitParts {
    TranslatedUnit unit;  // id, hasId, line and tooManyElements, as the parser found them
    bool hasOriginalData = false;  // the unit has an <originalData>
    std::vector<Data> data;
    std::vector<Piece> pieces;
    // Keeps the lists' room: a reader clears them for every unit.
    void Clear() {
        unit = TranslatedUnit{};
        hasOriginalData = false;
        data.clear();
        pieces.clear();
    }
};

// Checks `parts` and makes its unit, the sources joined in document order
// and the targets in the order their order attributes give (an <ignorable>
// without a target lending its source), each code mapped to the model by the
// text of the <data> it names: the inner text of the document's tag, as
// the conversion gives it in ids; a code the unit gives no data for is
// unnamed (kUnnamedCode), for the merge to name by its place.
// The target is nullopt when no segment is translated (no <target>, or an
// empty one in the state initial); when only some are, or it holds a code
// that is not its source's and has no <data> of its own (or is of another
// kind than the source's code of its id), the target is left out with
// targetLeftOut saying why.
// Fails, with the place, on what breaks the format's rules for ids and
// references: an id used twice where it must be unique, a dataRef that
// names no <data> of the unit's <originalData> (a unit without one, as
// some tools write it back, has unnamed codes instead), <sc> and <ec> that do not pair, a startRef that names
// nothing, an order outside the unit or taken twice. Throws only
// std::bad_alloc.
[[nodiscard]] TranslatedResult AssembleUnit(UnitParts& parts, TranslatedUnit& unit);

}  // namespace morbanek::xliff2_detail
