/*
 * Reads a status out of a unit's prefixed subState, through one stateless rule object that every
 * caller gets by reference.
 */
#include "xliff2/StateRuleStandIn.h"

namespace morbanek::xliff2_detail {

namespace {

class StandIn final : public StateRule {
public:
    std::optional<std::u16string> StatusFor(const TranslatedUnit& unit, std::u16string_view documentStatus) const override {
        constexpr std::u16string_view kPrefix = u"morbanek:";
        if (!unit.subState || unit.subState->compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
        const std::u16string status = unit.subState->substr(kPrefix.size());
        // A status equal to the document's is no override, so the unit reports none.
        if (status == documentStatus) return std::nullopt;
        return status;
    }
};

const StandIn kRule;

}  // namespace

const StateRule& StandInStateRule() { return kRule; }

}  // namespace morbanek::xliff2_detail
