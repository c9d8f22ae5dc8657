#include "text/MessageText.h"

#include <cstdio>

#include "text/Unicode.h"

namespace morbanek {

namespace {

void AppendHex(std::u16string& out, const char16_t* prefix, unsigned value, int digits) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

// The embeddings, overrides and isolates, which reorder the text that
// follows them on a terminal: a name could show as another, or a message
// as something else.
bool IsBidiControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

}  // namespace

std::u16string Escaped(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out.push_back(c);
            out.push_back(text[++i]);
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, u"\\x", c, 2);
        } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || IsBidiControl(c)) {
            AppendHex(out, u"\\u", c, 4);
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            AppendHex(out, u"\\x", c - 0xDC00u, 2);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendHex(out, u"\\u", c, 4);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A known GCC 12 false positive in release builds: a literal joined to a
// std::u16string, inlined, is taken for a memcpy of overlapping ranges of
// an impossible size (-Wrestrict). Clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::u16string QuotedPath(std::u16string_view path) { return u"\"" + Escaped(path) + u"\""; }

std::u16string QuotedText(std::u16string_view text) {
    constexpr std::size_t kMaxShown = 40;
    if (text.size() <= kMaxShown) return u"\"" + Escaped(text) + u"\"";
    std::size_t cut = kMaxShown;
    // Never split a surrogate pair, which would show as an escape.
    if (IsHighSurrogate(text[cut - 1]) && IsLowSurrogate(text[cut])) --cut;
    return u"\"" + Escaped(text.substr(0, cut)) + u"\u2026\"";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::u16string DecimalText(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string GroupedDecimalText(std::int64_t value) {
    const std::u16string digits = DecimalText(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    std::u16string text = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        if (i > sign && (digits.size() - i) % 3 == 0) text += u',';
        text += digits[i];
    }
    return text;
}

std::u16string SizeText(std::uint64_t bytes) {
    if (bytes < 1000) return DecimalText(static_cast<std::int64_t>(bytes)) + (bytes == 1 ? u" byte" : u" bytes");
    static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // Rounding to one decimal may reach 1000.0: show that in the next unit.
    while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
        value /= 1000.0;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
    const std::string text = buffer;
    return std::u16string(text.begin(), text.end());
}

}  // namespace morbanek
