// Escaping shared by the attribute values and the inline content the
// conversion writes: which references are well-formed, and how a character
// XML does not allow is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morbanek {

// Copies the character at text[i] to `out` if XML allows it, U+FFFD otherwise;
// returns how many code units it took (2 for a surrogate pair).
std::size_t AppendCharacter(std::u16string_view text, std::size_t i, std::u16string& out);

// Appends `text` as an attribute value in double quotes that reads back as
// `text` (EscapeMarkup's rules).
void AppendAttributeValue(std::u16string_view text, std::u16string& out);

// The value of the hexadecimal digit `c`, or -1.
[[nodiscard]] int HexValue(char16_t c);

// Length of the well-formed reference that starts at text[i] ('&'): one of
// the five predefined entities, or a numeric reference to a character XML
// allows; 0 when there is none.
[[nodiscard]] std::size_t ReferenceLength(std::u16string_view text, std::size_t i);

}  // namespace morbanek
