// Escaping shared by the attribute values and the inline content the
// conversion writes: which references are well-formed, and how a character
// XML does not allow is written. Each rule is one template over the code
// unit: char16_t for UTF-16 texts, char for the bytes of valid UTF-8, so
// that the fast UTF-8 path and the UTF-16 one cannot differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/ByteScan.h"
#include "text/PercentEncoding.h"  // HexValue
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

// The value of a code unit: a UTF-16 unit, or a byte of UTF-8.
template <class CharT>
[[nodiscard]] constexpr char32_t UnitValue(CharT c) {
    if constexpr (sizeof(CharT) == 1) {
        return static_cast<unsigned char>(c);
    } else {
        return c;
    }
}

// Appends the ASCII text `ascii` as code units.
template <class CharT>
void AppendAscii(std::basic_string<CharT>& out, std::string_view ascii) {
    if constexpr (sizeof(CharT) == 1) {
        out.append(ascii);  // one copy, not a character at a time
    } else {
        out.append(ascii.begin(), ascii.end());  // widened in one append
    }
}

// True when `text` holds the ASCII text `ascii` at `at`, which is at most
// text.size().
template <class CharT>
[[nodiscard]] bool HoldsAsciiAt(std::basic_string_view<CharT> text, std::size_t at, std::string_view ascii) {
    if (text.size() - at < ascii.size()) return false;
    for (std::size_t k = 0; k < ascii.size(); ++k) {
        if (UnitValue(text[at + k]) != static_cast<unsigned char>(ascii[k])) return false;
    }
    return true;
}

// True when `text` is the lower-case ASCII text `lower` in any ASCII case
// ("B" and "b" are "b"; no other character folds).
template <class CharT>
[[nodiscard]] bool SameInAsciiCase(std::basic_string_view<CharT> text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = UnitValue(text[i]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c != static_cast<unsigned char>(lower[i])) return false;
    }
    return true;
}

// The position of the first `unit` in `text` at or after `from`, or npos.
// Texts here are short, and a plain loop beats memchr's start-up on them.
template <class CharT>
[[nodiscard]] std::size_t FindUnit(std::basic_string_view<CharT> text, char unit, std::size_t from) {
    std::size_t i = from;
    if constexpr (sizeof(CharT) == 1 && bytescan::kWords) {
        // Eight bytes at a time, with no start-up to pay.
        for (; i + 8 <= text.size(); i += 8) {
            const std::uint64_t marked =
                bytescan::BytesEqual(bytescan::Load(text.data() + i), static_cast<unsigned char>(unit));
            if (marked != 0) return i + bytescan::FirstMarked(marked);
        }
    }
    for (; i < text.size(); ++i) {
        if (UnitValue(text[i]) == static_cast<unsigned char>(unit)) return i;
    }
    return std::basic_string_view<CharT>::npos;
}

// U+FFFD in the code units of CharT.
template <class CharT>
void AppendReplacement(std::basic_string<CharT>& out) {
    if constexpr (sizeof(CharT) == 1) {
        out.append("\xEF\xBF\xBD");
    } else {
        out.push_back(kReplacementCharacter);
    }
}

// Copies the character at text[i] (i below text.size()) to `out` if XML
// allows it, U+FFFD otherwise; returns how many code units it took. In
// UTF-16 a surrogate pair is one character and a lone surrogate is not
// allowed; in UTF-8 the text is valid UTF-8 (a byte that does not start a
// sequence of the text's own bytes becomes U+FFFD all the same).
template <class CharT>
std::size_t AppendCharacter(std::basic_string_view<CharT> text, std::size_t i, std::basic_string<CharT>& out) {
    const char32_t c = UnitValue(text[i]);
    if constexpr (sizeof(CharT) == 1) {
        if (c < 0x80) {
            if (IsAllowedBmpUnit(static_cast<char16_t>(c))) {
                out.push_back(text[i]);
            } else {
                AppendReplacement(out);
            }
            return 1;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length == 1 || text.size() - i < length) {
            AppendReplacement(out);
            return 1;
        }
        // U+FFFE and U+FFFF, the only characters above U+007F that XML
        // does not allow and valid UTF-8 can hold.
        if (length == 3 && c == 0xEF && UnitValue(text[i + 1]) == 0xBF && UnitValue(text[i + 2]) >= 0xBE) {
            AppendReplacement(out);
            return 3;
        }
        out.append(text.substr(i, length));
        return length;
    } else {
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out.append(text.substr(i, 2));
            return 2;
        }
        if (IsAllowedBmpUnit(static_cast<char16_t>(c))) {
            out.push_back(text[i]);
        } else {
            AppendReplacement(out);
        }
        return 1;
    }
}

