// How the XLIFF 2 outputs tell a translation tool each segment's status, and
// how the merge reads back what the tool says: one table, both ways. Every
// segment gets an explicit state; a segment with a status also gets the
// subState morbanek:STATUS, which keeps the status exactly (its case too),
// so that a file nobody touched merges back to the document's bytes.
//
//   QVR status (any case)    target      state
//   approved, reviewed       any         reviewed
//   final                    any         final
//   translated               any         translated
//   draft, (none), other     any         initial
//   any                      empty       initial
//
// XLIFF 2 has four states only, and translated and above say the work is
// done; so a status the table does not know stays initial, never claiming
// more than the document says (as the XLIFF 1.2 table leaves such a unit
// unapproved), and the subState carries it. In STATUS, white space, ':' and '%', and the
// characters XML cannot hold, are written as %XX of their UTF-8 bytes: the
// schema takes no white space or second ':' in a subState.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reader/TranslatedReader.h"

namespace morbanek::xliff2 {

// What a segment of the 2.x outputs says of its status.
struct Xliff2State {
    std::u16string state;     // initial, translated, reviewed or final
    std::u16string subState;  // morbanek:STATUS, empty for a segment without status
    friend bool operator==(const Xliff2State&, const Xliff2State&) = default;
};

// The prefix of the subStates the outputs write.
inline constexpr std::u16string_view kSubStatePrefix = u"morbanek:";

// The state the table gives a segment of `status` whose target is empty or
// not. Never fails; safe on any thread.
[[nodiscard]] Xliff2State StateForStatus(std::u16string_view status, bool targetEmpty);

// StateForStatus's two halves in the code units of CharT (valid UTF-8 or
// UTF-16), for the writer, which needs no copy of the status: the state's
// name, and STATUS of morbanek:STATUS appended to `out`.
template <class CharT>
[[nodiscard]] std::string_view StateNameFor(std::basic_string_view<CharT> status, bool targetEmpty);
template <class CharT>
void AppendEncodedStatus(std::basic_string_view<CharT> status, std::basic_string<CharT>& out);

// The status that `subState` keeps: STATUS of morbanek:STATUS, decoded;
// nullopt for another prefix, a missing one or %XX that do not make UTF-8.
[[nodiscard]] std::optional<std::u16string> StatusInSubState(std::u16string_view subState);

// The status the table reads from a state alone (a missing state is
// initial, as XLIFF 2 has it): reviewed gives approved, final final,
// translated translated, initial draft when the target is not empty and
// nullopt when it is (an untranslated segment keeps its status); nullopt for
// a value outside XLIFF 2's list.
[[nodiscard]] std::optional<std::u16string> StatusForState(std::u16string_view state, bool targetEmpty);

// The merge's rule for segments of a 2.x file (TranslatedUnit's state and
// subState; an empty or missing target counts as empty): a unit none of
// whose segments gives a state keeps the document's status (a tool that
// drops states has not sent the work back to initial); a morbanek:STATUS whose STATUS StateForStatus gives
// that state names the status (the document's own keeps the line's bytes:
// a file nobody touched); else a state that StateForStatus gives the
// document's status keeps it (a tool that dropped the subState, or wrote
// one of its own); else the state alone decides (StatusForState), keeping
// the document's status where that gives nothing or the same status.
// Constant; one for every merge.
[[nodiscard]] const StateRule& Xliff2StateRule();

}  // namespace morbanek::xliff2
