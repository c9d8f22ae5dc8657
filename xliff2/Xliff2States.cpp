#include "xliff2/Xliff2States.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "text/PercentEncoding.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"
#include "xliff/Escaping.h"
#include "xliff2/Xliff2Unit.h"

namespace morbanek::xliff2 {

namespace {

// Kept as it stands in a subState: a BMP unit that the schema's pattern
// [^\s:]+ takes and XML can hold, but '%', which starts the encoded
// characters.
bool KeptInSubState(char16_t c) {
    return !IsHighSurrogate(c) && !IsLowSurrogate(c) && IsAllowedBmpUnit(c) && !IsXmlSpace(c) && c != u':' &&
           c != u'%';
}

}  // namespace

template <class CharT>
std::string_view StateNameFor(std::basic_string_view<CharT> status, bool targetEmpty) {
    if (targetEmpty) return "initial";
    if (SameInAsciiCase(status, "approved") || SameInAsciiCase(status, "reviewed")) return "reviewed";
    if (SameInAsciiCase(status, "final")) return "final";
    if (SameInAsciiCase(status, "translated")) return "translated";
    return "initial";
}

template <class CharT>
void AppendEncodedStatus(std::basic_string_view<CharT> status, std::basic_string<CharT>& out) {
    for (std::size_t i = 0; i < status.size();) {
        const char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<CharT>>(status[i]));
        if constexpr (sizeof(CharT) == 1) {
            // Valid UTF-8: a sequence is kept whole unless it is U+FFFE or
            // U+FFFF, which XML cannot hold.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            const bool noCharacter = length == 3 && c == 0xEF && i + 2 < status.size() &&
                                     static_cast<unsigned char>(status[i + 1]) == 0xBF &&
                                     static_cast<unsigned char>(status[i + 2]) >= 0xBE;
            if (c < 0x80 ? KeptInSubState(static_cast<char16_t>(c)) : !noCharacter && i + length <= status.size()) {
                out.append(status.substr(i, length));
                i += length;
            } else {
                const std::size_t n = c < 0x80 ? 1 : std::min(length, status.size() - i);
                for (std::size_t k = 0; k < n; ++k) AppendPercentByte(static_cast<std::uint8_t>(status[i + k]), out);
                i += n;
            }
        } else {
            // A surrogate pair whole; a lone surrogate as U+FFFD's bytes.
            const std::size_t length =
                IsHighSurrogate(c) && i + 1 < status.size() && IsLowSurrogate(status[i + 1]) ? 2 : 1;
            if (length == 2 || KeptInSubState(static_cast<char16_t>(c))) {
                out.append(status.substr(i, length));
            } else {
                ForEachUtf8Byte(status.substr(i, 1), [&out](std::uint8_t b) { AppendPercentByte(b, out); });
            }
            i += length;
        }
    }
}

namespace {

// True when `state` and `subState` are what the writer writes for a plain
// `status` (IsPlainStatus: its encoding changes nothing), as most units of a
// file say: what the rule below says of them, without decoding a copy.
bool KeepsStatus(std::u16string_view state, std::u16string_view subState, std::u16string_view status,
                 bool targetEmpty) {
    if (status.empty() || !IsPlainStatus(status) || subState.size() != kSubStatePrefix.size() + status.size() ||
        !subState.starts_with(kSubStatePrefix) || !subState.ends_with(status)) {
        return false;
    }
    const std::string_view name = StateNameFor(status, targetEmpty);
    return std::equal(state.begin(), state.end(), name.begin(), name.end());
}

class Rule final : public StateRule {
public:
    std::optional<std::u16string> StatusFor(const TranslatedUnit& unit, std::u16string_view documentStatus) const override {
        // No segment of the unit gives a state: the standard's default is
        // initial, but a tool that drops every state (the npm package) has
        // not sent the translation back to the start; nothing is said.
        if (!unit.state) return std::nullopt;
        const bool targetEmpty = !unit.target || unit.target->empty();
        const std::u16string_view state = *unit.state;
        const std::u16string_view subState = unit.subState ? std::u16string_view(*unit.subState) : u"";
        if (KeepsStatus(state, subState, documentStatus, targetEmpty)) return std::nullopt;
        // A subState of ours that agrees with the state says which status
        // it is, also the document's own (a file nobody touched).
        if (std::optional<std::u16string> kept = StatusInSubState(subState);
            kept && StateForStatus(*kept, targetEmpty).state == state) {
            if (*kept == documentStatus) return std::nullopt;
            return kept;
        }
        if (state == StateForStatus(documentStatus, targetEmpty).state) return std::nullopt;
        std::optional<std::u16string> status = StatusForState(state, targetEmpty);
        if (status && *status == documentStatus) return std::nullopt;
        return status;
    }
};

// Constant and without state: every merge shares it.
const Rule kRule;

}  // namespace

Xliff2State StateForStatus(std::u16string_view status, bool targetEmpty) {
    Xliff2State result;
    const std::string_view state = StateNameFor(status, targetEmpty);
    result.state.assign(state.begin(), state.end());
    if (!status.empty()) {
        result.subState = kSubStatePrefix;
        AppendEncodedStatus(status, result.subState);
    }
    return result;
}

std::optional<std::u16string> StatusInSubState(std::u16string_view subState) {
    if (subState.substr(0, kSubStatePrefix.size()) != kSubStatePrefix) return std::nullopt;
    return PercentDecoded(subState.substr(kSubStatePrefix.size()));
}

std::optional<std::u16string> StatusForState(std::u16string_view state, bool targetEmpty) {
    if (state == u"reviewed") return u"approved";
    if (state == u"final") return u"final";
    if (state == u"translated") return u"translated";
    if (state == u"initial") return targetEmpty ? std::nullopt : std::optional<std::u16string>(u"draft");
    return std::nullopt;
}

const StateRule& Xliff2StateRule() { return kRule; }

template std::string_view StateNameFor(std::u16string_view, bool);
template std::string_view StateNameFor(std::string_view, bool);
template void AppendEncodedStatus(std::u16string_view, std::u16string&);
template void AppendEncodedStatus(std::string_view, std::string&);

}  // namespace morbanek::xliff2
