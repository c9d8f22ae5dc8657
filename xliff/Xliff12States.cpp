#include "xliff/Xliff12States.h"

#include <array>
#include <cstdint>

#include "text/Unicode.h"

namespace morbanek::xliff {

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool SameInAnyCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Characters an NMTOKEN (and so XLIFF's x- state values) may hold, kept as
// they are; ASCII alone, so that the rule is plain to a reader of the file.
bool KeptInState(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u'.';
}

constexpr std::u16string_view kHex = u"0123456789ABCDEF";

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
        ForEachUtf8Byte(status.substr(i, length), [&out](std::uint8_t b) {
            out += u'%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        });
        i += length - 1;
    }
    return out;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// STATUS of x-STATUS; nullopt when its %XX do not make UTF-8.
std::optional<std::u16string> DecodedStatus(std::u16string_view encoded) {
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded[i];
        if (c == u'%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
            i += 2;
        } else if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else {
            const std::size_t length =
                IsHighSurrogate(c) && i + 1 < encoded.size() && IsLowSurrogate(encoded[i + 1]) ? 2 : 1;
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
    if (SameInAnyCase(status, u"approved")) return {u"signed-off", true};
    if (SameInAnyCase(status, u"final")) return {u"signed-off", true};  // Lokalize shows final as not ready
    if (SameInAnyCase(status, u"translated")) return {u"", true};
    if (SameInAnyCase(status, u"draft")) return {u"needs-l10n", false};
    return {EncodedStatus(status), false};
}

std::optional<std::u16string> StatusForState(std::u16string_view state, bool approved) {
    if (state.empty()) return approved ? std::optional<std::u16string>(u"translated") : std::nullopt;
    if (state.size() > 2 && state.substr(0, 2) == u"x-") return DecodedStatus(state.substr(2));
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
