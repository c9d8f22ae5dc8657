// How the XLIFF 1.2 output tells a translation tool each segment's status,
// and how the merge reads back what the tool says: one table, both ways.
//
//   QVR status (any case)    target    state                     approved
//   approved, final          any       signed-off                yes
//   translated               any       (none)                    yes
//   draft                    any       needs-l10n                no
//   (none)                   any       (none)                    no
//   anything else            any       x-STATUS                  no
//   any, but an empty target           new                       no
//
// The choices come from how the tools show units: Lokalize counts as ready
// only signed-off, or approved="yes" without a state (so final, which it
// would show as not ready, goes as signed-off too, and an untouched unit
// keeps the document's "final"); Poedit flags work only
// for needs-l10n, needs-adaptation and new or needs-translation with a
// target, and ignores approved; translate-toolkit (pocount) counts a unit as
// translated only when it is approved, as fuzzy when it has a target but is
// not. In x-STATUS, the characters XML's NMTOKEN cannot hold and '%' are
// written as %XX of their UTF-8 bytes, so that every status travels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reader/TranslatedReader.h"

namespace morbanek::xliff {

// What a unit of the 1.2 output says of its segment's status.
struct Xliff12State {
    std::u16string state;  // empty: no state attribute
    bool approved = false;
    friend bool operator==(const Xliff12State&, const Xliff12State&) = default;
};

// The state the table gives a segment of `status` whose target is empty or
// not. Never fails; safe on any thread.
[[nodiscard]] Xliff12State StateForStatus(std::u16string_view status, bool targetEmpty);

// The status the table reads from `state` and `approved`: the table's own
// status for a state it gives (signed-off: approved), the decoded STATUS
// of x-STATUS, draft for the other needs-* states, translated for
// approved="yes" without a state, the empty status for new; nullopt for a
// state that says nothing the table knows (none and not approved, or a state
// outside XLIFF 1.2's list), which keeps the document's status.
[[nodiscard]] std::optional<std::u16string> StatusForState(std::u16string_view state, bool approved);

// The merge's rule for units of a 1.2 file: a unit whose state and approved
// are what StateForStatus gives the document's status keeps it; otherwise
// StatusForState. Constant; one for every merge.
[[nodiscard]] const StateRule& Xliff12StateRule();

}  // namespace morbanek::xliff
