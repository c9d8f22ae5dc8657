// The characters XML 1.0 allows in a document, shared by the conversion
// (which replaces the others) and the merge (which reads them back).
#pragma once

#include "text/Unicode.h"

namespace morbanek {

// True for a BMP code unit XML 1.0 allows by itself: TAB, LF, CR,
// U+0020..U+D7FF and U+E000..U+FFFD. Surrogates are false: only a pair of
// them is allowed, and it stands for a code point above U+FFFF.
[[nodiscard]] constexpr bool IsAllowedBmpUnit(char16_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD);
}

// True for a code point XML 1.0 allows: the BMP units above, and every
// code point from U+10000 to U+10FFFF.
[[nodiscard]] constexpr bool IsAllowedCodePoint(char32_t c) {
    if (c < 0x10000) return !IsHighSurrogate(c) && !IsLowSurrogate(c) && IsAllowedBmpUnit(static_cast<char16_t>(c));
    return c <= 0x10FFFF;
}

// True for the four characters XML counts as white space.
[[nodiscard]] constexpr bool IsXmlSpace(char32_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

// True for the characters Python's str.isspace() accepts (bidirectional
// type WS, B or S, or general category Zs): what Translate Toolkit strips
// from the ends of a text it reads without xml:space="preserve", beyond
// XML's four (U+00A0, U+2028, U+3000 and the like).
[[nodiscard]] constexpr bool IsUnicodeSpace(char32_t c) {
    if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace morbanek
