#include "xliff2/Xliff2States.h"

#include <cstdint>

#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek::xliff2 {

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool SameInAnyCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

constexpr std::u16string_view kHex = u"0123456789ABCDEF";

// The character at status[i] (a surrogate pair whole) and its length, or
// U+FFFD's value for a lone surrogate, which ForEachUtf8Byte writes so.
std::size_t CharacterLength(std::u16string_view status, std::size_t i) {
    return IsHighSurrogate(status[i]) && i + 1 < status.size() && IsLowSurrogate(status[i + 1]) ? 2 : 1;
}

// Kept as it stands in a subState: what the schema's pattern [^\s:]+ takes
// and XML can hold, but '%', which starts the encoded characters.
bool KeptInSubState(std::u16string_view status, std::size_t i, std::size_t length) {
    const char16_t c = status[i];
    if (length == 2) return true;
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return false;
    return IsAllowedBmpUnit(c) && !IsXmlSpace(c) && c != u':' && c != u'%';
}

std::u16string EncodedStatus(std::u16string_view status) {
    std::u16string out(kSubStatePrefix);
    for (std::size_t i = 0; i < status.size();) {
        const std::size_t length = CharacterLength(status, i);
        if (KeptInSubState(status, i, length)) {
            out.append(status.substr(i, length));
        } else {
            ForEachUtf8Byte(status.substr(i, length), [&out](std::uint8_t b) {
                out += u'%';
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            });
        }
        i += length;
    }
    return out;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

class Rule final : public StateRule {
public:
    std::optional<std::u16string> StatusFor(const TranslatedUnit& unit, std::u16string_view documentStatus) const override {
        const bool targetEmpty = !unit.target || unit.target->empty();
        const std::u16string_view state = unit.state ? std::u16string_view(*unit.state) : u"initial";
        const std::u16string_view subState = unit.subState ? std::u16string_view(*unit.subState) : u"";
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
    result.subState = status.empty() ? std::u16string() : EncodedStatus(status);
    if (targetEmpty) {
        result.state = u"initial";
    } else if (SameInAnyCase(status, u"approved") || SameInAnyCase(status, u"reviewed")) {
        result.state = u"reviewed";
    } else if (SameInAnyCase(status, u"final")) {
        result.state = u"final";
    } else if (SameInAnyCase(status, u"translated")) {
        result.state = u"translated";
    } else {
        result.state = u"initial";
    }
    return result;
}

std::optional<std::u16string> StatusInSubState(std::u16string_view subState) {
    if (subState.substr(0, kSubStatePrefix.size()) != kSubStatePrefix) return std::nullopt;
    const std::u16string_view encoded = subState.substr(kSubStatePrefix.size());
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded[i];
        if (c == u'%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
            i += 2;
        } else {
            const std::size_t length = CharacterLength(encoded, i);
            ForEachUtf8Byte(encoded.substr(i, length), [&bytes](std::uint8_t b) { bytes += static_cast<char>(b); });
            i += length - 1;
        }
    }
    std::u16string status;
    if (AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), status) !=
        std::string::npos) {
        return std::nullopt;
    }
    return status;
}

std::optional<std::u16string> StatusForState(std::u16string_view state, bool targetEmpty) {
    if (state == u"reviewed") return u"approved";
    if (state == u"final") return u"final";
    if (state == u"translated") return u"translated";
    if (state == u"initial") return targetEmpty ? std::nullopt : std::optional<std::u16string>(u"draft");
    return std::nullopt;
}

const StateRule& Xliff2StateRule() { return kRule; }

}  // namespace morbanek::xliff2
