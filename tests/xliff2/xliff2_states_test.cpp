// The XLIFF 2 outputs' table of statuses and states, both ways.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "xliff/Escaping.h"
#include "xliff2/Xliff2States.h"
#include "xliff2/Xliff2Unit.h"
#include "support/TestSupport.h"

namespace morbanek::xliff2 {
namespace {

// One row of the table: a status and whether the target is empty, with the state and subState the
// writer must give for them.
struct Xliff2StateCase {
    const char* name;
    std::u16string status;
    bool targetEmpty;
    Xliff2State state;
    friend void PrintTo(const Xliff2StateCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2StateTable : public testing::TestWithParam<Xliff2StateCase> {};

// Checks each direction against the row itself. The way back starts from the row's subState, not
// from the computed one, so a mistake in writing cannot hide one in reading.
TEST_P(Xliff2StateTable, GivesTheStateAndKeepsTheStatusInTheSubState) {
    const Xliff2StateCase& c = GetParam();
    EXPECT_EQ(StateForStatus(c.status, c.targetEmpty), c.state);
    const std::optional<std::u16string> kept = StatusInSubState(c.state.subState);
    // A line without a status has an empty subState, which must read back as no status at all, not
    // as an empty one.
    if (c.status.empty()) {
        EXPECT_EQ(kept, std::nullopt);
    } else {
        EXPECT_EQ(kept, c.status);
    }
}

// The state is coarser than the status: approved and reviewed both become reviewed, and unknown
// statuses become initial, so the subState has to carry the exact text, capitals included. Its
// encoding turns "to check: 50%" into "to%20check%3A%2050%25": blank to %20, colon to %3A, percent
// to %25, while letters beyond ASCII stay. An empty target gives initial whatever the status, yet
// final is still kept beside it.
INSTANTIATE_TEST_SUITE_P(
    Statuses, Xliff2StateTable,
    testing::Values(Xliff2StateCase{"Approved", u"approved", false, {u"reviewed", u"morbanek:approved"}},
                    Xliff2StateCase{"ApprovedInCapitals", u"APPROVED", false, {u"reviewed", u"morbanek:APPROVED"}},
                    Xliff2StateCase{"Reviewed", u"reviewed", false, {u"reviewed", u"morbanek:reviewed"}},
                    Xliff2StateCase{"Final", u"final", false, {u"final", u"morbanek:final"}},
                    Xliff2StateCase{"Translated", u"translated", false, {u"translated", u"morbanek:translated"}},
                    Xliff2StateCase{"Draft", u"draft", false, {u"initial", u"morbanek:draft"}},
                    Xliff2StateCase{"NoStatus", u"", false, {u"initial", u""}},
                    Xliff2StateCase{"NoStatusNoTarget", u"", true, {u"initial", u""}},
                    Xliff2StateCase{"EmptyTarget", u"final", true, {u"initial", u"morbanek:final"}},
                    Xliff2StateCase{"OtherStatus", u"in-review", false, {u"initial", u"morbanek:in-review"}},
                    Xliff2StateCase{"BlankColonAndPercentEncoded", u"to check: 50%", false,
                              {u"initial", u"morbanek:to%20check%3A%2050%25"}},
                    Xliff2StateCase{"TabAndControlEncoded", u"a\tb\u0001", false, {u"initial", u"morbanek:a%09b%01"}},
                    Xliff2StateCase{"NonAsciiKept", u"pr\u00FCfen\U0001F600", false,
                              {u"initial", u"morbanek:pr\u00FCfen\U0001F600"}}),
    test::CaseName());

// What a tool sent back, next to the status the document has now. An expected status of nullopt
// means the document's own is left as it is.
struct Xliff2StatesReadCase {
    const char* name;
    std::optional<std::u16string> state;
    std::optional<std::u16string> subState;
    bool targetEmpty;
    std::u16string documentStatus;
    std::optional<std::u16string> status;  // what the rule asks for
    friend void PrintTo(const Xliff2StatesReadCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2StatesOfTools : public testing::TestWithParam<Xliff2StatesReadCase> {};

TEST_P(Xliff2StatesOfTools, BecomeTheStatusTheToolMeant) {
    const Xliff2StatesReadCase& c = GetParam();
    TranslatedUnit unit;
    // The target is left unset for an empty one; otherwise a single text node is enough, as the
    // rows tell targets apart only by being empty or not.
    if (!c.targetEmpty) unit.target = InlineContent{InlineNode{InlineKind::kText, u"", u"Bonjour", {}, NativeRole::kNone}};
    unit.state = c.state;
    unit.subState = c.subState;
    EXPECT_EQ(Xliff2StateRule().StatusFor(unit, c.documentStatus), c.status);
}

// A subState counts only if its status would give the state that came with it. With final and
// morbanek:draft it does not, as draft gives initial, so the state decides and the line becomes
// final. With initial and morbanek:to%20check it does, and the line becomes "to check". Without a
// usable subState, a state the document's status already gives changes nothing: Approved stays
// under reviewed, but translated becomes approved.
INSTANTIATE_TEST_SUITE_P(
    States, Xliff2StatesOfTools,
    testing::Values(
        Xliff2StatesReadCase{"UntouchedKeepsTheLine", u"translated", u"morbanek:Translated", false, u"Translated", std::nullopt},
        Xliff2StatesReadCase{"UntouchedOtherStatus", u"initial", u"morbanek:in-review", false, u"in-review", std::nullopt},
        Xliff2StatesReadCase{"UntouchedNoStatus", u"initial", std::nullopt, false, u"", std::nullopt},
        Xliff2StatesReadCase{"SubStateDroppedStateKept", u"reviewed", std::nullopt, false, u"Approved", std::nullopt},
        Xliff2StatesReadCase{"ToolSubStateStateKept", u"final", u"acme:signed", false, u"final", std::nullopt},
        Xliff2StatesReadCase{"TranslatedByATool", u"translated", std::nullopt, false, u"draft", u"translated"},
        Xliff2StatesReadCase{"ReviewedByATool", u"reviewed", std::nullopt, false, u"translated", u"approved"},
        Xliff2StatesReadCase{"FinalByATool", u"final", std::nullopt, false, u"", u"final"},
        Xliff2StatesReadCase{"SentBackToInitial", u"initial", std::nullopt, false, u"translated", u"draft"},
        // A file whose segments all leave the state out says nothing of it
        // (the npm package drops every state): the status stays.
        Xliff2StatesReadCase{"MissingStateKeepsTheStatus", std::nullopt, std::nullopt, false, u"translated", std::nullopt},
        Xliff2StatesReadCase{"StaleSubStateLosesToTheState", u"final", u"morbanek:draft", false, u"draft", u"final"},
        Xliff2StatesReadCase{"ToolForgotTheSubState", u"translated", u"morbanek:draft", false, u"draft", u"translated"},
        Xliff2StatesReadCase{"EditedSubStateThatAgrees", u"initial", u"morbanek:to%20check", false, u"draft", u"to check"},
        Xliff2StatesReadCase{"InitialWithoutTargetKeeps", u"initial", std::nullopt, true, u"translated", std::nullopt},
        Xliff2StatesReadCase{"SubStateNoUtf8ByState", u"translated", u"morbanek:%FF", false, u"draft", u"translated"},
        Xliff2StatesReadCase{"UnknownStateSaysNothing", u"signed-off", std::nullopt, false, u"draft", std::nullopt}),
    test::CaseName());

// The writer takes a plain status as it stands: for each, what the
// subState's encoding and an attribute's escaping would make of it.
TEST(Xliff2PlainStatus, IsWhatEncodingAndEscapingGive) {
    // Runs each status through both steps in UTF-16 and in UTF-8, since each width has its own
    // overloads and they must agree.
    for (const std::u16string status :
         {u"draft", u"needs-review", u"a.b_C-9", u"", u"a b", u"x:y", u"50%", u"\u00e9", u"a&b", u"<", u"\"", u"\t",
          u"\U0001F600", u"a\u00a0b"}) {
        const std::string utf8 = test::U8(status);
        std::u16string wide;
        AppendEncodedStatus(std::u16string_view(status), wide);
        std::u16string escaped;
        AppendAttributeValue(std::u16string_view(wide), escaped);
        std::string narrow;
        AppendEncodedStatus(std::string_view(utf8), narrow);
        std::string escaped8;
        AppendAttributeValue(std::string_view(narrow), escaped8);
        const bool plain = IsPlainStatus(std::u16string_view(status));
        EXPECT_EQ(IsPlainStatus(std::string_view(utf8)), plain) << utf8;
        // This is what lets a writer skip both steps: for a plain status they would give back the
        // same text.
        if (plain) {
            EXPECT_EQ(escaped, status) << utf8;
            EXPECT_EQ(escaped8, utf8);
        }
        // Checks the other direction too: a status is plain exactly when it comes through
        // unchanged and holds only the listed characters. The list is needed because unchanged is
        // not enough: the encoding keeps letters beyond ASCII, and they still do not count as
        // plain. An empty status passes, having no character outside the list.
        EXPECT_EQ(plain, escaped == status && status.find_first_not_of(
                                                  u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") ==
                                                  std::u16string::npos)
            << utf8;
    }
}

// The rule's shortcut for a plain status whose state and subState are the
// writer's says what the rule's table says, over every state, subState of
// a status near it and document status: the table's steps made here from
// the header's own halves.
TEST(Xliff2StateRuleShortcut, SaysWhatTheTableSays) {
    // Chosen to lie close together: draft and Draft differ only in case, approved and reviewed
    // share a state, and "two words" and "100%" need encoding, so they are not plain.
    const std::u16string statuses[] = {u"draft", u"Draft", u"translated", u"approved", u"final", u"reviewed",
                                       u"x.y-1_z", u"two words", u"", u"100%"};
    const std::u16string states[] = {u"initial", u"translated", u"reviewed", u"final"};
    for (const std::u16string& document : statuses) {
        for (const std::u16string& kept : statuses) {
            for (const std::u16string& state : states) {
                for (const bool targetEmpty : {false, true}) {
                    for (const bool withSubState : {false, true}) {
                        TranslatedUnit unit;
                        if (!targetEmpty) unit.target = InlineContent{InlineNode{InlineKind::kText, u"", u"B", {}, NativeRole::kNone}};
                        unit.state = state;
                        // The subState is made as the writer would make it for this status, which
                        // need not fit the state set above; such mismatches are wanted. For the
                        // empty status it is present but empty.
                        if (withSubState) unit.subState = StateForStatus(kept, targetEmpty).subState;
                        std::optional<std::u16string> expected;
                        const std::optional<std::u16string> inSubState =
                            StatusInSubState(unit.subState.value_or(u""));
                        // The subState is believed only when its status leads to the state that
                        // came with it. State initial with "two words" kept fits, so over a
                        // document status of draft the expected status is "two words".
                        if (inSubState && StateForStatus(*inSubState, targetEmpty).state == state) {
                            // The same status as the document's is no change, so nothing is
                            // expected then.
                            if (*inSubState != document) expected = inSubState;
                        } else if (state != StateForStatus(document, targetEmpty).state) {
                            // Reached when the subState is missing or does not fit, and the
                            // document's status would give another state. Then the state alone
                            // names the status: reviewed over a draft becomes approved.
                            expected = StatusForState(state, targetEmpty);
                            // A status that would only repeat the document's is dropped, so that
                            // no change is reported for it.
                            if (expected == document) expected.reset();
                        }
                        EXPECT_EQ(Xliff2StateRule().StatusFor(unit, document), expected)
                            << test::U8(document) << " " << test::U8(kept) << " " << test::U8(state) << " "
                            << targetEmpty << withSubState;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace morbanek::xliff2
