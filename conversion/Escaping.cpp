/*
 * Writes text as XML attribute values and recognises references already present in a text.
 * AppendAttributeValue copies harmless runs whole, writes references for the special characters
 * and leaves the rest to AppendCharacter, which copies a character or replaces it. EscapeMarkup
 * does the same into a new string. ReferenceLength only measures, with HexValue reading its
 * hexadecimal digits.
 */
#include "conversion/Escaping.h"

#include "conversion/modMorbanek.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

// `i` must be inside `text`. Callers advance by the result, so a surrogate pair is never split.
std::size_t AppendCharacter(std::u16string_view text, std::size_t i, std::u16string& out) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        out.append(text.substr(i, 2));
        return 2;
    }
    out.push_back(IsAllowedBmpUnit(c) ? c : kReplacementCharacter);
    return 1;
}

void AppendAttributeValue(std::u16string_view text, std::u16string& out) {
    const auto plain = [](char16_t c) {
        // Units from 0xD800 up leave the fast run because surrogates and disallowed characters lie
        // there.
        return c >= 0x20 && c < 0xD800 && c != u'&' && c != u'<' && c != u'>' && c != u'"';
    };
    for (std::size_t i = 0; i < text.size();) {
        // Copy each run of characters that need no reference at once.
        std::size_t run = i;
        while (run < text.size() && plain(text[run])) ++run;
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        switch (text[i]) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"': out += u"&quot;"; break;
            // Written raw, a tab or line break in an attribute would be read back as a space.
            case u'\t': out += u"&#9;"; break;
            case u'\n': out += u"&#10;"; break;
            case u'\r': out += u"&#13;"; break;
            // `continue` goes to the outer loop and skips the `++i` below, since AppendCharacter
            // has already given the step.
            default: i += AppendCharacter(text, i, out); continue;
        }
        ++i;
    }
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int HexValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::size_t ReferenceLength(std::u16string_view text, std::size_t i) {
    const std::u16string_view rest = text.substr(i);
    for (const std::u16string_view entity : {u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&apos;"}) {
        if (rest.substr(0, entity.size()) == entity) return entity.size();
    }
    if (rest.size() < 4 || rest[1] != u'#') return 0;
    // XML allows only a lowercase x, so `&#X41;` finds no digit and gives 0.
    const bool hex = rest[2] == u'x';
    std::size_t k = hex ? 3 : 2;
    const std::size_t firstDigit = k;
    char32_t value = 0;
    for (; k < rest.size(); ++k) {
        const int digit = hex ? HexValue(rest[k]) : (IsDigit(rest[k]) ? rest[k] - u'0' : -1);
        // Stopping the growth past the limit keeps a long digit string from wrapping round to a
        // valid value.
        if (digit < 0) break;
        // Past U+10FFFF the value only has to stay invalid, not exact.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (k == firstDigit || k == rest.size() || rest[k] != u';') return 0;
    // For `&#x41;` the loop stops at k = 5, the semicolon, and the length is 6.
    return IsAllowedCodePoint(value) ? k + 1 : 0;
}

std::u16string EscapeMarkup(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    AppendAttributeValue(text, out);
    return out;
}

}  // namespace morbanek
