// Text carried in a value whose characters are limited, as the outputs
// write a document's status into a state (XLIFF 1.2's x-, XLIFF 2's
// subState): a byte of UTF-8 as %XX. Which characters stay as they are is
// each format's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morbanek {

// The value of the hexadecimal digit `c` (either case), or -1.
[[nodiscard]] constexpr int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Appends `byte` as '%' and two upper-case hexadecimal digits.
template <class CharT>
void AppendPercentByte(std::uint8_t byte, std::basic_string<CharT>& out) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back(static_cast<CharT>('%'));
    out.push_back(static_cast<CharT>(kHex[byte >> 4]));
    out.push_back(static_cast<CharT>(kHex[byte & 0xF]));
}

// The text `encoded` stands for: each %XX (digits in either case) the byte
// it names, every other character its UTF-8 bytes (ForEachUtf8Byte), the
// bytes read as UTF-8; nullopt when they are not valid UTF-8. A '%' without
// two digits after it stands for itself. Never fails but with
// std::bad_alloc.
[[nodiscard]] std::optional<std::u16string> PercentDecoded(std::u16string_view encoded);

}  // namespace morbanek
