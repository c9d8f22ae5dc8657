#include "xliff/Xliff12States.h"

#include <array>
#include <cstdint>

#include "text/PercentEncoding.h"
#include "text/Unicode.h"
#include "xliff/Escaping.h"

namespace morbanek::xliff {

namespace {

// Characters an NMTOKEN (and so XLIFF's x- state values) may hold, kept as
// they are; ASCII alone, so that the rule is plain to a reader of the file.
bool KeptInState(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u'.';
}

std::u16string EncodedStatus(std::u16string_view status) {
    std::u16string out = u"x-";
    for (std::size_t i = 0; i < status.size(); ++i) {
        if (KeptInState(status[i])) {
            out += status[i];
            continue;
        }
        // One character, a surrogate pair whole, as its UTF-8 bytes.
        const std::size_t length =
            IsHighSurrogate(status[i]) && i + 1 < status.size() && IsLowSurrogate(status[i + 1]) ? 2 : 1;
        ForEachUtf8Byte(status.substr(i, length), [&out](std::uint8_t b) { AppendPercentByte(b, out); });
        i += length - 1;
    }
    return out;
}

// XLIFF 1.2's own state values.
constexpr std::array<std::u16string_view, 10> kStates = {
    u"final", u"needs-adaptation", u"needs-l10n", u"needs-review-adaptation", u"needs-review-l10n",
    u"needs-review-translation", u"needs-translation", u"new", u"signed-off", u"translated"};

class Rule final : public StateRule {
public:
    std::optional<std::u16string> StatusFor(const TranslatedUnit& unit, std::u16string_view documentStatus) const override {
        const bool targetEmpty = !unit.target || unit.target->empty();
        const std::u16string_view state = unit.state ? std::u16string_view(*unit.state) : std::u16string_view();
        if (StateForStatus(documentStatus, targetEmpty) == Xliff12State{std::u16string(state), unit.approved}) {
            return std::nullopt;
        }
        std::optional<std::u16string> status = StatusForState(state, unit.approved);
        if (status && *status == documentStatus) return std::nullopt;
        return status;
    }
};

}  // namespace

Xliff12State StateForStatus(std::u16string_view status, bool targetEmpty) {
    if (targetEmpty) return {u"new", false};
    if (status.empty()) return {};
    if (SameInAsciiCase(status, "approved")) return {u"signed-off", true};
    if (SameInAsciiCase(status, "final")) return {u"signed-off", true};  // Lokalize shows final as not ready
    if (SameInAsciiCase(status, "translated")) return {u"", true};
    if (SameInAsciiCase(status, "draft")) return {u"needs-l10n", false};
    return {EncodedStatus(status), false};
}

std::optional<std::u16string> StatusForState(std::u16string_view state, bool approved) {
    if (state.empty()) return approved ? std::optional<std::u16string>(u"translated") : std::nullopt;
    if (state.size() > 2 && state.substr(0, 2) == u"x-") return PercentDecoded(state.substr(2));  // nullopt: not UTF-8
    if (state == u"signed-off") return u"approved";
    if (state == u"final") return u"final";
    if (state == u"translated") return u"translated";
    if (state == u"new") return u"";
    for (const std::u16string_view known : kStates) {
        if (state == known) return u"draft";  // the needs-* states
    }
    return std::nullopt;
}

namespace {

// Constant and without state: every merge shares it.
const Rule kRule;

}  // namespace

const StateRule& Xliff12StateRule() { return kRule; }

}  // namespace morbanek::xliff