// True for a code unit that a run of text can copy as it is: at least a
// blank, not & < > (nor " in an attribute value, with `quote`), and not the
// start of a character AppendCharacter may have to replace. Letters, digits
// and most punctuation lie above '>', so one test settles them.
template <class CharT>
[[nodiscard]] constexpr bool IsPlainUnit(CharT unit, bool quote = false) {
    const char32_t c = UnitValue(unit);
    if (c > '>') {
        if (c < 0x80) return true;
        if constexpr (sizeof(CharT) == 1) {
            return c != 0xEF;
        } else {
            return c < 0xD800;
        }
    }
    return c >= 0x20 && c != '&' && c != '<' && c != '>' && !(quote && c == '"');
}

// Where the run of units that IsPlainUnit(unit, quote) passes ends, from
// text[from] up to at most `end` (at most text.size()); eight bytes at a
// time in UTF-8, with the same answer.
template <class CharT>
[[nodiscard]] std::size_t PlainRunEnd(std::basic_string_view<CharT> text, std::size_t from, std::size_t end,
                                      bool quote = false) {
    if constexpr (sizeof(CharT) == 1 && bytescan::kWords) {
        using namespace bytescan;
        for (; from + 8 <= end; from += 8) {
            const std::uint64_t word = Load(text.data() + from);
            std::uint64_t stops = BytesBelow(word, 0x20) | BytesEqual(word, '&') | BytesEqual(word, '<') |
                                  BytesEqual(word, '>') | BytesEqual(word, 0xEF);
            if (quote) stops |= BytesEqual(word, '"');
            if (stops != 0) return from + FirstMarked(stops);
        }
    }
    while (from < end && IsPlainUnit(text[from], quote)) ++from;
    return from;
}

// Appends `text` as an attribute value in double quotes that reads back as
// `text` (EscapeMarkup's rules).
template <class CharT>
void AppendAttributeValue(std::basic_string_view<CharT> text, std::basic_string<CharT>& out) {
    for (std::size_t i = 0; i < text.size();) {
        // Copy each run of characters that need no reference at once.
        const std::size_t run = PlainRunEnd(text, i, text.size(), true);
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        switch (UnitValue(text[i])) {
            case '&': AppendAscii(out, "&amp;"); break;
            case '<': AppendAscii(out, "&lt;"); break;
            case '>': AppendAscii(out, "&gt;"); break;
            case '"': AppendAscii(out, "&quot;"); break;
            case '\t': AppendAscii(out, "&#9;"); break;
            case '\n': AppendAscii(out, "&#10;"); break;
            case '\r': AppendAscii(out, "&#13;"); break;
            default: i += AppendCharacter(text, i, out); continue;
        }
        ++i;
    }
}

// Length of the well-formed reference that starts at text[i] ('&'): one of
// the five predefined entities, or a numeric reference to a character XML
// allows; 0 when there is none.
template <class CharT>
[[nodiscard]] std::size_t ReferenceLength(std::basic_string_view<CharT> text, std::size_t i) {
    for (const std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        if (HoldsAsciiAt(text, i, entity)) return entity.size();
    }
    const std::basic_string_view<CharT> rest = text.substr(i);
    if (rest.size() < 4 || UnitValue(rest[1]) != '#') return 0;
    const bool hex = UnitValue(rest[2]) == 'x';
    std::size_t k = hex ? 3 : 2;
    const std::size_t firstDigit = k;
    char32_t value = 0;
    for (; k < rest.size(); ++k) {
        const char32_t c = UnitValue(rest[k]);
        const int digit = hex ? HexValue(c) : (c >= '0' && c <= '9' ? static_cast<int>(c - '0') : -1);
        if (digit < 0) break;
        // Past U+10FFFF the value only has to stay invalid, not exact.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (k == firstDigit || k == rest.size() || UnitValue(rest[k]) != ';') return 0;
    return IsAllowedCodePoint(value) ? k + 1 : 0;
}

}  // namespace morbanek
