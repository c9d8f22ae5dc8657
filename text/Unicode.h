// UTF-8 and UTF-16 helpers shared by the reader, the conversion, the merge and the
// executables. The core keeps texts as UTF-16 code units; these are the only
// places that cross to and from bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/ByteScan.h"

namespace morbanek {

inline constexpr char16_t kReplacementCharacter = u'\uFFFD';

[[nodiscard]] constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
[[nodiscard]] constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The number of code units at the start of [text, text + size) below 0x80.
// Tests four units at a time, since most texts are mostly ASCII.
[[nodiscard]] inline std::size_t AsciiPrefix(const char16_t* text, std::size_t size) {
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        const std::uint64_t high = word & 0xFF80FF80FF80FF80ULL;
        // The first unit that is no ASCII, from where its bits lie.
        if (high != 0 && bytescan::kWords) return i + static_cast<std::size_t>(std::countr_zero(high)) / 16;
        if (high != 0) break;
    }
    while (i < size && text[i] < 0x80) ++i;
    return i;
}

// The number of bytes at the start of [bytes, bytes + size) below 0x80,
// tested eight at a time.
[[nodiscard]] inline std::size_t AsciiPrefix(const std::uint8_t* bytes, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        const std::uint64_t high = word & bytescan::kHigh;
        if (high != 0 && bytescan::kWords) return i + bytescan::FirstMarked(high);
        if (high != 0) break;
    }
    while (i < size && bytes[i] < 0x80) ++i;
    return i;
}

// Calls sink(byte) for every byte of the UTF-8 form of `text`: a surrogate
// pair becomes one four-byte sequence and a lone surrogate the three bytes
// of U+FFFD, so the bytes are always valid UTF-8. This is the one encoder
// loop; counting and writing both run through it.
template <class Sink>
void ForEachUtf8Byte(std::u16string_view text, Sink&& sink) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A run of ASCII is found first and then handed over in a loop of its
        // own, which the compiler can fold (counting) or vectorise (copying).
        const std::size_t run = i + AsciiPrefix(text.data() + i, n - i);
        for (; i < run; ++i) sink(static_cast<std::uint8_t>(text[i]));
        if (i == n) break;
        char32_t c = text[i];
        if (c < 0x800) {
            sink(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
            sink(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
            ++i;
            sink(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
            sink(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
            sink(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            sink(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
            continue;
        }
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacementCharacter;
        sink(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        sink(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        sink(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

// The UTF-8 form of `text`, as ForEachUtf8Byte makes it.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);

// Appends the UTF-16 form of the UTF-8 bytes [data, data + size) to `out`.
// Returns the offset of the first byte that does not start or continue a
// valid sequence (overlong forms, surrogates, values above U+10FFFF and
// truncated sequences are invalid), or npos when all are valid; on failure
// `out` holds the text decoded before that byte.
[[nodiscard]] std::size_t AppendUtf16FromUtf8(const std::uint8_t* data, std::size_t size,
                                              std::u16string& out);

// The offset of the first byte of [data, data + size) that does not start
// or continue a valid UTF-8 sequence (by AppendUtf16FromUtf8's rules), or
// npos when all are valid. Tests eight ASCII bytes at a time.
[[nodiscard]] std::size_t FirstInvalidUtf8(const std::uint8_t* data, std::size_t size);

// Makes `out` the `units` UTF-16 code units at `bytes`, two bytes each in
// the given byte order, keeping its memory; checks nothing, so any thread
// may decode text that was checked before.
void AssignUtf16Units(const std::uint8_t* bytes, std::size_t units, bool bigEndian, std::u16string& out);
// Makes `out` the UTF-8 form of the same units, keeping its memory: the
// bytes ToUtf8 gives for them (a lone surrogate as U+FFFD).
void AssignUtf8FromUtf16Units(const std::uint8_t* bytes, std::size_t units, bool bigEndian, std::string& out);

// The UTF-16 form of `text`, each byte that does not start or continue a
// valid sequence replaced by one U+FFFD. Never fails. For outside text such
// as command-line arguments and system messages.
[[nodiscard]] std::u16string FromUtf8Lossy(std::string_view text);

// A path as the core keeps it, from the bytes the system names it with:
// valid UTF-8 decoded, and every byte that is not part of a valid sequence
// as the lone surrogate U+DC80..U+DCFF (for 0x80..0xFF), so that no two
// names of the file system become the same text. Never fails.
[[nodiscard]] std::u16string PathFromSystem(std::string_view bytes);

// The bytes to hand the system for `path`: the inverse of PathFromSystem.
// Only U+DC80..U+DCFF turn back into single bytes; any other lone surrogate
// becomes the bytes of U+FFFD.
[[nodiscard]] std::string SystemPath(std::u16string_view path);

// True when `text` can stand as the text of one line of a line-based file
// (a QVR document, in any of its encodings) and be read back as it is by
// its reader and by every editor:
// no control character (U+0000..U+001F, U+007F..U+009F), no U+2028 or
// U+2029, which some tools take for line ends, and no lone surrogate. With
// `tab`, TAB counts as text: inside markup it is text like any other.
[[nodiscard]] bool IsLineText(std::u16string_view text, bool tab = false);

}  // namespace morbanek
