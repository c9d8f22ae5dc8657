// The XLIFF 1.2 output's table of statuses and states, both ways.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "xliff/Xliff12States.h"
#include "support/TestSupport.h"

namespace morbanek::xliff {
namespace {

// One row checks both directions. They need not mirror each other: final is written as signed-off
// and approved, and that pair reads back as approved.
struct StateCase {
    const char* name;
    std::u16string status;
    bool targetEmpty;
    Xliff12State state;
    std::optional<std::u16string> readBack;  // what StatusForState makes of `state`
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class StateTable : public testing::TestWithParam<StateCase> {};

// The second check starts from the row's own state and not from the first one's answer, so a
// failure in one direction does not hide or cause one in the other.
TEST_P(StateTable, GivesTheStateAndReadsItBack) {
    const StateCase& c = GetParam();
    EXPECT_EQ(StateForStatus(c.status, c.targetEmpty), c.state);
    EXPECT_EQ(StatusForState(c.state.state, c.state.approved), c.readBack);
}

// In a state of its own the status follows x- as UTF-8 with percent signs: the blank of "to check
// 50%" becomes %20 and its percent sign %25, and U+00FC becomes %C3%BC. An empty target gives new
// even for translated, and reads back as an empty status, which is not the same as the nullopt of
// NoStatus.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StateTable,
    testing::Values(StateCase{"Approved", u"approved", false, {u"signed-off", true}, u"approved"},
                    StateCase{"ApprovedInCapitals", u"APPROVED", false, {u"signed-off", true}, u"approved"},
                    // Lokalize shows state="final" as not ready: final goes as signed-off.
                    StateCase{"Final", u"final", false, {u"signed-off", true}, u"approved"},
                    StateCase{"Translated", u"translated", false, {u"", true}, u"translated"},
                    StateCase{"Draft", u"draft", false, {u"needs-l10n", false}, u"draft"},
                    StateCase{"NoStatus", u"", false, {u"", false}, std::nullopt},
                    StateCase{"EmptyTarget", u"translated", true, {u"new", false}, u""},
                    StateCase{"OtherStatus", u"in-review", false, {u"x-in-review", false}, u"in-review"},
                    StateCase{"BlankAndPercentEncoded", u"to check 50%", false, {u"x-to%20check%2050%25", false},
                              u"to check 50%"},
                    StateCase{"NonAsciiAsUtf8", u"pr\u00FCfen \U0001F600", false,
                              {u"x-pr%C3%BCfen%20%F0%9F%98%80", false}, u"pr\u00FCfen \U0001F600"}),
    test::CaseName());

// Covers reading alone, for states and combinations that our own output does not all produce.
struct ReadCase {
    const char* name;
    std::u16string state;
    bool approved;
    std::optional<std::u16string> status;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class StatesOfTools : public testing::TestWithParam<ReadCase> {};

TEST_P(StatesOfTools, BecomeTheStatusTheToolMeant) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(StatusForState(c.state, c.approved), c.status);
}

// In x-50% no two hex digits follow the percent sign, so it stays as it is and the status is 50%.
// In x-%FF they do, but the byte FF cannot occur in UTF-8, so no status comes out.
INSTANTIATE_TEST_SUITE_P(
    States, StatesOfTools,
    testing::Values(ReadCase{"TranslatedByATool", u"translated", false, u"translated"},
                    ReadCase{"FinalByATool", u"final", true, u"final"},
                    ReadCase{"NeedsReview", u"needs-review-translation", false, u"draft"},
                    ReadCase{"NeedsTranslation", u"needs-translation", false, u"draft"},
                    ReadCase{"SignedOffUnapproved", u"signed-off", false, u"approved"},
                    ReadCase{"UnknownStateSaysNothing", u"reviewed", false, std::nullopt},
                    ReadCase{"BadPercentIsKept", u"x-50%", false, u"50%"},
                    ReadCase{"PercentThatIsNoUtf8SaysNothing", u"x-%FF", false, std::nullopt}),
    test::CaseName());

// StatusFor answers nullopt where the given status may stay, and otherwise the status that the
// unit's state stands for.
TEST(Xliff12StateRule, KeepsTheStatusThatTheStateSaysAlready) {
    TranslatedUnit unit;
    unit.target = InlineContent{InlineNode{InlineKind::kText, u"", u"Bonjour", {}, NativeRole::kNone}};
    unit.state = u"signed-off";
    unit.approved = true;
    const StateRule& rule = Xliff12StateRule();
    // Both approved and Approved give signed-off: neither changes.
    EXPECT_EQ(rule.StatusFor(unit, u"approved"), std::nullopt);
    EXPECT_EQ(rule.StatusFor(unit, u"Approved"), std::nullopt);
    // Draft would have been written as needs-l10n, so signed-off means a change, and its status is
    // approved.
    EXPECT_EQ(rule.StatusFor(unit, u"draft"), u"approved");
    // final goes as signed-off too, and comes back as it was.
    EXPECT_EQ(rule.StatusFor(unit, u"final"), std::nullopt);
    EXPECT_EQ(rule.StatusFor(unit, u"FINAL"), std::nullopt);
    unit.state = u"needs-l10n";
    unit.approved = false;
    EXPECT_EQ(rule.StatusFor(unit, u"Draft"), std::nullopt);
    // Translated goes out approved and without a state. This unit has needs-l10n and is not
    // approved, so it now reads as draft.
    EXPECT_EQ(rule.StatusFor(unit, u"translated"), u"draft");
    unit.state.reset();
    EXPECT_EQ(rule.StatusFor(unit, u"custom"), std::nullopt);  // no state says nothing
}

}  // namespace
}  // namespace morbanek::xliff
