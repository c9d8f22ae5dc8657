/*
 * Gathers the whole value as UTF-8 bytes before decoding, so a character spread over several
 * escapes comes out whole: "%C3%A9" gives bytes C3 A9, then U+00E9.
 */
#include "text/PercentEncoding.h"

#include <cstddef>

#include "text/Unicode.h"

namespace morbanek {

std::optional<std::u16string> PercentDecoded(std::u16string_view encoded) {
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded[i];
        // Both digits must lie inside the text: a final "%4" stays as written.
        if (c == u'%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
            i += 2;
        } else {
            // One character, a surrogate pair whole.
            const std::size_t length =
                IsHighSurrogate(c) && i + 1 < encoded.size() && IsLowSurrogate(encoded[i + 1]) ? 2 : 1;
            // A lone surrogate gives the bytes of U+FFFD, so only escapes can make `bytes`
            // invalid.
            ForEachUtf8Byte(encoded.substr(i, length), [&bytes](std::uint8_t b) { bytes += static_cast<char>(b); });
            i += length - 1;
        }
    }
    std::u16string text;
    if (AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text) !=
        std::string::npos) {
        // Drops the text decoded before the bad byte.
        return std::nullopt;
    }
    return text;
}

}  // namespace morbanek
